// Arbitrary bytes from a banner server, split into reads and fed to the transfer state machine after
// Connected. Input: a mode byte, then reads, each a length byte L and L + 1 bytes (L = 255: the rest of
// the input; L = 254: the socket closes here, and the reads after it are still fed).
// Mode bits 0-3: when bit 0 is set, a valid banner list with the new-banner bits (mode >> 1) & 7 goes
// first, so that the file chunks are reached at once; bits 4-7: the size limit, (mode >> 4) * 64 bytes,
// or 1 MiB for 0.
// Checks: the receive buffer never holds more than its capacity; data is appended or a banner finished
// only while a file request is outstanding, and never beyond the size limit; a finished banner is one
// whose bit is set, in the order 1, 2, 3; nothing follows a disconnect or a close; a banner list read
// back from its bytes builds the same bytes again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "uBannerProtocol.h"
#include "uBannerTransfer.h"

using namespace banner;

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// What the actions have said so far, kept apart from the machine.
struct Shadow {
    explicit Shadow(std::size_t limit) : limit(limit) {}

    void Take(const BannerActions& actions) {
        for (const BannerAction& action : actions) {
            Check(!over);
            switch (action.kind) {
            case BannerAction::Send:
                if (!reported) {
                    Check(action.bytes.size() == StatusReportSize);
                    reported = true;
                } else {
                    // A file request follows the start of a new file, one at a time.
                    Check(started && !outstanding && action.bytes.size() == FileRequestSize);
                    outstanding = true;
                }
                break;
            case BannerAction::StartFile:
                Check(!outstanding && !started);
                started = true;
                fileBytes = 0;
                break;
            case BannerAction::AppendFile:
                Check(outstanding && !action.bytes.empty());
                fileBytes += action.bytes.size();
                Check(fileBytes <= limit);
                break;
            case BannerAction::FinishBanner:
                Check(outstanding && action.fileSize == fileBytes);
                Check(action.banner > lastBanner && action.banner <= BannerCount);
                lastBanner = action.banner;
                outstanding = false;
                started = false;
                break;
            case BannerAction::Disconnect:
                over = true;
                break;
            }
        }
    }

    std::size_t limit;
    bool reported = false;
    bool started = false;
    bool outstanding = false;
    bool over = false;
    std::size_t fileBytes = 0;
    int lastBanner = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t limit = (mode >> 4) == 0 ? DefaultFileLimit : (mode >> 4) * 64u;

    TBannerTransfer transfer(limit);
    Shadow shadow(limit);
    shadow.Take(transfer.Connected(BannerStatus{}));

    std::string first;
    if (mode & 1) {
        BannerList list;
        list.bits = static_cast<std::uint8_t>((mode >> 1) & 7);
        first = BuildBannerList(list);
    }
    bool closed = false;
    auto feed = [&](std::string_view bytes) {
        const BannerActions actions = transfer.Received(bytes);
        Check(transfer.Buffer().Size() <= TBannerReceiveBuffer::ReceiveCapacity);
        Check(!closed || actions.empty());
        shadow.Take(actions);
        // The machine's own account agrees with the actions.
        Check(transfer.FileBytes() <= limit);
        if (!transfer.Over())
            Check((transfer.CurrentBanner() != 0) == shadow.outstanding);
        if (transfer.List())
            Check(BuildBannerList(*transfer.List()) == BuildBannerList(*ParseBannerList(transfer.ListPacket())));
        if (shadow.lastBanner != 0)
            Check(transfer.List() && (transfer.List()->bits & BannerBit(shadow.lastBanner)));
    };
    if (!first.empty())
        feed(first);
    while (!input.empty()) {
        const std::uint8_t length = static_cast<std::uint8_t>(input.front());
        input.remove_prefix(1);
        if (length == 254) {
            transfer.Closed();
            closed = true;
            Check(transfer.Over());
            continue;
        }
        const std::size_t take = length == 255 ? input.size() : std::min<std::size_t>(length + 1u, input.size());
        feed(input.substr(0, take));
        input.remove_prefix(take);
    }

    // A banner list read from arbitrary bytes builds back to the same fields.
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    if (const std::optional<BannerList> list = ParseBannerList(raw.substr(0, BannerListSize))) {
        const std::optional<BannerList> again = ParseBannerList(BuildBannerList(*list));
        Check(again && again->bits == list->bits);
        for (int i = 0; i < BannerCount; ++i)
            Check(again->entries[i].stamp == list->entries[i].stamp &&
                  again->entries[i].unused == list->entries[i].unused &&
                  again->entries[i].address == list->entries[i].address &&
                  list->entries[i].address.size() <= ClickAddressSize);
    }
    return 0;
}
