// One contact with the banner server, as pure logic: the socket glue tells the machine what happened on
// the connection (Connected, Received, Closed) and carries out the actions it answers, in order. The
// machine opens no socket and touches no file.
//
// Rules the machine keeps, and the glue relies on:
// - Connected answers Send of the 45-byte status report built from the status the glue filled in (the
//   glue then sets the counts it sent to 0 in memory). Then the machine waits for the banner list.
//   Connected is taken once; bytes received before it are read as if it had come first.
// - A banner list is kept whole (List, ListPacket). No new-banner bit set: Disconnect. Otherwise the
//   banners whose bits are set are downloaded one after the other, in the order 1, 2, 3; for each:
//   StartFile (create or truncate Update/temp.gif), Send of its file request, AppendFile for every
//   chunk, and on the empty chunk that ends the file FinishBanner. After the last one: Disconnect.
// - FinishBanner means: temp.gif now holds the whole picture for `banner` (fileSize bytes). The glue
//   replaces that banner's picture only if temp.gif is complete and reads as a picture, then sets the
//   picture's date to `stamp` and stores `address` as the banner's click address. The machine goes on
//   with the next banner whatever the glue decided.
// - Data chunks are taken only while a file request is outstanding. A chunk at any other time, a second
//   banner list, a file larger than the size limit, or a protocol error of the receive buffer
//   (uBannerProtocol.h) answers Disconnect, and the picture being downloaded is not finished.
// - Packets of any other kind are ignored.
// - After Disconnect, or after Closed (the server closed or the socket failed), the machine is over:
//   every later input answers nothing. A close in the middle of a file finishes nothing, so that
//   picture is not replaced; a partial temp.gif stays behind and is truncated at the next download.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uBannerProtocol.h"

namespace banner {

// The largest picture taken by default: 1 MiB.
inline constexpr std::size_t DefaultFileLimit = 1024 * 1024;

struct BannerAction {
    enum Kind {
        Send,         // send `bytes` to the server
        StartFile,    // create the folder Update if needed and create or truncate Update/temp.gif
        AppendFile,   // append `bytes` to Update/temp.gif
        FinishBanner, // temp.gif is complete for `banner` (see above)
        Disconnect,   // close the connection; nothing more follows
    };
    Kind kind = Send;
    std::string bytes;        // Send, AppendFile
    int banner = 0;           // FinishBanner: 1 to 3
    std::uint32_t stamp = 0;  // FinishBanner: the entry's date stamp, the picture's new date
    std::string address;      // FinishBanner: the entry's click address
    std::size_t fileSize = 0; // FinishBanner: the bytes appended to temp.gif for this banner
};

using BannerActions = std::vector<BannerAction>;

class TBannerTransfer {
public:
    enum State {
        Idle,        // not yet connected
        WaitingList, // status report sent, waiting for the banner list
        Receiving,   // a file request is outstanding
        Done,        // disconnected after the last download, or with nothing to download
        Failed,      // disconnected for a protocol error, an unrequested chunk or an oversize file
        Interrupted, // closed from the other side (or the socket failed) before the machine was done
    };

    explicit TBannerTransfer(std::size_t fileLimit = DefaultFileLimit) : fileLimit_(fileLimit) {}

    BannerActions Connected(const BannerStatus& status);
    BannerActions Received(std::string_view bytes);
    void Closed();

    State CurrentState() const { return state_; }
    bool Over() const { return state_ == Done || state_ == Failed || state_ == Interrupted; }
    // The banner being downloaded (1 to 3), or 0.
    int CurrentBanner() const { return state_ == Receiving ? banner_ : 0; }
    // The bytes of the current picture so far.
    std::size_t FileBytes() const { return fileBytes_; }
    std::size_t FileLimit() const { return fileLimit_; }
    // The banner list received on this connection, and its 329 bytes as they came.
    const std::optional<BannerList>& List() const { return list_; }
    const std::string& ListPacket() const { return listPacket_; }
    const TBannerReceiveBuffer& Buffer() const { return buffer_; }

private:
    bool Handle(const BannerPacket& packet, BannerActions& actions);
    void HandleList(const BannerPacket& packet, BannerActions& actions);
    void HandleChunk(const BannerPacket& packet, BannerActions& actions);
    void Request(int banner, BannerActions& actions);
    int NextBanner(int after) const;
    void Fail(BannerActions& actions);

    std::size_t fileLimit_;
    State state_ = Idle;
    TBannerReceiveBuffer buffer_;
    std::optional<BannerList> list_;
    std::string listPacket_;
    int banner_ = 0;
    std::size_t fileBytes_ = 0;
};

} // namespace banner
