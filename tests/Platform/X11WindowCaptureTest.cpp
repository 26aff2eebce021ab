#include "linux/X11WindowCapture.h"

#include "support/DesktopSession.h"
#include "support/DesktopX11.h"
#include "support/TargetWindow.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace talmora;
using namespace talmora::test;

namespace {

template <typename Result>
std::optional<Result> await(std::function<void(std::function<void(Result)>)> request)
{
    // Shared, so that an answer coming after the wait gave up lands in a live place.
    const auto answer = std::make_shared<std::optional<Result>>();
    request([answer](Result result) { *answer = std::move(result); });
    // The answer never comes within the call.
    EXPECT_FALSE(answer->has_value());
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->has_value(); }, 10000))
        << "no answer within 10 seconds";
    return *answer;
}

class X11WindowCaptureDesktop : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::WindowManager);
    }

    // Starts another application's window and finds it among the shareable windows.
    void listTarget()
    {
        auto target = TargetWindow::start(TargetWindow::Toolkit::Gtk, u"Chat with Ada"_s, u"hi"_s);
        ASSERT_TRUE(target) << target.error().toStdString();
        m_target = std::move(*target);
        QTest::qWait(300);
        const auto listing = await<WindowCapture::Listing>(
            [&](auto done) { m_capture.shareableWindows(std::move(done)); });
        ASSERT_TRUE(listing && listing->has_value());
        const QList<ShareableWindow> &windows = listing->value();
        const auto found = std::find_if(windows.begin(), windows.end(), [&](const auto &window) {
            return window.windowID == m_target->windowId();
        });
        ASSERT_NE(found, windows.end()) << windows.size() << " windows listed";
        m_window = *found;
    }

    X11WindowCapture m_capture;
    std::unique_ptr<TargetWindow> m_target;
    ShareableWindow m_window;
};

// Another application's window is listed with its title, process and class, where it is on
// the screen; its capture, while nothing covers it, is what the screen shows there.
TEST_F(X11WindowCaptureDesktop, ListsAnotherApplicationsWindowAndCapturesWhatTheScreenShows)
{
    ASSERT_NO_FATAL_FAILURE(listTarget());
    EXPECT_EQ(m_window.title, u"Chat with Ada"_s);
    EXPECT_EQ(m_window.processID, m_target->processId());
    ASSERT_TRUE(m_window.applicationName);
    EXPECT_FALSE(m_window.applicationName->isEmpty());
    EXPECT_GT(m_window.frame.width(), 100);
    EXPECT_GT(m_window.frame.height(), 10);

    const auto picture = await<WindowCapture::Capture>([&](auto done) {
        m_capture.captureWindow(m_window.windowID, m_window.frame.size(), std::move(done));
    });
    ASSERT_TRUE(picture && picture->has_value());
    const QImage image = picture->value().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), m_window.frame.size());
    const QImage screen = screenImage().copy(m_window.frame).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(image, screen) << "the capture differs from the screen in the window's place";
}

// Whether the covered application is stopped when the capture is asked for, and resumed a
// moment later: it draws what the cover hid only then.
struct CoveredWindowCase
{
    const char *name;
    // How long the application stays stopped once the capture is asked for; none: it draws at
    // once.
    std::optional<int> drawsAfterMs;
};

class X11WindowCaptureCovered : public X11WindowCaptureDesktop,
                                public ::testing::WithParamInterface<CoveredWindowCase>
{
};

// A window of another colour over the captured one (a private chat, a password manager) is
// never in the picture: the capture is the window's own contents, also the parts the cover
// hid, which the window draws only once it is captured.
TEST_P(X11WindowCaptureCovered, NoPixelOfTheCoverIsCaptured)
{
    ASSERT_NO_FATAL_FAILURE(listTarget());
    const QRect frame = m_window.frame;
    const QImage uncovered = screenImage().copy(frame).convertToFormat(QImage::Format_RGB32);

    const QRgb coverColour = qRgb(255, 0, 255);
    QWidget cover(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    QPalette palette = cover.palette();
    palette.setColor(QPalette::Window, QColor(coverColour));
    cover.setPalette(palette);
    cover.setGeometry(frame.adjusted(-20, -20, 20, 20));
    cover.show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screenImage().pixel(frame.center()) == coverColour; }, 5000))
        << "the cover never showed on the screen";

    const auto pid = pid_t(m_target->processId());
    if (GetParam().drawsAfterMs) {
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        QTimer::singleShot(*GetParam().drawsAfterMs, [pid] { ::kill(pid, SIGCONT); });
    }
    const auto picture = await<WindowCapture::Capture>([&](auto done) {
        m_capture.captureWindow(m_window.windowID, frame.size(), std::move(done));
    });
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(picture && picture->has_value());
    const QImage image = picture->value().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), frame.size());
    qsizetype covers = 0, same = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            covers += image.pixel(x, y) == coverColour;
            same += image.pixel(x, y) == uncovered.pixel(x, y);
        }
    EXPECT_EQ(covers, 0) << "pixels of the covering window were captured";
    // The window's own picture, not an empty one: all but its blinking caret as it was shown.
    EXPECT_GT(same, image.width() * image.height() * 95 / 100);
}

INSTANTIATE_TEST_SUITE_P(X11WindowCaptureDesktop, X11WindowCaptureCovered,
                         ::testing::Values(CoveredWindowCase{"drawsAtOnce", std::nullopt},
                                           CoveredWindowCase{"drawsLate", 50},
                                           CoveredWindowCase{"drawsMuchLater", 700}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(X11WindowCaptureDesktop, AWindowThatIsGoneCannotBeCaptured)
{
    const auto picture = await<WindowCapture::Capture>(
        [&](auto done) { m_capture.captureWindow(0x7ffffff0, QSize(200, 200), std::move(done)); });
    ASSERT_TRUE(picture);
    EXPECT_EQ(*picture, std::unexpected(WindowCapture::Failure::failed));
}

} // namespace
