#include "uPageAddress.h"

#include "uCodePage.h"
#include "uDomain.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Whether the address begins with a scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
// "localhost:8080" is a host with a port: a colon followed by digits up to the end or to "/", "?", "#".
bool HasScheme(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    const std::string_view after = text.substr(colon + 1);
    std::size_t digits = 0;
    while (digits < after.size() && std::isdigit(static_cast<unsigned char>(after[digits])))
        ++digits;
    const bool port =
        digits > 0 && (digits == after.size() || after[digits] == '/' || after[digits] == '?' || after[digits] == '#');
    return !port;
}

// A host name in its ASCII form (labels of letters, digits, "-" and "_", none starting or ending with
// "-"), an IPv4 address, or an IPv6 address (QUrl gives it without its brackets).
bool IsHost(const QString& host) {
    if (host.isEmpty())
        return false;
    if (host.contains(QLatin1Char(':')))
        return true; // QUrl only accepts a valid IPv6 address in brackets
    const QStringList labels = host.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString& label = labels[i];
        if (label.isEmpty()) {
            if (i == labels.size() - 1 && i > 0)
                continue; // a trailing dot
            return false;
        }
        if (label.front() == QLatin1Char('-') || label.back() == QLatin1Char('-'))
            return false;
        for (const QChar c : label)
            if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                  (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('-') || c == QLatin1Char('_')))
                return false;
    }
    return true;
}

} // namespace

PageAddress PageForAddress(std::string_view address) {
    const std::string_view text = Trimmed(address);
    if (text.empty())
        return {};
    const PageAddress refused{PageAddressKind::Refused, QUrl()};
    if (std::any_of(text.begin(), text.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        }))
        return refused;
    std::string page;
    if (HasScheme(text)) {
        if (!StartsWithNoCase(text, "http://") && !StartsWithNoCase(text, "https://"))
            return refused;
        page = text;
    } else {
        page = "http://" + std::string(text);
    }
    const std::optional<std::string> utf8 = CodePage::Current().ToUtf8(page);
    if (!utf8)
        return refused;
    // Tolerant, as a browser's address bar is: blanks and other characters a URL may not hold as they
    // stand are percent-encoded.
    QUrl url(QString::fromStdString(*utf8), QUrl::TolerantMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.isRelative() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        !IsHost(url.host(QUrl::FullyEncoded)))
        return refused;
    return {PageAddressKind::Page, url};
}

std::string StoredSiteAddress(std::string_view url) {
    if (url.empty())
        return {};
    if (ExtractDomain(url) == url && !StartsWithNoCase(url, "www."))
        return "www." + std::string(url);
    return std::string(url);
}
