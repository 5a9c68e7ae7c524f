// Arbitrary bytes as a data file, read with a fixed password by the login's load and by the checked
// read of an import: a clear result, never a crash, and a failed read leaves the table as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "FuzzTempFolder.h"
#include "uDataOperation.h"
#include "uSiteTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = FuzzTempFolder() + "file.pwd";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    ::close(fd);

    SiteTableList sites;
    sites.Append(NewSite());
    RecFileHeader header{};
    const LoadReport report = ReadDataFile(path, "password", header, sites);
    if (report.result != LoadOk && sites.Count() != 1)
        __builtin_trap();
    // A negative record count reads as no records.
    if (report.result == LoadOk && sites.Count() != 1 + std::max(header.RecordCount, 0) - report.skipped)
        __builtin_trap();
    // The checked read of an import or merge takes the whole file or nothing, and a file it takes holds
    // exactly the header's count of records.
    SiteTableList foreign;
    foreign.Append(NewSite());
    RecFileHeader foreignHeader{};
    const TransferResult transfer = ReadSiteFile(path, "password", foreignHeader, foreign);
    if (transfer != TransferOk && foreign.Count() != 1)
        __builtin_trap();
    if (transfer == TransferOk && foreign.Count() != 1 + foreignHeader.RecordCount)
        __builtin_trap();
    if (transfer == TransferOk && (report.result != LoadOk || report.skipped != 0))
        __builtin_trap();
    RecFileHeader check{};
    (void)ReadHeaderBlock(path, "password", check);
    return 0;
}
