// Arbitrary bytes as a data file, read with a fixed password: a clear result, never a crash, and a
// failed read leaves the table as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include "uDataOperation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        std::string p = "/tmp/vorkey-fuzz-XXXXXX";
        const int fd = ::mkstemp(p.data());
        ::close(fd);
        return p;
    }();
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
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
    if (report.result == LoadOk && sites.Count() != 1 + header.RecordCount - report.skipped)
        __builtin_trap();
    RecFileHeader check{};
    (void)ReadHeaderBlock(path, "password", check);
    return 0;
}
