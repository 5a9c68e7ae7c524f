// Edge snapping of a 232 x 286 window in the work area (0, 0)-(1000, 700).
#include "uEdgeSnap.h"

#include <gtest/gtest.h>

namespace {

constexpr int W = 232, H = 286;
const SnapRect Area{0, 0, 1000, 700};

SnapRect At(int left, int top) {
    return {left, top, left + W, top + H};
}

// Moves with the cursor exactly where it holds the window (grab offset 50, 10).
SnapRect Held(int left, int top) {
    return SnapMovingWindow(At(left, top), Area, W, H, {left + 50, top + 10}, {50, 10});
}

TEST(EdgeSnap, WithinFifteenPixelsOfAWorkAreaEdgeTheWindowJumpsToIt) {
    struct Case {
        int left, top;
        SnapRect expected;
    } cases[] = {
        {14, 300, At(0, 300)},         // left edge
        {15, 300, At(15, 300)},        // not within
        {-14, 300, At(0, 300)},        // beyond the left edge
        {-15, 300, At(-15, 300)},
        {400, 14, At(400, 0)},         // top edge
        {400, 15, At(400, 15)},
        {1000 - W - 14, 300, At(1000 - W, 300)}, // right edge
        {1000 - W - 15, 300, At(1000 - W - 15, 300)},
        {1000 - W + 14, 300, At(1000 - W, 300)},
        {400, 700 - H - 14, At(400, 700 - H)},   // bottom edge
        {400, 700 - H + 15, At(400, 700 - H + 15)},
        {5, 5, At(0, 0)},              // a corner takes both
        {500, 300, At(500, 300)},      // the middle stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(Held(c.left, c.top), c.expected) << c.left << ", " << c.top;
}

TEST(EdgeSnap, ASnappedWindowStaysUntilTheCursorIsMoreThanThirtyPixelsAway) {
    // Snapped to the left edge while the cursor held it 10 pixels in; the window manager proposes the
    // position the cursor would give.
    const SnapPoint grab{50, 10};
    auto drag = [&](int cursorX) {
        return SnapMovingWindow(At(cursorX - grab.X, 300), Area, W, H, {cursorX, 310}, grab);
    };
    EXPECT_EQ(drag(50 + 14), At(0, 300));  // within 15: snapped, cursor 14 away from its hold
    // A proposal inside the snap zone keeps the window at the edge as long as the hold is near.
    EXPECT_EQ(SnapMovingWindow(At(10, 300), Area, W, H, {50 + 30, 310}, grab), At(0, 300));
    EXPECT_EQ(SnapMovingWindow(At(10, 300), Area, W, H, {50 + 31, 310}, grab), At(31, 300));
    EXPECT_EQ(SnapMovingWindow(At(10, 300), Area, W, H, {50 - 31, 310}, grab), At(-31, 300));
    // The same in the vertical direction at the top edge.
    EXPECT_EQ(SnapMovingWindow(At(400, 10), Area, W, H, {450, 10 + 30}, grab), At(400, 0));
    EXPECT_EQ(SnapMovingWindow(At(400, 10), Area, W, H, {450, 10 + 31}, grab), At(400, 31));
}

} // namespace
