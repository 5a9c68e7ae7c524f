// Whole-file work on site tables: reading a data file that someone else may have made (import and
// merge), writing sites to a file (export), and the save that follows an import or a merge.
//
// Every operation runs one record per step, so that a window can show its progress and answer input
// between steps; the command-line tool runs the steps to the end. A file is read whole and checked
// before anything is taken from it, and nothing here touches the login state before a save has put the
// new file in place.
//
// Progress counts the payload bytes of the blocks: 260 for the header and 4609 for each record.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "uDataOperation.h"
#include "uFileOperation.h"
#include "uGlobal.h"

inline constexpr std::int64_t HeaderProgress = 260;
inline constexpr std::int64_t RecordProgress = 4609;
// The progress of a whole file of `records` records.
constexpr std::int64_t TransferTotal(int records) { return HeaderProgress + RecordProgress * (records < 0 ? 0 : records); }

// Why reading a foreign data file failed.
enum TransferResult : int {
    TransferOk = 0,
    TransferCantOpen = 1,      // missing, not a regular file, no permission (LastError says why)
    TransferBusy = 2,          // another program holds the file
    TransferWrongPassword = 3, // the header block does not decode with the password
    TransferForeign = 4,       // the header decodes but its signature is not ours
    TransferDamaged = 5,       // see TSiteFileReader
};

// Reads a data file record by record, as stored (no address is converted). The file is damaged when
// its header's count is negative or larger than the rest of the file can hold, when a block runs past
// the end of the file or holds a payload of the wrong length, or when a record block does not decode
// with the file's password: such a file is never taken in part. Bytes behind the last record are
// ignored, as every reader of the format does.
class TSiteFileReader {
public:
    TSiteFileReader() = default;
    TSiteFileReader(const TSiteFileReader&) = delete;
    TSiteFileReader& operator=(const TSiteFileReader&) = delete;
    ~TSiteFileReader();

    // Opens the file under its lock and reads and checks the header. On TransferOk the records follow
    // with ReadNext; on anything else the file is closed.
    TransferResult Open(const std::string& path, std::string_view password);
    const RecFileHeader& Header() const { return header_; }
    // The header's count of records, and how many have been read.
    int RecordCount() const { return count_; }
    int RecordsRead() const { return read_; }
    bool AtEnd() const { return read_ >= count_; }
    // Reads the next record: TransferOk, or TransferDamaged (the file is then closed). Reading past the
    // last record is damage too.
    TransferResult ReadNext(std::unique_ptr<RecSite>& site);
    // Which block was damaged: 0 the header, n the n-th record; -1 when none was.
    int DamagedBlock() const { return damagedBlock_; }
    // The system's error number of TransferCantOpen.
    int LastError() const { return error_; }
    void Close();

private:
    TransferResult Fail(TransferResult result);

    TFileOperation file_;
    std::string password_;
    RecFileHeader header_{};
    int count_ = 0;
    int read_ = 0;
    int damagedBlock_ = -1;
    int error_ = 0;
    bool open_ = false;
};

// The whole file in one call: its header into `header` and its sites, in file order, behind those of
// `sites`, only when the whole file was read; otherwise both stay as they were.
TransferResult ReadSiteFile(const std::string& path, std::string_view password, RecFileHeader& header,
                            SiteTableList& sites, int* damagedBlock = nullptr);

// Writes a data file record by record: a replacement of the file at the path (mode 0600; a link is
// followed), put in place by Commit only when every block was written; until then the old file stays as
// it was. The header's count is the number of records the writer was started for, and Commit refuses
// when another number was written.
class TSiteFileWriter {
public:
    TSiteFileWriter() = default;
    TSiteFileWriter(const TSiteFileWriter&) = delete;
    TSiteFileWriter& operator=(const TSiteFileWriter&) = delete;
    ~TSiteFileWriter(); // an uncommitted file is discarded

    // Starts the file and writes the header (its RecordCount set to `count`). With `mustExist` there
    // must be a file at the path already; with `expected` it must still be the file described
    // (TFileOperation::CreateReplacement). `held` is a file already open and locked at that path, whose
    // lock is kept to the end (TDataOperation::SaveData).
    bool Begin(const std::string& path, std::string_view password, const RecFileHeader& header, int count,
               bool mustExist, const FileIdentity* expected = nullptr, TFileOperation* held = nullptr);
    bool Write(const RecSite& site);
    int RecordCount() const { return count_; }
    int RecordsWritten() const { return written_; }
    bool AtEnd() const { return written_ >= count_; }
    // Flushes the file and renames it into place; `written` then describes the new file. False (the
    // old file stays) when anything failed or the number of records differs from the count.
    bool Commit(FileIdentity* written = nullptr);
    // Why Begin, Write or Commit failed.
    const SaveReport& Report() const { return report_; }

private:
    // Closes the file, discarding what was written; the report says `reason`, or else why the file
    // operation failed.
    bool Fail(FileResult reason = FileOk);

    TFileOperation own_;
    TFileOperation* file_ = &own_;
    std::string password_;
    int count_ = 0;
    int written_ = 0;
    bool failed_ = false;
    SaveReport report_;
};

// The save that follows an import or a merge: the new table is written as the logged-in user's data
// file under the rules of SaveData (the file must exist and still be the one the login read; header mark
// and level as current, count the number of sites), one record per Step. Only Finish, once the file is in
// place, makes the new table the user's table and `header` the current header, and makes the backup
// when the settings ask for one. The caller makes sure that the user who started the save is still the
// one logged in before it calls Step or Finish; a save that is dropped leaves file and table as they were.
class TTableSave {
public:
    TTableSave(LoginState& state, SiteTableList sites, const RecFileHeader& header);

    // `held`: the user's data file as it was read, still open and locked (ReadDataFile's `keep`); its
    // lock is kept to the end of the save.
    bool Begin(TFileOperation* held = nullptr);
    bool AtEnd() const { return writer_.AtEnd(); }
    // Writes the next record.
    bool Step();
    int RecordCount() const { return writer_.RecordCount(); }
    int RecordsWritten() const { return writer_.RecordsWritten(); }
    bool Finish();
    // Begin, every Step and Finish in one call.
    bool Run(TFileOperation* held = nullptr);
    const SaveReport& Report() const { return writer_.Report(); }
    const SiteTableList& Sites() const { return sites_; }

private:
    LoginState& state_;
    SiteTableList sites_;
    RecFileHeader header_;
    TSiteFileWriter writer_;
};

// True when the two paths name the same file: the same file on disk when both exist (links followed),
// otherwise the same place once links and "." and ".." are resolved. An export must never be written
// over the user's own data file or its backup.
bool SameFile(const std::string& a, const std::string& b);
