// Which addresses the program opens as web pages. Addresses come from the user's typing, from stored
// sites (also from imported and merged files) and from the program itself; only what makes an absolute
// http or https URL with a host is opened, and it goes to the browser as a URL, never as text that a
// program's command line could read as an option.
#pragma once

#include <QUrl>

#include <string>
#include <string_view>

enum class PageAddressKind {
    Blank,   // nothing to open
    Refused, // not a web page: the user is told
    Page,    // `url` is the page to open
};

struct PageAddress {
    PageAddressKind kind = PageAddressKind::Blank;
    QUrl url; // for Page: an absolute http or https URL with a host name or an IP address
};

// The page an address (code-page bytes) opens. Blanks around it are dropped; then:
// - nothing left: Blank;
// - the scheme http or https followed by "//" (in any case): that address;
// - no scheme ("mail.example/login", "localhost:8080/x"): "http://" in front of it;
// - anything else is Refused: another scheme ("javascript:", "file:", "ftp:"), "http:" without "//",
//   a host that is no host name or IP address (a text starting with "-" among them), control
//   characters, bytes the code page cannot convert.
PageAddress PageForAddress(std::string_view address);

// The address a stored site opens: a domain key, or any other stored address without "http", gets
// "www." in front of it, unless it starts with "www." already (in any case). Any other address stays.
std::string StoredSiteAddress(std::string_view url);
