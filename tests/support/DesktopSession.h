#pragma once

// What the tests of the Linux seams need from the desktop session that scripts/test starts
// (scripts/session-tests): an X server with a window manager, the accessibility bus and a
// PulseAudio server with speakers and a virtual microphone. Add such tests with
// talmora_add_desktop_test() (tests/CMakeLists.txt): its main runs a QApplication on the X
// server, and its tests share the CTest RESOURCE_LOCK "desktop".
//
//   TALMORA_REQUIRE_DESKTOP(DesktopService::XServer, DesktopService::AudioServer);
//       First line of a test body or SetUp(): run by hand outside the session, the test
//       skips naming the missing service; under scripts/test it fails instead.
//
// Audio (DesktopAudio.h): speakToWav() makes a WAV of an espeak-ng sentence at a given rate,
// playWav() plays one into the virtual microphone or to the speakers and returns once it was
// played, readWavSamples() gives its samples, AudioRecording records the microphone or the
// speakers' monitor.
// Windows (TargetWindow.h, DesktopX11.h): TargetWindow::start() opens a GTK or Qt window with
// a text field and returns once the field has the keyboard focus, and waitForText() waits for
// what the field shows (it reports its text on a pipe); activeWindow() reads
// _NET_ACTIVE_WINDOW, clipboardOwner() the CLIPBOARD selection's owner.
// screenImage() gives what the screen shows, to save as a PNG and look at.
// Every wait is on a condition with a time-out, never a fixed sleep, and keeps the Qt event
// loop running.

#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

namespace talmora::test {

enum class DesktopService
{
    XServer,
    WindowManager,
    AccessibilityBus,
    AudioServer,
};

QString desktopServiceName(DesktopService service);

// True under scripts/test, where every service must be there. Inline, so that the plain test
// programs, which do not link the desktop support, ask it too.
inline bool desktopSessionComplete()
{
    return !qEnvironmentVariableIsEmpty("TALMORA_DESKTOP_SESSION");
}

// The first of the services that is not there, or nothing when all are.
std::optional<DesktopService> missingDesktopService(std::initializer_list<DesktopService> services);

} // namespace talmora::test

#define TALMORA_REQUIRE_DESKTOP(...)                                                               \
    do {                                                                                           \
        using ::talmora::test::DesktopService;                                                     \
        if (const auto missing = ::talmora::test::missingDesktopService({__VA_ARGS__})) {          \
            const QString name = ::talmora::test::desktopServiceName(*missing);                    \
            if (::talmora::test::desktopSessionComplete())                                         \
                FAIL() << "the desktop session has no " << name.toStdString();                     \
            GTEST_SKIP() << "no " << name.toStdString()                                            \
                         << " (run the tests through scripts/test)";                               \
        }                                                                                          \
    } while (false)
