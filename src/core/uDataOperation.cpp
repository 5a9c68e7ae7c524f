#include "uDataOperation.h"

#include <cstring>

#include "uDomain.h"
#include "uFileOperation.h"

namespace {

// Byte-wise ordinal comparison of two texts: the first differing byte decides, a prefix is smaller.
int CompareBytes(const std::string& a, const std::string& b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A stored host address (no "/" behind its first dot) becomes its domain key.
void NormaliseUrl(RecSite& site) {
    const std::string url = site.url();
    if (ExtractHost(url) == url)
        site.setUrl(ExtractDomain(url));
}

bool WriteBlocks(TFileOperation& file, std::string_view password, const SiteTableList& sites,
                 const RecFileHeader& header) {
    if (file.WriteBlock(password, &header, sizeof header) != BlockOk)
        return false;
    for (int i = 0; i < sites.Count(); ++i)
        if (file.WriteBlock(password, &sites.At(i), sizeof(RecSite)) != BlockOk)
            return false;
    return true;
}

} // namespace

int TDataOperation::FindSite(std::string_view text) const {
    const SiteTableList& table = state_.SiteTable;
    for (int i = 0; i < table.Count(); ++i) {
        const RecSite& site = table.At(i);
        const void* end = std::memchr(site.Url, 0, RecSite::UrlSize);
        const std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - site.Url) : RecSite::UrlSize;
        if (n == text.size() && std::memcmp(site.Url, text.data(), n) == 0)
            return i;
    }
    return -1;
}

int TDataOperation::FindPage(std::string_view address) const {
    const int i = FindSite(address);
    return i >= 0 ? i : FindSite(ExtractDomain(address));
}

bool TDataOperation::DeleteSite(std::string_view url) {
    const int i = FindSite(url);
    if (i < 0)
        return false;
    state_.SiteTable.Delete(i);
    return SaveData();
}

bool TDataOperation::CreateDataFile() {
    state_.FileHeader = MakeFileHeader(0);
    TFileOperation file;
    if (file.CreateReplacement(state_.DataFilePath, false) < 0)
        return false;
    const bool written = file.WriteBlock(state_.UserInfo.Pwd, &state_.FileHeader, sizeof(RecFileHeader)) == BlockOk;
    if (!written || !file.CommitFile())
        return false;
    if (state_.Config.CreateBackup)
        MakeBackup();
    return true;
}

bool TDataOperation::SaveData() {
    RecFileHeader& header = state_.FileHeader;
    header.HeaderMark = CurrentHeaderMark;
    header.HeaderLevel = CurrentHeaderLevel;
    header.RecordCount = state_.SiteTable.Count();

    TFileOperation file;
    if (file.CreateReplacement(state_.DataFilePath, true) < 0)
        return false;
    if (!WriteBlocks(file, state_.UserInfo.Pwd, state_.SiteTable, header) || !file.CommitFile())
        return false;
    if (state_.Config.CreateBackup)
        MakeBackup();
    return true;
}

bool TDataOperation::MakeBackup() { return CopyFileAtomic(state_.DataFilePath, state_.BackupFilePath()); }

bool TDataOperation::LoadData(const std::string& path, std::string_view password, RecFileHeader& header,
                              LoadReport* report) {
    const LoadReport r = ReadDataFile(path, password, header, state_.SiteTable);
    if (report)
        *report = r;
    return r.result == LoadOk;
}

bool TDataOperation::ReadHeader(const std::string& path, std::string_view password, RecFileHeader& header) {
    return ReadHeaderBlock(path, password, header) == CheckValid;
}

int TDataOperation::CheckDataFile(const std::string& path, std::string_view password, RecFileHeader& header) {
    const int result = ReadHeaderBlock(path, password, header);
    if (result != CheckValid)
        return result;
    return HasValidSignature(header) ? CheckValid : CheckForeign;
}

void ClearSiteTable(LoginState& state) { state.SiteTable.Clear(); }

bool SortSiteTable(LoginState& state, bool byUrl) {
    SortSites(state.SiteTable, byUrl);
    return TDataOperation(state).SaveData();
}

void SortSites(SiteTableList& table, bool byUrl) {
    const int n = table.Count();
    const auto key = [&](int i) { return byUrl ? table.At(i).url() : table.At(i).description(); };
    for (int i = 0; i + 1 < n; ++i) {
        std::string keyI = key(i);
        for (int j = i + 1; j < n; ++j) {
            std::string keyJ = key(j);
            if (CompareBytes(keyI, keyJ) > 0) {
                table.Swap(i, j);
                keyI = std::move(keyJ);
            }
        }
    }
}

bool WriteDataFile(const std::string& path, std::string_view password, const SiteTableList& sites,
                   RecFileHeader& header, bool mustExist) {
    header.RecordCount = sites.Count();
    TFileOperation file;
    if (file.CreateReplacement(path, mustExist) < 0)
        return false;
    return WriteBlocks(file, password, sites, header) && file.CommitFile();
}

LoadReport ReadDataFile(const std::string& path, std::string_view password, RecFileHeader& header,
                        SiteTableList& sites) {
    LoadReport report;
    TFileOperation file;
    if (file.OpenFile(path, TFileOperation::ModeRead) < 0) {
        report.result = LoadCantOpen;
        return report;
    }
    RecFileHeader read{};
    switch (file.ReadBlock(password, &read, sizeof read)) {
    case BlockOk:
        break;
    case BlockWrongPassword:
        report.result = LoadWrongPassword;
        return report;
    default:
        report.result = LoadDamaged;
        return report;
    }

    // Records go to a table of their own first, so a failure leaves the caller's table as it was.
    SiteTableList loaded;
    for (std::int32_t i = 0; i < read.RecordCount; ++i) {
        auto site = NewSite();
        const int result = file.ReadBlock(password, site.get(), sizeof(RecSite));
        if (result == BlockWrongPassword) {
            ++report.skipped;
            continue;
        }
        if (result != BlockOk) {
            report.result = LoadDamaged;
            return report;
        }
        NormaliseUrl(*site);
        loaded.Append(std::move(site));
    }
    if (file.CloseFile() < 0) {
        report.result = LoadCloseFailed;
        return report;
    }
    header = read;
    sites.TakeAll(loaded);
    return report;
}

int ReadHeaderBlock(const std::string& path, std::string_view password, RecFileHeader& header) {
    TFileOperation file;
    if (file.OpenFile(path, TFileOperation::ModeRead) < 0)
        return CheckUnreadable;
    RecFileHeader read{};
    const int result = file.ReadBlock(password, &read, sizeof read);
    if (file.CloseFile() < 0)
        return CheckUnreadable;
    if (result == BlockWrongPassword)
        return CheckUnreadable;
    if (result != BlockOk)
        return CheckDamaged;
    header = read;
    return CheckValid;
}
