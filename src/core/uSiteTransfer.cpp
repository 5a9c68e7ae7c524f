/*
 * Moves site tables between data files and memory, one block at a time. TSiteFileReader checks the
 * header's count against the file's remaining length before any record is read. ReadSiteFile hands
 * records to the caller only after every one has decoded. TSiteFileWriter writes a replacement
 * file that Commit puts in place only when exactly the promised number of records was written.
 * TTableSave drives that writer over its own table and changes the login state only in Finish,
 * after the commit.
 */
#include "uSiteTransfer.h"

#include <sys/stat.h>

#include <filesystem>

#include "uSecretMemory.h"

namespace {

// The fewest bytes a record block can take: its 4-byte frame and the coded block's 4-byte length.
constexpr std::int64_t MinRecordBlock = 8;

} // namespace

// ---- Reading ---------------------------------------------------------------------------------------

TSiteFileReader::~TSiteFileReader() { Close(); }

// Can be called again: the file is closed only while open, and the kept password is wiped every
// time.
void TSiteFileReader::Close() {
    if (open_)
        file_.CloseFile();
    open_ = false;
    WipeString(password_);
}

TransferResult TSiteFileReader::Fail(TransferResult result) {
    Close();
    return result;
}

TransferResult TSiteFileReader::Open(const std::string& path, std::string_view password) {
    // Reopening clears every result of an earlier file, so nothing from it shows through a failed
    // open.
    Close();
    header_ = RecFileHeader{};
    count_ = read_ = 0;
    damagedBlock_ = -1;
    error_ = 0;
    if (file_.OpenFile(path, TFileOperation::ModeRead) < 0) {
        error_ = file_.LastError();
        return file_.LastResult() == FileBusy ? TransferBusy : TransferCantOpen;
    }
    open_ = true;
    RecFileHeader read{};
    switch (file_.ReadBlock(password, &read, sizeof read)) {
    case BlockOk:
        break;
    case BlockWrongPassword:
        return Fail(TransferWrongPassword);
    default:
        damagedBlock_ = 0;
        return Fail(TransferDamaged);
    }
    if (!HasValidSignature(read))
        return Fail(TransferForeign);
    // A count the rest of the file cannot hold is damage found now, not after a long run of reads.
    const std::int64_t remaining = file_.Remaining();
    // Example: with 80 bytes left, at most 80 / 8 = 10 records fit, so a header claiming 11 is
    // reported as damage to the header.
    if (read.RecordCount < 0 || remaining < 0 || read.RecordCount > remaining / MinRecordBlock) {
        damagedBlock_ = 0;
        return Fail(TransferDamaged);
    }
    header_ = read;
    count_ = read.RecordCount;
    // The password is kept only once the header has passed every check, for the record blocks that
    // ReadNext decodes.
    password_.assign(password);
    return TransferOk;
}

TransferResult TSiteFileReader::ReadNext(std::unique_ptr<RecSite>& site) {
    // When the reader is not open, or past the last record, the damage is counted against the
    // record that would come next; Fail then closes the file.
    if (!open_ || read_ >= count_) {
        damagedBlock_ = read_ + 1;
        return Fail(TransferDamaged);
    }
    auto next = NewSite();
    // A block under another password is as much damage as a cut one: the file is one user's, under one
    // password, and a part of it must never be taken for the whole.
    if (file_.ReadBlock(password_, next.get(), sizeof(RecSite)) != BlockOk) {
        damagedBlock_ = read_ + 1;
        return Fail(TransferDamaged);
    }
    ++read_;
    site = std::move(next);
    // After the last record the file is closed at once, which also wipes the kept password.
    if (read_ >= count_)
        Close();
    return TransferOk;
}

TransferResult ReadSiteFile(const std::string& path, std::string_view password, RecFileHeader& header,
                            SiteTableList& sites, int* damagedBlock) {
    TSiteFileReader reader;
    TransferResult result = reader.Open(path, password);
    // Records gather in a table of their own, so `sites` stays untouched when any block fails.
    SiteTableList loaded;
    while (result == TransferOk && !reader.AtEnd()) {
        std::unique_ptr<RecSite> site;
        result = reader.ReadNext(site);
        if (result == TransferOk)
            loaded.Append(std::move(site));
    }
    if (damagedBlock)
        *damagedBlock = reader.DamagedBlock();
    if (result != TransferOk)
        return result;
    header = reader.Header();
    sites.TakeAll(loaded);
    return TransferOk;
}

// ---- Writing ---------------------------------------------------------------------------------------

