#include "uGlobal.h"

#include <algorithm>
#include <cstring>

std::string FieldText(const char* field, std::size_t size) {
    const void* end = std::memchr(field, 0, size);
    std::size_t n = end ? static_cast<std::size_t>(static_cast<const char*>(end) - field) : size;
    return std::string(field, n);
}

void SetFieldText(char* field, std::size_t size, std::string_view value) {
    std::memset(field, 0, size);
    std::memcpy(field, value.data(), std::min(size, value.size()));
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

void SiteTableList::TakeAll(SiteTableList& other) {
    for (auto& site : other.items_)
        items_.push_back(std::move(site));
    other.items_.clear();
}
