// The wire between the banner client and the banner server: framed binary packets over one TCP
// connection, and the receive buffer that cuts the incoming bytes into packets. No Qt, no sockets, no
// files: uBannerTransfer.h decides what to do with the packets, the socket glue carries it out.
//
// Rules both sides keep, and every caller of this file relies on:
// - Bytes are bytes: every packet, body and click address is a std::string of raw bytes (code-page
//   bytes for the address); a std::string_view passed in is only read during the call.
// - Every packet in either direction is framed the same way: the packet type (always 2), then a 16-bit
//   little-endian length N of the rest, then the rest: a kind byte and N - 1 bytes of body. All
//   multi-byte integers are little-endian.
// - Client to server: the status report (kind 1, 45 bytes, N = 42) and the file request (kind 2,
//   8 bytes, N = 5). Server to client: the banner list (kind 1, 329 bytes, N = 326) and file chunks
//   (kind 2; N - 1 bytes of picture data; a chunk with N = 1 ends the file). Other kinds are ignored.
// - The receive buffer never holds more than ReceiveCapacity bytes, whatever a read delivers or a
//   length says. A length of 0, a packet longer than the buffer can hold (3 + N > ReceiveCapacity), or
//   a banner list whose N is not 326 is a protocol error: the connection is closed, nothing more of it
//   is read. A buffer whose first byte is not the packet type is dropped (with the rest of that read).
//   Two packets in one read and one packet over several reads are both handled, in order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace banner {

inline constexpr int BannerCount = 3;

inline constexpr std::uint8_t PacketType = 2;
inline constexpr std::size_t FrameSize = 3; // type and length; the kind byte is the first of the rest
inline constexpr std::uint8_t KindList = 1; // client: status report; server: banner list
inline constexpr std::uint8_t KindFile = 2; // client: file request; server: file chunk

inline constexpr std::size_t StatusReportSize = 45;
inline constexpr std::uint32_t StatusReportMark = 0x40010002;
inline constexpr std::size_t BannerListSize = 329;
inline constexpr std::uint16_t BannerListLength = BannerListSize - FrameSize; // N of a banner list, 326
inline constexpr std::size_t BannerEntrySize = 108;
inline constexpr std::size_t ClickAddressSize = 100;
inline constexpr std::size_t FileRequestSize = 8;

// The new-banner bits of a banner list: bit 1 is banner 1, 2 banner 2, 4 banner 3.
constexpr std::uint8_t BannerBit(int banner) {
    return static_cast<std::uint8_t>(1u << (banner - 1));
}

// What the client reports, filled in by the caller from its counters and picture files.
struct BannerStatus {
    // DOS date-times of bar1.gif, bar2.gif, bar3.gif (0 while a file has never been found).
    std::array<std::uint32_t, BannerCount> stamps{};
    std::array<std::uint32_t, BannerCount> views{};
    std::array<std::uint16_t, BannerCount> clicks{};
    std::uint32_t starts = 0;
    std::uint8_t charset = 129;   // character set of the interface font (129: Korean)
    std::uint16_t languageId = 0; // the system's default language identifier
};

// One banner of a banner list.
struct BannerEntry {
    std::uint32_t unused = 0; // the entry's first 4 bytes, which the client does not use
    std::uint32_t stamp = 0;  // the picture's DOS date-time; also names it in the file request
    std::string address;      // the click address: up to 100 bytes, without the terminator
};

struct BannerList {
    std::uint8_t bits = 0; // the new-banner bits as sent (bits other than 1, 2 and 4 are not used)
    std::array<BannerEntry, BannerCount> entries;
};

// A whole packet: frame, kind and body. A body longer than a packet can carry (65,534 bytes) is cut off.
std::string BuildPacket(std::uint8_t kind, std::string_view body);
// The 45-byte status report.
std::string BuildStatusReport(const BannerStatus& status);
// The 8-byte file request for the picture with this date stamp.
std::string BuildFileRequest(std::uint32_t stamp);
// A file chunk as the server sends it (tests and fake servers); no data ends the file.
std::string BuildFileChunk(std::string_view data);
// A banner list as the server sends it (tests and fake servers). An address longer than 100 bytes is
// cut to 100; one of exactly 100 bytes fills the field without a terminator.
std::string BuildBannerList(const BannerList& list);
// Reads a whole 329-byte banner list packet (frame included); nullopt when the packet is not one (size,
// type, length or kind).
std::optional<BannerList> ParseBannerList(std::string_view packet);

// One packet cut from the received bytes. The views point into the buffer and hold only during the call
// that hands the packet over.
struct BannerPacket {
    std::uint8_t kind = 0;
    std::string_view body;  // the N - 1 bytes after the kind byte
    std::string_view bytes; // the whole packet, frame included
};

// The 8192-byte receive buffer of one connection.
class TBannerReceiveBuffer {
public:
    static constexpr std::size_t ReceiveCapacity = 8192;

    // Takes one read: appends as much as the buffer can hold, hands every whole packet to `handle` in
    // order, and goes on with the rest of the read until all of it is taken. `handle` answers false to
    // stop (the rest of the read and of the buffer is then dropped). Answers false on a protocol error
    // (the buffer is then empty and stays empty; every later read is refused too), else true.
    bool Append(std::string_view bytes, const std::function<bool(const BannerPacket&)>& handle);
    // The bytes held for the next read; never more than ReceiveCapacity.
    std::size_t Size() const { return size_; }
    bool Failed() const { return failed_; }
    void Clear();

private:
    std::array<char, ReceiveCapacity> data_{};
    std::size_t size_ = 0;
    bool failed_ = false;
};

} // namespace banner
