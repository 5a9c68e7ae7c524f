/*
 * Keeps the fixed-width text fields of the file records, builds and checks the data-file header,
 * and wipes secrets on release. Heap site records are wiped by their class's own delete before the
 * memory is freed. The login record's special members wipe the master password wherever a copy of
 * it is given up.
 */
#include "uGlobal.h"

#include "uSecretMemory.h"

#include <algorithm>
#include <cstring>
#include <utility>

std::string FieldText(const char* field, std::size_t size) {
    const void* end = std::memchr(field, 0, size);
    // The text ends at the first zero byte, or fills the field: in an 8-byte field, "abc\0…" gives
    // 3 and eight non-zero bytes give 8.
    std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
    return std::string(field, n);
}

void SetFieldText(char* field, std::size_t size, std::string_view value) {
    std::memset(field, 0, size);
    // A longer value is cut at `size` bytes.
    std::memcpy(field, value.data(), std::min(size, value.size()));
}

void* RecSite::operator new(std::size_t size) {
    return ::operator new(size);
}

void RecSite::operator delete(void* site, std::size_t size) noexcept {
    WipeReleasedRecord(site, size);
    // The unsized form: clang offers the sized global one only with -fsized-deallocation.
    ::operator delete(site);
}

std::unique_ptr<RecSite> NewSite() {
    auto site = std::make_unique<RecSite>();
    std::memset(site.get(), 0, sizeof(RecSite));
    return site;
}

RecFileHeader MakeFileHeader(std::int32_t recordCount) {
    RecFileHeader header;
    std::memset(&header, 0, sizeof header);
    SetFieldText(header.Signature, RecFileHeader::SignatureSize, FileSignature);
    header.HeaderMark = CurrentHeaderMark;
    header.HeaderLevel = CurrentHeaderLevel;
    header.RecordCount = recordCount;
    return header;
}

bool HasValidSignature(const RecFileHeader& header) {
    return FieldText(header.Signature, RecFileHeader::SignatureSize) == FileSignature;
}

RecUserInfo::RecUserInfo(std::string pwd, std::string id) : Pwd(std::move(pwd)), Id(std::move(id)) {
    // As in the move constructor, a short value may still sit in the moved-from parameter's
    // buffer.
    WipeString(pwd);
}

RecUserInfo::RecUserInfo(RecUserInfo&& other) noexcept : Pwd(std::move(other.Pwd)), Id(std::move(other.Id)) {
    // A short password was copied out of the other's own buffer, which still holds it.
    WipeString(other.Pwd);
}

RecUserInfo& RecUserInfo::operator=(const RecUserInfo& other) {
    if (this != &other) {
        ReplaceSecret(Pwd, other.Pwd);
        Id = other.Id;
    }
    return *this;
}

RecUserInfo& RecUserInfo::operator=(RecUserInfo&& other) noexcept {
    if (this != &other) {
        // The old password is wiped before the move overwrites or frees its buffer.
        WipeString(Pwd);
        Pwd = std::move(other.Pwd);
        WipeString(other.Pwd);
        Id = std::move(other.Id);
    }
    return *this;
}

RecUserInfo::~RecUserInfo() {
    WipeString(Pwd);
}

void SiteTableList::TakeAll(SiteTableList& other) {
    for (auto& site : other.items_)
        items_.push_back(std::move(site));
    // The moved-from slots are null pointers; clearing them leaves `other` with a count of 0.
    other.items_.clear();
}
