/*
 * Reads the time since the last input, either from the X screen-saver extension or by asking the
 * desktop over the session bus. systemIdleSource() picks the reader by session type. A query that
 * fails gives an empty result rather than zero, which would pass for fresh input.
 */
#include "shell/IdleSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QGuiApplication>

// X11's headers define macros (None, Bool, Status...) that clash with Qt's: last.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace {

// The connection belongs to Qt and must not be closed here. Null without a QGuiApplication or when
// it does not run on X11.
Display *appDisplay()
{
    auto *app = qGuiApp;
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

bool isWaylandSession()
{
    return qEnvironmentVariableIsSet("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QStringLiteral("wayland");
}

// An idle monitor that does not answer soon is asked again at the next poll.
constexpr int dbusTimeoutMs = 500;

// T has to match the D-Bus type of the reply, or QDBusReply is invalid and the answer is lost.
template <class T>
std::optional<double> askMilliseconds(
    const QString &service, const QString &path, const QString &interface, const QString &method)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    // Blocks the calling thread for up to the timeout; idleSeconds() may do so twice in a row.
    const QDBusReply<T> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, dbusTimeoutMs);
    if (!reply.isValid())
        return std::nullopt;
    return double(reply.value()) / 1000.0;
}

} // namespace

bool XssIdleSource::isAvailable()
{
    Display *display = appDisplay();
    int event = 0;
    int error = 0;
    return display && XScreenSaverQueryExtension(display, &event, &error);
}

std::optional<double> XssIdleSource::idleSeconds()
{
    Display *display = appDisplay();
    if (!display)
        return std::nullopt;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<double> seconds;
    // On failure `seconds` stays empty, and the info block is still freed below.
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

std::optional<double> DBusIdleSource::idleSeconds()
{
    // Tests whether there was an answer, not its value: 0.0 seconds is returned too.
    if (auto mutter = askMilliseconds<qulonglong>(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
            QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), QStringLiteral("org.gnome.Mutter.IdleMonitor"),
            QStringLiteral("GetIdletime")))
        return mutter;
    return askMilliseconds<uint>(QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("GetSessionIdleTime"));
}

std::unique_ptr<IdleSource> systemIdleSource()
{
    // Asked first, because a program running through XWayland also has an X display and could pass
    // the next test.
    if (isWaylandSession())
        return std::make_unique<DBusIdleSource>();
    if (XssIdleSource::isAvailable())
        return std::make_unique<XssIdleSource>();
    return nullptr;
}
