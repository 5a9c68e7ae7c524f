/*
 * Encodes and decodes banner packets byte by byte, little-endian, and cuts a connection's incoming
 * bytes into packets. Every Build function goes through BuildPacket, which adds the frame;
 * TBannerReceiveBuffer::Append keeps partial packets between reads in its fixed array and hands
 * each whole one to the caller's handler, and ParseBannerList reads a banner list packet that the
 * handler was given.
 */
#include "uBannerProtocol.h"

#include <algorithm>
#include <cstring>

namespace banner {

namespace {

// The largest body a packet can carry: N is 16 bits and counts the kind byte too.
constexpr std::size_t MaxBody = 0xFFFF - 1;

void PutU16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void PutU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

std::uint16_t GetU16(const char* at) {
    // Low byte first: the bytes 0x2A 0x01 give 0x012A, which is 298.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(at[0]) | static_cast<unsigned char>(at[1]) << 8);
}

std::uint32_t GetU32(const char* at) {
    std::uint32_t value = 0;
    // Starts at the last byte so that byte 0 ends up lowest after the shifts.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(at[i]);
    return value;
}

} // namespace

std::string BuildPacket(std::uint8_t kind, std::string_view body) {
    // Cutting to MaxBody keeps N, the body size plus the kind byte, within 16 bits; a 4-byte file
    // request body gives N = 5 and an 8-byte packet.
    body = body.substr(0, MaxBody);
    std::string packet;
    packet.reserve(FrameSize + 1 + body.size());
    packet += static_cast<char>(PacketType);
    PutU16(packet, static_cast<std::uint16_t>(body.size() + 1));
    packet += static_cast<char>(kind);
    packet += body;
    return packet;
}

std::string BuildStatusReport(const BannerStatus& status) {
    std::string body;
    body.reserve(StatusReportSize - FrameSize - 1);
    // Each banner adds 10 bytes; with the 11 that follow, the body is 41 bytes, so N = 42 and the
    // packet is StatusReportSize.
    for (int i = 0; i < BannerCount; ++i) {
        PutU32(body, status.stamps[i]);
        PutU32(body, status.views[i]);
        PutU16(body, status.clicks[i]);
    }
    PutU32(body, status.starts);
    PutU32(body, StatusReportMark);
    body += static_cast<char>(status.charset);
    PutU16(body, status.languageId);
    return BuildPacket(KindList, body);
}

std::string BuildFileRequest(std::uint32_t stamp) {
    std::string body;
    PutU32(body, stamp);
    return BuildPacket(KindFile, body);
}

std::string BuildFileChunk(std::string_view data) {
    return BuildPacket(KindFile, data);
}

std::string BuildBannerList(const BannerList& list) {
    std::string body;
    body.reserve(BannerListLength - 1);
    body += static_cast<char>(list.bits);
    for (const BannerEntry& entry : list.entries) {
        PutU32(body, entry.unused);
        PutU32(body, entry.stamp);
        std::string address = entry.address.substr(0, ClickAddressSize);
        // Padding to exactly 100 bytes keeps every entry at 108 bytes, so the body is 1 + 3 × 108
        // = 325 and N = 326.
        address.resize(ClickAddressSize, '\0');
        body += address;
    }
    return BuildPacket(KindList, body);
}

std::optional<BannerList> ParseBannerList(std::string_view packet) {
    if (packet.size() != BannerListSize || static_cast<unsigned char>(packet[0]) != PacketType ||
        GetU16(packet.data() + 1) != BannerListLength || static_cast<unsigned char>(packet[3]) != KindList)
        return std::nullopt;
    BannerList list;
    list.bits = static_cast<std::uint8_t>(packet[4]);
    for (int i = 0; i < BannerCount; ++i) {
        // Entries start at offset 5, after the type, the two length bytes, the kind and the bits
        // byte.
        const char* entry = packet.data() + 5 + i * BannerEntrySize;
        list.entries[i].unused = GetU32(entry);
        list.entries[i].stamp = GetU32(entry + 4);
        // Zero-terminated unless the address fills the field.
        const std::string_view field(entry + 8, ClickAddressSize);
        list.entries[i].address = std::string(field.substr(0, field.find('\0')));
    }
    return list;
}

void TBannerReceiveBuffer::Clear() {
    size_ = 0;
    failed_ = false;
}

bool TBannerReceiveBuffer::Append(std::string_view bytes, const std::function<bool(const BannerPacket&)>& handle) {
    if (failed_)
        return false;
    for (;;) {
        // Takes only what fits in the free space; the rest of the read waits for the next round of
        // the outer loop, after handled packets have been moved out.
        const std::size_t taken = std::min(bytes.size(), ReceiveCapacity - size_);
        std::memcpy(data_.data() + size_, bytes.data(), taken);
        size_ += taken;
        bytes.remove_prefix(taken);

        std::size_t start = 0;
        // start marks the first byte not yet handed over; each pass looks at one packet from
        // there.
        while (size_ - start > 0) {
            const char* packet = data_.data() + start;
            const std::size_t held = size_ - start;
            if (static_cast<unsigned char>(packet[0]) != PacketType) {
                // Out of step with the framing: nothing held or still to come in this read can be trusted.
                size_ = 0;
                return true;
            }
            if (held < FrameSize)
                break;
            const std::size_t length = GetU16(packet + 1);
            // The kind byte is checked only once it has arrived, so a banner list with a wrong
            // length is refused before its body is waited for.
            if (length == 0 || FrameSize + length > ReceiveCapacity ||
                (held > FrameSize && static_cast<unsigned char>(packet[3]) == KindList && length != BannerListLength)) {
                size_ = 0;
                failed_ = true;
                return false;
            }
            if (held < FrameSize + length)
                break;
            // The views point into data_ and hold only until the memmove below shifts the buffer.
            const BannerPacket whole{static_cast<std::uint8_t>(packet[3]), std::string_view(packet + 4, length - 1),
                                     std::string_view(packet, FrameSize + length)};
            start += FrameSize + length;
            if (!handle(whole)) {
                size_ = 0;
                return true;
            }
        }
        if (start == 0 && size_ == ReceiveCapacity) {
            // Cannot happen (a full buffer holds a whole packet, a longer one was refused above); should
            // it ever, the connection ends rather than the read going round for good.
            size_ = 0;
            failed_ = true;
            return false;
        }
        // Moves an unfinished packet, if any, to the front so the next bytes are appended after
        // it.
        std::memmove(data_.data(), data_.data() + start, size_ - start);
        size_ -= start;
        if (bytes.empty())
            return true;
    }
}

} // namespace banner
