/*
 * Works out where a dragged window lands. Each edge of the proposed rectangle that is near the
 * matching work-area edge jumps to it, keeping the window's size. Then, on each axis where the
 * cursor has moved far from the grab point, the window follows the cursor again.
 */
#include "uEdgeSnap.h"

namespace {

bool Near(int difference) {
    return -SnapDistance < difference && difference < SnapDistance;
}

bool FarFrom(int difference) {
    return difference > SnapRelease || difference < -SnapRelease;
}

} // namespace

SnapRect SnapMovingWindow(SnapRect r, const SnapRect& a, int width, int height, SnapPoint cursor, SnapPoint grab) {
    if (Near(r.Left - a.Left)) {
        r.Left = a.Left;
        r.Right = a.Left + width;
    }
    if (Near(r.Top - a.Top)) {
        r.Top = a.Top;
        r.Bottom = a.Top + height;
    }
    // Right and bottom are tested after left and top, so on a work area narrower than both snap
    // margins the right and bottom edges win.
    if (Near(a.Right - r.Right)) {
        r.Left = a.Right - width;
        r.Right = a.Right;
    }
    if (Near(a.Bottom - r.Bottom)) {
        r.Top = a.Bottom - height;
        r.Bottom = a.Bottom;
    }
    // Far enough from the point it was taken by, the window follows the cursor again.
    if (FarFrom(cursor.X - r.Left - grab.X)) {
        r.Left = cursor.X - grab.X;
        r.Right = r.Left + width;
    }
    if (FarFrom(cursor.Y - r.Top - grab.Y)) {
        r.Top = cursor.Y - grab.Y;
        r.Bottom = r.Top + height;
    }
    return r;
}
