#include "linux/X11WindowCapture.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace talmora;

namespace {

// Without Qt on the X server (a Wayland session, or no windows at all) nothing can be listed
// or captured, and both answers say so, later, never within the call.
TEST(X11WindowCapture, WithoutTheXcbPlatformCaptureIsUnavailable)
{
    X11WindowCapture capture;
    std::optional<WindowCapture::Listing> listing;
    std::optional<WindowCapture::Capture> picture;
    capture.shareableWindows([&](WindowCapture::Listing answer) { listing = answer; });
    capture.captureWindow(1, QSize(200, 200),
                          [&](WindowCapture::Capture answer) { picture = answer; });
    EXPECT_FALSE(listing || picture);
    ASSERT_TRUE(QTest::qWaitFor([&] { return listing && picture; }, 5000));
    EXPECT_EQ(*listing, std::unexpected(WindowCapture::Failure::unavailable));
    EXPECT_EQ(*picture, std::unexpected(WindowCapture::Failure::unavailable));
}

} // namespace
