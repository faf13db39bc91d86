/*
 * Checks placeWindow, which picks a window's client rectangle from an optional remembered place, a
 * starting size, the available area and the frame margins around the client. Each case must match
 * its expected rectangle exactly, and its outer rectangle, frame included, must lie wholly inside
 * the available area.
 */
#include "app/WindowPlace.hpp"

#include <gtest/gtest.h>

#include <optional>

using namespace tessivor::app;

namespace {

struct PlaceCase {
    const char* name;
    // With no remembered place the starting size is centred; with one, the remembered rectangle is
    // kept and only moved or shrunk to fit.
    std::optional<WindowPlace> remembered;
    int startWidth;
    int startHeight;
    WindowPlace available;
    FrameMargins frame;
    WindowPlace expected;
};

} // namespace

TEST(WindowPlace, OnTheAvailableAreaFrameIncluded) {
    const WindowPlace screen1024{0, 0, 1024, 768};
    // 1280 x 1024 at a scale factor of 1.5, with a panel on the left.
    const WindowPlace scaled{40, 0, 813, 682};
    const FrameMargins titleBar{2, 30, 2, 2};
    // Traced for "scaled, with a panel": width 1100 exceeds 813 minus 4 of side frame, so it
    // becomes 809 at left 40+2; the outer height 337+32 leaves 313 spare, halved and rounded down
    // to 156, plus the 30 title bar gives top 186.
    const PlaceCase cases[] = {
        {"a starting size that fits is centred", std::nullopt, 460, 700, screen1024, {}, {282, 34, 460, 700}},
        {"the frame counts", std::nullopt, 460, 700, screen1024, titleBar, {282, 48, 460, 700}},
        {"wider than the screen", std::nullopt, 1305, 480, screen1024, titleBar, {2, 158, 1020, 480}},
        {"scaled, with a panel", std::nullopt, 1100, 337, scaled, titleBar, {42, 186, 809, 337}},
        {"remembered, inside", WindowPlace{100, 50, 700, 500}, 1100, 337, screen1024, titleBar, {100, 50, 700, 500}},
        {"remembered, off to the right and below",
         WindowPlace{900, 700, 700, 500},
         1100,
         337,
         screen1024,
         titleBar,
         {322, 266, 700, 500}},
        {"remembered above the screen: the title bar comes back",
         WindowPlace{-300, -10, 500, 300},
         1100,
         337,
         screen1024,
         titleBar,
         {2, 30, 500, 300}},
        {"remembered on a larger screen",
         WindowPlace{0, 0, 1800, 1000},
         1100,
         337,
         scaled,
         titleBar,
         {42, 30, 809, 650}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowPlace p = placeWindow(c.remembered, c.startWidth, c.startHeight, c.available, c.frame);
        EXPECT_EQ(p, c.expected) << p.left << "," << p.top << " " << p.width << "x" << p.height;
        // Always wholly on the available area.
        EXPECT_GE(p.left - c.frame.left, c.available.left);
        EXPECT_GE(p.top - c.frame.top, c.available.top);
        EXPECT_LE(p.left + p.width + c.frame.right, c.available.left + c.available.width);
        EXPECT_LE(p.top + p.height + c.frame.bottom, c.available.top + c.available.height);
    }
}
