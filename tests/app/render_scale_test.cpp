// The resolution scale's view size: held to half the window at the least, never below a pixel,
// and a setting out of range (or not a number) draws at the window's size.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/render/render_scale.h"

using pw::gl::PixelSize;
using pw::gl::scaledViewSize;

TEST(RenderScale, ViewSizeForTheWindowAndScale) {
    struct Case {
        PixelSize window;
        float scale;
        PixelSize want;
    } cases[] = {
        {{1280, 720}, 1.0f, {1280, 720}},
        {{1280, 720}, 0.5f, {640, 360}},
        {{1920, 1080}, 0.75f, {1440, 810}},
        {{1280, 720}, 0.25f, {1280, 720}},  // below the range: the window's size, not a blur
        {{1280, 720}, 2.0f, {1280, 720}},
        {{1280, 720}, std::numeric_limits<float>::quiet_NaN(), {1280, 720}},
        {{1, 1}, 0.5f, {1, 1}},  // a minimised window still gets a pixel
        {{0, 0}, 0.5f, {1, 1}},
    };
    for (const Case& c : cases) {
        const PixelSize got = scaledViewSize(c.window, c.scale);
        EXPECT_EQ(got.width, c.want.width) << c.window.width << "x" << c.window.height << " at " << c.scale;
        EXPECT_EQ(got.height, c.want.height) << c.window.width << "x" << c.window.height << " at " << c.scale;
    }
}