TSiteFileWriter::~TSiteFileWriter() {
    // A held file belongs to the caller and keeps its lock; the destructor closes only the
    // writer's own file.
    if (file_ == &own_)
        own_.CloseFile();
    WipeString(password_);
}

bool TSiteFileWriter::Fail(FileResult reason) {
    if (!failed_) {
        // Only the first failure is reported. An explicit reason wins; otherwise the file
        // operation's own result is used, or FileWriteFailed when that says FileOk. An error
        // number is taken only from the file operation.
        const FileResult result = reason != FileOk ? reason : file_->LastResult();
        report_ = {result == FileOk ? FileWriteFailed : result, reason != FileOk ? 0 : file_->LastError()};
    }
    failed_ = true;
    file_->CloseFile();
    WipeString(password_);
    return false;
}

bool TSiteFileWriter::Begin(const std::string& path, std::string_view password, const RecFileHeader& header, int count,
                            bool mustExist, const FileIdentity* expected, TFileOperation* held) {
    file_ = held ? held : &own_;
    // A negative count becomes 0, so such a writer is at its end at once and writes only the
    // header.
    count_ = count < 0 ? 0 : count;
    written_ = 0;
    failed_ = false;
    report_ = {};
    if (file_->CreateReplacement(path, mustExist, expected) < 0)
        return Fail();
    RecFileHeader first = header;
    first.RecordCount = count_;
    if (file_->WriteBlock(password, &first, sizeof first) != BlockOk)
        return Fail();
    // The password is kept only after the header block was written, for the record blocks that
    // follow.
    password_.assign(password);
    return true;
}

bool TSiteFileWriter::Write(const RecSite& site) {
    if (failed_)
        return false;
    if (written_ >= count_)
        return Fail(FileWriteFailed);
    if (file_->WriteBlock(password_, &site, sizeof site) != BlockOk)
        return Fail();
    ++written_;
    return true;
}

bool TSiteFileWriter::Commit(FileIdentity* written) {
    if (failed_)
        return false;
    // The header promised `count_` records; a file with fewer is never put in place.
    if (written_ != count_)
        return Fail(FileWriteFailed);
    FileIdentity identity;
    if (!file_->CommitFile(&identity))
        return Fail();
    WipeString(password_);
    if (written)
        *written = identity;
    return true;
}

// ---- The save after an import or a merge -----------------------------------------------------------

TTableSave::TTableSave(LoginState& state, SiteTableList sites, const RecFileHeader& header)
    : state_(state), sites_(std::move(sites)), header_(header) {
    // The saved header always carries the current mark and level and the table's real count,
    // whatever the incoming header said.
    header_.HeaderMark = CurrentHeaderMark;
    header_.HeaderLevel = CurrentHeaderLevel;
    header_.RecordCount = sites_.Count();
}

bool TTableSave::Begin(TFileOperation* held) {
    return writer_.Begin(state_.DataFilePath, state_.UserInfo.Pwd, header_, sites_.Count(), /*mustExist=*/true,
                         &state_.DataFileIdentity, held);
}

bool TTableSave::Step() {
    if (writer_.AtEnd())
        return true;
    // The number of records written so far is the index of the next one, so the table is written
    // in order from 0.
    return writer_.Write(sites_.At(writer_.RecordsWritten()));
}

bool TTableSave::Finish() {
    FileIdentity identity;
    if (!writer_.Commit(&identity))
        return false;
    // The login state changes only here, after the commit. The new file's identity comes first, so
    // the next save expects this file; then the header, and the new table in place of the old one.
    state_.DataFileIdentity = identity;
    state_.FileHeader = header_;
    state_.SiteTable.Clear();
    state_.SiteTable.TakeAll(sites_);
    if (state_.Config.CreateBackup)
        TDataOperation(state_).MakeBackup();
    return true;
}

bool TTableSave::Run(TFileOperation* held) {
    if (!Begin(held))
        return false;
    while (!AtEnd())
        if (!Step())
            return false;
    return Finish();
}

// ---- Paths -----------------------------------------------------------------------------------------

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // When both exist, the same device and inode number means the same file, however the paths are
    // spelled or linked.
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // One of them is not there (yet): compare the places the names lead to.
    std::error_code ea, eb;
    const std::filesystem::path pa = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
    const std::filesystem::path pb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
    // When resolving either path fails, the absolute paths are compared by their text alone, with
    // "." and ".." removed.
    if (ea || eb)
        return std::filesystem::absolute(a, ea).lexically_normal() == std::filesystem::absolute(b, eb).lexically_normal();
    return pa == pb;
}
