/*
 * Reads, writes and reorders a login's site table and its encrypted data file, keeping the table,
 * FileHeader and DataFileIdentity of the shared LoginState in step. Loading goes through
 * ReadDataFile: the header block is read and its signature checked, then each record block is read
 * and its address normalised into a separate table, which joins the caller's table only once the
 * whole file has been read. Saving goes through TSiteFileWriter and is checked against the
 * DataFileIdentity recorded by the last load or save. Each successful create or save records the
 * new identity and, when configured, copies the file to its backup.
 */
#include "uDataOperation.h"

#include <cstring>

#include "uDomain.h"
#include "uFileOperation.h"
#include "uSiteMerge.h"
#include "uSiteTransfer.h"

namespace {

// Byte-wise ordinal comparison of two texts: the first differing byte decides, a prefix is smaller.
int CompareBytes(const std::string& a, const std::string& b) {
    // memcmp compares as unsigned bytes; when one text is a prefix of the other the lengths
    // decide, so "ab" against "abc" gives -1.
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    const int c = std::memcmp(a.data(), b.data(), n);
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// setUrl is called only when normalising changes the text.
void NormaliseUrl(RecSite& site) {
    const std::string url = site.url();
    const std::string normalised = NormalisedUrl(url);
    if (normalised != url)
        site.setUrl(normalised);
}

bool WriteSites(TSiteFileWriter& writer, const SiteTableList& sites) {
    for (int i = 0; i < sites.Count(); ++i)
        if (!writer.Write(sites.At(i)))
            return false;
    return true;
}

} // namespace

int TDataOperation::FindSite(std::string_view text) const { return FindSiteIn(state_.SiteTable, text); }

int TDataOperation::FindPage(std::string_view address) const {
    const int i = FindSite(address);
    return i >= 0 ? i : FindSite(ExtractDomain(address));
}

bool TDataOperation::DeleteSite(std::string_view url, SaveReport* report) {
    const int i = FindSite(url);
    if (i < 0)
        return false;
    state_.SiteTable.Delete(i);
    return SaveData(report);
}

bool TDataOperation::DeleteSiteAt(int index, std::string_view url, SaveReport* report) {
    if (index < 0 || index >= state_.SiteTable.Count() || state_.SiteTable.At(index).url() != url)
        return false;
    // The record is taken out rather than deleted, so that a failed save can put the same record
    // back at its position.
    std::unique_ptr<RecSite> site = state_.SiteTable.Take(index);
    if (SaveData(report))
        return true;
    state_.SiteTable.Insert(index, std::move(site));
    return false;
}

bool TDataOperation::CreateDataFile() {
    // The header counts zero records, matching a file that holds the header block alone.
    state_.FileHeader = MakeFileHeader(0);
    TFileOperation file;
    if (file.CreateReplacement(state_.DataFilePath, false) < 0)
        return false;
    const bool written = file.WriteBlock(state_.UserInfo.Pwd, &state_.FileHeader, sizeof(RecFileHeader)) == BlockOk;
    FileIdentity identity;
    if (!written || !file.CommitFile(&identity))
        return false;
    // DataFileIdentity changes only after a successful commit; the backup's result does not change
    // the answer.
    state_.DataFileIdentity = identity;
    if (state_.Config.CreateBackup)
        MakeBackup();
    return true;
}

bool TDataOperation::SaveData(SaveReport* report, TFileOperation* held) {
    RecFileHeader& header = state_.FileHeader;
    header.HeaderMark = CurrentHeaderMark;
    header.HeaderLevel = CurrentHeaderLevel;
    // The header is stamped with the current mark, level and table size before it is written, so
    // its count always matches the record blocks that follow.
    header.RecordCount = state_.SiteTable.Count();
    TSiteFileWriter writer;
    FileIdentity identity;
    // Begin checks the file against the identity last read or written; the records are written
    // only when Begin succeeds, and the commit happens only when every record was written.
    const bool saved = writer.Begin(state_.DataFilePath, state_.UserInfo.Pwd, header, header.RecordCount,
                                    /*mustExist=*/true, &state_.DataFileIdentity, held) &&
                       WriteSites(writer, state_.SiteTable) && writer.Commit(&identity);
    // The report is filled on success too, so it then reads FileOk.
    if (report)
        *report = writer.Report();
    if (!saved)
        return false;
    state_.DataFileIdentity = identity;
    if (state_.Config.CreateBackup)
        MakeBackup();
    return true;
}

bool TDataOperation::MakeBackup() { return CopyFileAtomic(state_.DataFilePath, state_.BackupFilePath()); }

bool TDataOperation::LoadData(const std::string& path, std::string_view password, RecFileHeader& header,
                              LoadReport* report) {
    FileIdentity identity;
    const LoadReport r = ReadDataFile(path, password, header, state_.SiteTable, &identity);
    if (report)
        *report = r;
    if (r.result != LoadOk)
        return false;
    // Only the login's own file sets DataFileIdentity, because later saves check against it.
    if (path == state_.DataFilePath)
        state_.DataFileIdentity = identity;
    return true;
}

bool TDataOperation::ReadHeader(const std::string& path, std::string_view password, RecFileHeader& header) {
    return ReadHeaderBlock(path, password, header) == CheckValid;
}

int TDataOperation::CheckDataFile(const std::string& path, std::string_view password, RecFileHeader& header) {
    const int result = ReadHeaderBlock(path, password, header);
    if (result != CheckValid)
        return result;
    // CheckDataFile answers CheckValid only when the header also carries our signature.
    return HasValidSignature(header) ? CheckValid : CheckForeign;
}

void ClearSiteTable(LoginState& state) { state.SiteTable.Clear(); }

bool SortSiteTable(LoginState& state, bool byUrl, SaveReport* report) {
    SortSites(state.SiteTable, byUrl);
    return TDataOperation(state).SaveData(report);
}

void SortSites(SiteTableList& table, bool byUrl) {
    const int n = table.Count();
    const auto key = [&](int i) { return byUrl ? table.At(i).url() : table.At(i).description(); };
    // For each position, every later key is compared against the key now held there, and the
    // smaller one is swapped in. With keys b, a, c: at position 0, "b" > "a" swaps to a, b, c, and
    // "a" then stays ahead of "c".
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
    TSiteFileWriter writer;
    return writer.Begin(path, password, header, sites.Count(), mustExist) && WriteSites(writer, sites) &&
           writer.Commit();
}

std::string NormalisedUrl(std::string_view url) {
    const std::string text(url);
    return ExtractHost(text) == text ? ExtractDomain(text) : text;
}

LoadReport ReadDataFile(const std::string& path, std::string_view password, RecFileHeader& header, SiteTableList& sites,
                        FileIdentity* identity, TFileOperation* keep) {
    LoadReport report;
    TFileOperation own;
    TFileOperation& file = keep ? *keep : own;
    const auto fail = [&](LoadResult result) {
        report.result = result;
        // Failure closes the file even when it is the caller's kept file, so no lock outlives a
        // failed read.
        file.CloseFile();
        return report;
    };
    if (file.OpenFile(path, TFileOperation::ModeRead) < 0) {
        report.error = file.LastError();
        return fail(file.LastResult() == FileBusy ? LoadBusy : LoadCantOpen);
    }
    RecFileHeader read{};
    switch (file.ReadBlock(password, &read, sizeof read)) {
    case BlockOk:
        break;
    case BlockWrongPassword:
        return fail(LoadWrongPassword);
    default:
        return fail(LoadDamaged);
    }
    if (!HasValidSignature(read))
        return fail(LoadForeign);

    // Records go to a table of their own first, so a failure leaves the caller's table as it was.
    SiteTableList loaded;
    for (std::int32_t i = 0; i < read.RecordCount; ++i) {
        auto site = NewSite();
        const int result = file.ReadBlock(password, site.get(), sizeof(RecSite));
        if (result == BlockWrongPassword) {
            // A record coded with another password is counted and left out; any other bad block
            // stops the load, and damagedBlock numbers records from 1.
            ++report.skipped;
            continue;
        }
        if (result != BlockOk) {
            report.damagedBlock = i + 1;
            return fail(LoadDamaged);
        }
        NormaliseUrl(*site);
        loaded.Append(std::move(site));
    }
    FileIdentity readIdentity;
    // The identity is taken while the file is still open, so it describes exactly the file that
    // was read.
    if (!file.Identify(readIdentity))
        return fail(LoadCantOpen);
    // A kept file stays open and locked for the save that follows.
    if (!keep && file.CloseFile() < 0)
        return fail(LoadCloseFailed);
    if (identity)
        *identity = readIdentity;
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
    // A failed close, like a wrong password, is reported as CheckUnreadable even when the block
    // itself was read.
    if (file.CloseFile() < 0)
        return CheckUnreadable;
    if (result == BlockWrongPassword)
        return CheckUnreadable;
    if (result != BlockOk)
        return CheckDamaged;
    header = read;
    return CheckValid;
}
