#pragma once

// Seconds since the person last touched the keyboard or the pointer.

#include <memory>
#include <optional>

class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Absent when the source cannot tell right now.
    virtual std::optional<double> idleSeconds() = 0;
};

// The X screen-saver extension on the application's own display.
class XssIdleSource : public IdleSource {
public:
    // The application runs on an X11 display that has the extension.
    static bool isAvailable();
    std::optional<double> idleSeconds() override;
};

// The desktop's idle monitor over the session bus: GNOME's Mutter, else the
// freedesktop screen saver (KDE and others). Under Wayland X sees only the
// input of X programs, so these are the ones that know.
class DBusIdleSource : public IdleSource {
public:
    std::optional<double> idleSeconds() override;
};

// The source that fits the session: D-Bus under Wayland, the X extension
// under X11; none when neither is there (the idle question then never
// comes, while sleep is still noticed).
std::unique_ptr<IdleSource> systemIdleSource();
