/*
 * Finds, adds, overwrites and renames site records in a table, comparing address bytes up to the
 * field's first zero. FindSiteIn is the lookup behind AddIfNew, AddRenamed and SuffixedUrl. Every
 * change stores a byte-for-byte copy made by CopyOf, so the caller keeps its own record.
 */
#include "uSiteMerge.h"

#include <cstring>

int FindSiteIn(const SiteTableList& table, std::string_view url) {
    for (int i = 0; i < table.Count(); ++i) {
        const RecSite& site = table.At(i);
        const void* end = std::memchr(site.Url, 0, RecSite::UrlSize);
        // A field with no zero byte counts as full: its length is UrlSize, so it can only match a
        // view of exactly UrlSize bytes.
        const std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - site.Url) : RecSite::UrlSize;
        if (n == url.size() && std::memcmp(site.Url, url.data(), n) == 0)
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
    // The stored address is checked again so that a table changed since the position was found is
    // not written at the wrong record.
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
    // Count + 1 distinct candidates cannot all be among Count stored addresses, so one is free
    // unless a name grows too long. Example: url "a", suffix "_c", "a_c" taken gives "a_c2".
    for (long n = 1; n <= table.Count() + 1; ++n) {
        std::string candidate = n == 1 ? base : base + std::to_string(n);
        if (candidate.size() >= RecSite::UrlSize)
            return {};
        if (FindSiteIn(table, candidate) < 0)
            return candidate;
    }
    return {};
}
