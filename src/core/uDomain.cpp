#include "uDomain.h"

namespace {

// Known suffixes, searched as one text: a host that occurs anywhere in it counts as a suffix.
constexpr std::string_view SuffixList =
    "COM NET ORG BIZ INFO KR TO TV CC DJ WO AC SH FM AM NU ST WS CN JP RO VC CA UK NAME TM WO.TO WO.SH "
    "COM.CN NET.CN CO.JP CO.UK CO.KR PE.KR OR.KR NE.KR AC.KR RE.KR GO.KR SEOUL.KR BUSAN.KR DAEGU.KR "
    "INCHEON.KR GWANGJU.KR DAEJEON.KR ULSAN.KR";
static_assert(SuffixList.size() == 234);

} // namespace

std::string ExtractDomain(std::string_view address) {
    if (address.find("http") == std::string_view::npos)
        return std::string(address);

    std::string upper(address);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');

    const std::size_t dot = upper.find('.');
    if (dot == std::string::npos)
        return upper;

    // The label runs from the eighth byte (behind "HTTP://") up to the dot.
    const std::string label = dot > 7 ? upper.substr(7, dot - 7) : std::string();
    const std::string rest = upper.substr(dot + 1);
    if (rest.empty())
        return upper;

    const std::string host = rest.substr(0, rest.find_first_of("/:"));
    if (!host.empty() && SuffixList.find(host) != std::string_view::npos)
        return label + "." + host;
    return host;
}

std::string ExtractHost(std::string_view address) {
    const std::size_t dot = address.find('.');
    if (dot == std::string_view::npos)
        return std::string(address);
    const std::size_t slash = address.find('/', dot);
    return std::string(address.substr(0, slash));
}
