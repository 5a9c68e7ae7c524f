/*
 * Maps banner numbers to picture files in the program home and installs a downloaded picture over
 * one of them. The date stamp the banner protocol compares lives in each file's modification time:
 * BannerPictureStamp reads it back as a DOS date-time, and InstallBannerPicture writes it after
 * putting the file in place, so the two agree for any stamp that converts to a local time.
 */
#include "uBannerPictures.h"

#include "uBannerRules.h"
#include "uFileBytes.h"
#include "uProgramHome.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string BannerPictureName(int banner) {
    return "bar" + std::to_string(banner) + ".gif";
}

std::string BannerPicturePath(int banner) {
    return ProgramHome() + BannerPictureName(banner);
}

bool BannerPictureExists(int banner) {
    return RegularFileExists(BannerPicturePath(banner));
}

std::optional<std::uint32_t> BannerPictureStamp(int banner) {
    struct stat info {};
    // A folder or other non-regular file at the path counts as absent, the same as a missing file.
    if (::stat(BannerPicturePath(banner).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return banner::DosDateTimeFromTime(info.st_mtime);
}

std::string BannerDownloadPath() {
    return ProgramHome() + "Update/temp.gif";
}

bool MakeBannerDownloadFolder() {
    return MakeFolders(ProgramHome() + "Update", 0700);
}

bool InstallBannerPicture(int banner, std::size_t size, std::uint32_t stamp) {
    const std::optional<std::string> bytes = ReadFileBytes(BannerDownloadPath());
    // A zero size is refused even when the download is empty too, so an empty file never replaces
    // a picture.
    if (!bytes || bytes->size() != size || size == 0)
        return false;
    // Read from the bytes in memory, so the file checked is the file installed.
    QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.read().isNull())
        return false;
    const std::string picture = BannerPicturePath(banner);
    if (!ReplaceFileBytes(picture, *bytes, 0644, FileModeRule::KeepExisting))
        return false;
    if (const std::optional<std::time_t> moment = banner::TimeFromDosDateTime(stamp)) {
        // Both access and modification time get the stamp; the modification time is what
        // BannerPictureStamp reads back.
        const struct timespec times[2] = {{*moment, 0}, {*moment, 0}};
        ::utimensat(AT_FDCWD, picture.c_str(), times, 0);
    }
    ::unlink(BannerDownloadPath().c_str());
    return true;
}
