// Edge snapping of the main window while it is dragged: within 15 pixels of an edge of the desktop's
// work area the window jumps to that edge, and it stays there until the cursor has moved more than 30
// pixels away from the point by which it holds the window.
#pragma once

struct SnapRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const SnapRect&, const SnapRect&) = default;
};

struct SnapPoint {
    int X = 0, Y = 0;
};

inline constexpr int SnapDistance = 15;
inline constexpr int SnapRelease = 30;

// Where a window of `width` x `height` goes when the move proposes `proposed`. `cursor` is the
// pointer's position; `grab` is where it took hold of the window, as offsets from the window's left
// and top edges when the drag began.
SnapRect SnapMovingWindow(SnapRect proposed, const SnapRect& workArea, int width, int height, SnapPoint cursor,
                          SnapPoint grab);
