#pragma once
// Where a window opens: the size and position the user left it at (kept in
// Tessivor.xml), or its starting size, centred; in both cases moved and
// shrunk so that the whole window, frame included, lies on the screen's
// available area. A window larger than the screen scrolls its content
// instead of hiding its buttons.
#include <optional>

namespace tessivor::app {

// A rectangle in screen coordinates: for a window, its client area.
struct WindowPlace {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const WindowPlace&) const = default;
};

// What the window's frame (title bar, borders) adds on each side of the
// client area.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The client area a window opens with on a screen whose available area is
// `available`: the remembered place, or `startWidth` x `startHeight`
// centred, shrunk to fit and moved inside the available area. Never
// smaller than one pixel each way.
WindowPlace placeWindow(const std::optional<WindowPlace>& remembered, int startWidth, int startHeight,
                        const WindowPlace& available, const FrameMargins& frame);

// The largest client size that fits on the available area with the frame.
int fittingWidth(const WindowPlace& available, const FrameMargins& frame);
int fittingHeight(const WindowPlace& available, const FrameMargins& frame);

} // namespace tessivor::app
