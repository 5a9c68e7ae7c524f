/*
 * Fixes what ExtractDomain and ExtractHost return for tables of addresses, unusual inputs
 * included, and checks that ExtractDomain returns its own http-free answers unchanged. A failing
 * row is printed with its address.
 */
#include <gtest/gtest.h>

#include "uDomain.h"

namespace {

// One row: an address and the exact string expected for it.
struct Case {
    const char* address;
    const char* expected;
};

TEST(ExtractDomain, Table) {
    // Some rows come back with no host taken out, such as an upper-case scheme or about:blank.
    const Case cases[] = {
        {"http://www.example.com/login.html", "EXAMPLE.COM"},
        {"http://example.com/", "EXAMPLE.COM"},
        {"http://example.com", "EXAMPLE.COM"},
        {"http://mail.example.co.kr/x", "EXAMPLE.CO.KR"},
        {"http://example.co.kr/x", "EXAMPLE.CO.KR"},
        {"http://www.example.com:8080/", "EXAMPLE.COM"},
        {"http://a.b.example.com/", "B.EXAMPLE.COM"},
        {"http://localhost/", "HTTP://LOCALHOST/"},
        {"about:blank", "about:blank"},
        {"https://example.com/", "/EXAMPLE.COM"},
        {"https://www.example.com/", "EXAMPLE.COM"},
        {"http://192.168.0.1/", "168.0.1"},
        {"http://www./", ""},
        {"http://x.om/", "X.OM"},
        {"http://www.", "HTTP://WWW."},
        {"HTTP://WWW.EXAMPLE.COM/", "HTTP://WWW.EXAMPLE.COM/"},
        {"EXAMPLE.COM", "EXAMPLE.COM"},
        {"http://www.\xc7\xd1\xb1\xdb.com/", "\xc7\xd1\xb1\xdb.COM"},
        {"http://a.co/", "A.CO"},
        {"http://a.b/", "A.B"},
        {"http://ab/x.y/", "Y"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractDomain(c.address), c.expected) << c.address;
}

TEST(ExtractDomain, IsStableOnItsAnswerWithoutHttp) {
    for (const char* address : {"http://www.example.com/a", "http://mail.example.co.kr/", "http://x.om/", "about:blank"}) {
        const std::string key = ExtractDomain(address);
        // The key must hold no "http", so the second call runs on text without a scheme.
        ASSERT_EQ(key.find("http"), std::string::npos);
        EXPECT_EQ(ExtractDomain(key), key) << address;
    }
}

TEST(ExtractHost, Table) {
    // ExtractHost cuts the path after the host and keeps the port; an address with no dot in it,
    // such as localhost, comes back whole.
    const Case cases[] = {
        {"http://www.example.com/a/b", "http://www.example.com"},
        {"http://www.example.com", "http://www.example.com"},
        {"http://localhost/a", "http://localhost/a"},
        {"EXAMPLE.COM", "EXAMPLE.COM"},
        {"http://www.example.com:8080/x", "http://www.example.com:8080"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtractHost(c.address), c.expected) << c.address;
}

} // namespace
