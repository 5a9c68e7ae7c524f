#include "uSiteMerge.h"

#include <cstring>

int FindSiteIn(const SiteTableList& table, std::string_view url) {
    // A field's text ends at its first zero byte, so a text holding one matches no field, and a field
    // matches when its first bytes are the text and a zero (or the field's end) follows: no scan of the
    // whole field per record, which keeps a merge of many sites quick.
    const std::size_t n = url.size();
    if (n > RecSite::UrlSize || url.find('\0') != std::string_view::npos)
        return -1;
    for (int i = 0; i < table.Count(); ++i) {
        const RecSite& site = table.At(i);
        if ((n == RecSite::UrlSize || site.Url[n] == '\0') && std::memcmp(site.Url, url.data(), n) == 0)
            return i;
    }
    return -1;
}

namespace {

std::unique_ptr<RecSite> CopyOf(const RecSite& site) {
    auto copy = NewSite();
    std::memcpy(copy.get(), &site, sizeof site);
    return copy;
}

} // namespace

int AddIfNew(SiteTableList& table, const RecSite& incoming) {
    const int position = FindSiteIn(table, incoming.url());
    if (position < 0)
        table.Append(CopyOf(incoming));
    return position;
}

bool OverwriteSite(SiteTableList& table, int position, std::string_view storedUrl, const RecSite& incoming) {
    if (position < 0 || position >= table.Count() || table.At(position).url() != storedUrl)
        return false;
    table.Replace(position, CopyOf(incoming));
    return true;
}

RenameResult AddRenamed(SiteTableList& table, const RecSite& incoming, std::string_view newUrl) {
    if (newUrl.empty())
        return RenameEmpty;
    // The field keeps its last byte for the terminating zero.
    if (newUrl.size() >= RecSite::UrlSize || newUrl.find('\0') != std::string_view::npos)
        return RenameTooLong;
    if (FindSiteIn(table, newUrl) >= 0)
        return RenameExists;
    auto site = CopyOf(incoming);
    site->setUrl(newUrl); // zero-fills the whole field behind the new text
    table.Append(std::move(site));
    return RenameOk;
}

std::string SuffixedUrl(const SiteTableList& table, std::string_view url, std::string_view suffix) {
    std::string base(url);
    base += suffix;
    for (long n = 1; n <= table.Count() + 1; ++n) {
        std::string candidate = n == 1 ? base : base + std::to_string(n);
        if (candidate.size() >= RecSite::UrlSize)
            return {};
        if (FindSiteIn(table, candidate) < 0)
            return candidate;
    }
    return {};
}
