#include "app/WindowPlace.hpp"

#include <algorithm>

namespace tessivor::app {

namespace {
// The position of a client area of `size` whose frame must lie within
// [first, first + span): `wanted`, moved in as far as needed; the frame's
// near edge wins when the window is larger than the span.
int clampedStart(int wanted, int size, int first, int span, int nearMargin, int farMargin) {
    const int lowest = first + nearMargin;
    const int highest = first + span - farMargin - size;
    return std::max(lowest, std::min(wanted, highest));
}
} // namespace

int fittingWidth(const WindowPlace& available, const FrameMargins& frame) {
    return std::max(1, available.width - frame.left - frame.right);
}

int fittingHeight(const WindowPlace& available, const FrameMargins& frame) {
    return std::max(1, available.height - frame.top - frame.bottom);
}

WindowPlace placeWindow(const std::optional<WindowPlace>& remembered, int startWidth, int startHeight,
                        const WindowPlace& available, const FrameMargins& frame) {
    WindowPlace place;
    place.width = std::clamp(remembered ? remembered->width : startWidth, 1, fittingWidth(available, frame));
    place.height = std::clamp(remembered ? remembered->height : startHeight, 1, fittingHeight(available, frame));
    int left = 0;
    int top = 0;
    if (remembered) {
        left = remembered->left;
        top = remembered->top;
    } else {
        const int outerWidth = place.width + frame.left + frame.right;
        const int outerHeight = place.height + frame.top + frame.bottom;
        left = available.left + (available.width - outerWidth) / 2 + frame.left;
        top = available.top + (available.height - outerHeight) / 2 + frame.top;
    }
    place.left = clampedStart(left, place.width, available.left, available.width, frame.left, frame.right);
    place.top = clampedStart(top, place.height, available.top, available.height, frame.top, frame.bottom);
    return place;
}

} // namespace tessivor::app
