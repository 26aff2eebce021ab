/*
 * Probes the running session for the services the tests need. missingDesktopService() walks the
 * caller's list in order and asks running() about each, which picks one probe: an X connection, a
 * root window property, a D-Bus name or pactl's device lists. No result is kept, so each call sees
 * the state of that moment. A probe that cannot get its answer counts the service as missing.
 */
#include "support/DesktopSession.h"
#include "support/DesktopX11.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>

using namespace Qt::Literals::StringLiterals;

namespace talmora::test {

namespace {

bool accessibilityBusRunning()
{
    // Asking the bus for the name's owner does not start the launcher by activation.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(u"org.a11y.Bus"_s).value();
}

QString pactlList(const QString &what)
{
    QProcess pactl;
    pactl.start(u"pactl"_s, {u"list"_s, u"short"_s, what});
    // A pactl that cannot start, hangs for five seconds or fails gives an empty list, in which
    // listsDevice() finds nothing.
    if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit ||
        pactl.exitCode() != 0)
        return {};
    return QString::fromUtf8(pactl.readAllStandardOutput());
}

bool listsDevice(const QString &list, const QString &name)
{
    // The name stands between tabs, so the whole field has to match: "mic" is not found in
    // "micfeed.monitor".
    return list.contains(u'\t' + name + u'\t');
}

// The session's layout: speakers, the microphone feed and the virtual microphone on it.
bool audioServerRunning()
{
    const QString sinks = pactlList(u"sinks"_s);
    return listsDevice(sinks, u"spk"_s) && listsDevice(sinks, u"micfeed"_s) &&
           listsDevice(pactlList(u"sources"_s), u"mic"_s);
}

bool running(DesktopService service)
{
    switch (service) {
    case DesktopService::XServer:
        return x11ServerReachable();
    case DesktopService::WindowManager:
        return x11WindowManagerRunning();
    case DesktopService::AccessibilityBus:
        return accessibilityBusRunning();
    case DesktopService::AudioServer:
        return audioServerRunning();
    }
    return false;
}

} // namespace

QString desktopServiceName(DesktopService service)
{
    switch (service) {
    case DesktopService::XServer:
        return u"X server"_s;
    case DesktopService::WindowManager:
        return u"window manager"_s;
    case DesktopService::AccessibilityBus:
        return u"accessibility bus"_s;
    case DesktopService::AudioServer:
        return u"PulseAudio server with the virtual microphone"_s;
    }
    return {};
}

std::optional<DesktopService> missingDesktopService(std::initializer_list<DesktopService> services)
{
    for (const DesktopService service : services) {
        // Stops at the first gap, so services after it are not probed.
        if (!running(service))
            return service;
    }
    return std::nullopt;
}

} // namespace talmora::test
