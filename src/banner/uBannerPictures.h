// The banner pictures in the program home: "bar1.gif" to "bar3.gif", each file's modification time its
// banner's date stamp, and "Update/temp.gif", the picture being downloaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// "bar1.gif" to "bar3.gif" for banners 1 to 3.
std::string BannerPictureName(int banner);
// The full path of a banner's picture file in the program home.
std::string BannerPicturePath(int banner);
bool BannerPictureExists(int banner);
// The DOS date-time of a banner's picture file from its modification time in local time; nullopt when
// the file is not there.
std::optional<std::uint32_t> BannerPictureStamp(int banner);

// "Update/temp.gif" in the program home.
std::string BannerDownloadPath();
// Makes the folder "Update" (owner-only) when it is missing.
bool MakeBannerDownloadFolder();

// Puts the downloaded picture in place of a banner's picture file: only when the download holds
// exactly `size` bytes and reads as a picture. The picture file is replaced atomically, gets the date
// of `stamp` (local time) and the download is deleted. False, with every picture file as it was, when
// the download is incomplete, is no picture or cannot be put in place.
bool InstallBannerPicture(int banner, std::size_t size, std::uint32_t stamp);
