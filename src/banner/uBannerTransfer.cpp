/*
 * Runs one contact's state machine. Each input method returns the actions the glue must carry out,
 * in order. Connected sends the status report. Received feeds bytes to the receive buffer, which
 * calls Handle once per complete packet. A list packet starts the first file request. Data chunks
 * are counted against the limit until an empty chunk finishes that banner, and NextBanner then
 * picks the next one. Fail and the Done paths both answer Disconnect, after which every input
 * answers nothing.
 */
#include "uBannerTransfer.h"

namespace banner {

namespace {

// Builds an action with only its kind and bytes set; FinishBanner's other fields keep their
// defaults until the caller sets them.
BannerAction Action(BannerAction::Kind kind, std::string bytes = {}) {
    BannerAction action;
    action.kind = kind;
    action.bytes = std::move(bytes);
    return action;
}

} // namespace

BannerActions TBannerTransfer::Connected(const BannerStatus& status) {
    BannerActions actions;
    // A second Connected, or one after the list already arrived, answers nothing.
    if (state_ != Idle)
        return actions;
    actions.push_back(Action(BannerAction::Send, BuildStatusReport(status)));
    state_ = WaitingList;
    return actions;
}

BannerActions TBannerTransfer::Received(std::string_view bytes) {
    BannerActions actions;
    if (Over())
        return actions;
    // Handle tells the buffer whether the machine is still running after each packet; a false
    // result from Append disconnects as failed.
    if (!buffer_.Append(bytes, [&](const BannerPacket& packet) { return Handle(packet, actions); }))
        Fail(actions);
    return actions;
}

void TBannerTransfer::Closed() {
    // A close after Done or Failed keeps that outcome.
    if (!Over())
        state_ = Interrupted;
}

bool TBannerTransfer::Handle(const BannerPacket& packet, BannerActions& actions) {
    switch (packet.kind) {
    case KindList:
        HandleList(packet, actions);
        break;
    case KindFile:
        HandleChunk(packet, actions);
        break;
    default:
        break;
    }
    return !Over();
}

void TBannerTransfer::HandleList(const BannerPacket& packet, BannerActions& actions) {
    // One list per connection: a second one would start requests while chunks of an earlier request may
    // still be on their way, and two pictures would run together in one file.
    if (state_ != Idle && state_ != WaitingList) {
        Fail(actions);
        return;
    }
    // A list that does not parse fails the contact.
    list_ = ParseBannerList(packet.bytes);
    if (!list_) {
        Fail(actions);
        return;
    }
    listPacket_ = std::string(packet.bytes);
    const int first = NextBanner(0);
    if (first == 0) {
        actions.push_back(Action(BannerAction::Disconnect));
        state_ = Done;
        return;
    }
    Request(first, actions);
}

void TBannerTransfer::HandleChunk(const BannerPacket& packet, BannerActions& actions) {
    if (state_ != Receiving) {
        Fail(actions);
        return;
    }
    if (!packet.body.empty()) {
        // The check is written as a subtraction so that it cannot overflow, since fileBytes_ never
        // exceeds fileLimit_. With a limit of 1048576 and 1048000 bytes already received, a
        // 600-byte chunk is larger than the 576 bytes left, so it fails.
        if (packet.body.size() > fileLimit_ - fileBytes_) {
            Fail(actions);
            return;
        }
        fileBytes_ += packet.body.size();
        actions.push_back(Action(BannerAction::AppendFile, std::string(packet.body)));
        return;
    }
    // An empty body ends the file. banner_ was set by Request, and list_ exists because Receiving
    // is reached only through HandleList.
    const BannerEntry& entry = list_->entries[banner_ - 1];
    BannerAction finish = Action(BannerAction::FinishBanner);
    finish.banner = banner_;
    finish.stamp = entry.stamp;
    finish.address = entry.address;
    finish.fileSize = fileBytes_;
    actions.push_back(std::move(finish));
    const int next = NextBanner(banner_);
    if (next == 0) {
        actions.push_back(Action(BannerAction::Disconnect));
        state_ = Done;
        return;
    }
    Request(next, actions);
}

void TBannerTransfer::Request(int banner, BannerActions& actions) {
    banner_ = banner;
    // The count starts again for each file, so the limit applies to each picture on its own.
    fileBytes_ = 0;
    actions.push_back(Action(BannerAction::StartFile));
    // StartFile comes before Send so that temp.gif is truncated before any chunk of this request
    // can arrive.
    actions.push_back(Action(BannerAction::Send, BuildFileRequest(list_->entries[banner - 1].stamp)));
    state_ = Receiving;
}

int TBannerTransfer::NextBanner(int after) const {
    // Scans the banners after `after`. With the bits of banners 1 and 3 set, NextBanner(0) gives
    // 1, NextBanner(1) gives 3 and NextBanner(3) gives 0.
    for (int banner = after + 1; banner <= BannerCount; ++banner)
        if (list_->bits & BannerBit(banner))
            return banner;
    return 0;
}

void TBannerTransfer::Fail(BannerActions& actions) {
    actions.push_back(Action(BannerAction::Disconnect));
    state_ = Failed;
}

} // namespace banner
