// Records and login state shared by the whole program.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "uFileOperation.h"

static_assert(std::endian::native == std::endian::little, "record payloads are stored little-endian");

// Fixed-width, zero-terminated text fields. A value that fills its field exactly has no terminator.
std::string FieldText(const char* field, std::size_t size);
// Zero-fills the field, then copies at most `size` bytes of the value into it.
void SetFieldText(char* field, std::size_t size, std::string_view value);

// One site, 4609 bytes; the same bytes are the payload of a record block in the data file.
struct RecSite {
    static constexpr std::size_t UrlSize = 2048;
    static constexpr std::size_t IdSize = 256;
    static constexpr std::size_t PwdSize = 256;
    static constexpr std::size_t DescriptionSize = 2048;

    char Url[UrlSize];
    char Id[IdSize];
    char Pwd[PwdSize];
    char Description[DescriptionSize];
    std::uint8_t NoPopup;

    std::string url() const { return FieldText(Url, UrlSize); }
    std::string id() const { return FieldText(Id, IdSize); }
    std::string pwd() const { return FieldText(Pwd, PwdSize); }
    std::string description() const { return FieldText(Description, DescriptionSize); }
    void setUrl(std::string_view v) { SetFieldText(Url, UrlSize, v); }
    void setId(std::string_view v) { SetFieldText(Id, IdSize, v); }
    void setPwd(std::string_view v) { SetFieldText(Pwd, PwdSize, v); }
    void setDescription(std::string_view v) { SetFieldText(Description, DescriptionSize, v); }

    // A record on the heap is wiped when it is released (removed, replaced, cleared, or its table
    // destroyed), so no site's password stays behind in freed memory.
    static void* operator new(std::size_t size);
    static void operator delete(void* site, std::size_t size) noexcept;
};
static_assert(sizeof(RecSite) == 4609);
static_assert(offsetof(RecSite, Id) == 2048 && offsetof(RecSite, Pwd) == 2304);
static_assert(offsetof(RecSite, Description) == 2560 && offsetof(RecSite, NoPopup) == 4608);

// A new, all-zero site record.
std::unique_ptr<RecSite> NewSite();

// The data-file header, 260 bytes.
struct RecFileHeader {
    static constexpr std::size_t SignatureSize = 248;
    char Signature[SignatureSize];
    std::int32_t HeaderMark;
    std::int32_t HeaderLevel;
    std::int32_t RecordCount;
};
static_assert(sizeof(RecFileHeader) == 260);
static_assert(offsetof(RecFileHeader, HeaderMark) == 248 && offsetof(RecFileHeader, RecordCount) == 256);

inline constexpr std::string_view FileSignature = "Brenmar Vorkey";
inline constexpr std::int32_t CurrentHeaderMark = 1;
inline constexpr std::int32_t CurrentHeaderLevel = 3;

// The header a new or rewritten data file carries: the signature, mark 1, level 3, the given count.
RecFileHeader MakeFileHeader(std::int32_t recordCount);
// True when the header's signature text is exactly "Brenmar Vorkey".
bool HasValidSignature(const RecFileHeader& header);

// The logged-in user. The master password is wiped whenever it is given up: when the record is
// destroyed, assigned over (log-out, user switch) or moved from.
struct RecUserInfo {
    std::string Pwd; // master password; empty means nobody is logged in
    std::string Id;  // user ID: settings section and base name of the data file

    RecUserInfo() = default;
    RecUserInfo(std::string pwd, std::string id);
    RecUserInfo(const RecUserInfo& other) = default;
    RecUserInfo(RecUserInfo&& other) noexcept;
    RecUserInfo& operator=(const RecUserInfo& other);
    RecUserInfo& operator=(RecUserInfo&& other) noexcept;
    ~RecUserInfo();
};

// Per-user settings, stored in the user's section of the settings file.
struct RecConfig {
    bool AutoExit = false;
    bool CreateBackup = true;
    bool StayOnTop = true;
    bool Automatic = true;
    bool Login = true;
    bool AutoFill = false;
    std::int32_t AutoExitTime = 60;
    std::int32_t WinPosTop = 0;
    std::int32_t WinPosLeft = 0;
    std::int32_t WinPosWidth = 0;
    std::string Name;
    std::string DefaultUrl;
    std::string SaveFolder; // ends with "/"
};

// The logged-in user's sites, in data-file order. Owns its records.
class SiteTableList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    RecSite& At(int index) { return *items_.at(static_cast<std::size_t>(index)); }
    const RecSite& At(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    void Append(std::unique_ptr<RecSite> site) { items_.push_back(std::move(site)); }
    // Releases the record at the index; the new one takes its position.
    void Replace(int index, std::unique_ptr<RecSite> site) { items_.at(static_cast<std::size_t>(index)) = std::move(site); }
    // Releases the record at the index; the records behind it move up.
    void Delete(int index) { items_.erase(items_.begin() + index); }
    // Takes the record at the index out of the table; the records behind it move up.
    std::unique_ptr<RecSite> Take(int index) {
        std::unique_ptr<RecSite> site = std::move(items_.at(static_cast<std::size_t>(index)));
        items_.erase(items_.begin() + index);
        return site;
    }
    // Puts a record at the index (0 to Count()); the records from there on move down.
    void Insert(int index, std::unique_ptr<RecSite> site) { items_.insert(items_.begin() + index, std::move(site)); }
    void Clear() { items_.clear(); }
    void Swap(int i, int j) { std::swap(items_.at(static_cast<std::size_t>(i)), items_.at(static_cast<std::size_t>(j))); }
    // Moves all records of `other` behind this table's records.
    void TakeAll(SiteTableList& other);

private:
    std::vector<std::unique_ptr<RecSite>> items_;
};

// What the program remembers of the current login. One instance per program run; tests make their own.
struct LoginState {
    std::vector<std::string> UserList;
    SiteTableList SiteTable;
    RecConfig Config;
    RecUserInfo UserInfo;
    RecFileHeader FileHeader{};
    std::string DataFilePath;
    std::string LanguageIniName;
    // The data file as this login last read or wrote it. A save replaces the file only while it is still
    // exactly this, so a change another program made meanwhile is never overwritten.
    FileIdentity DataFileIdentity;

    bool LoggedIn() const { return !UserInfo.Pwd.empty(); }
    // Config.SaveFolder + UserInfo.Id + ".pwd"
    std::string MakeDataFilePath() const { return Config.SaveFolder + UserInfo.Id + ".pwd"; }
    std::string BackupFilePath() const { return Config.SaveFolder + UserInfo.Id + ".pwd.bak"; }
};
