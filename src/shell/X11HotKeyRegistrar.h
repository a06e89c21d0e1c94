#pragma once

// Ctrl+Alt+T taken with passive grabs on the root window of every screen of
// the application's own X connection. X compares the modifier state exactly,
// so the key is grabbed four times: alone and with Caps Lock, Num Lock or
// both. The presses arrive through a native event filter.

#include "shell/GlobalHotKey.h"
#include "shell/KeyRepeat.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

class X11HotKeyRegistrar : public HotKeyRegistrar, private QAbstractNativeEventFilter {
public:
    // The application runs on an X11 display (not offscreen, not Wayland).
    static bool isAvailable();

    X11HotKeyRegistrar();
    ~X11HotKeyRegistrar() override;

    Outcome grab(std::function<void()> pressed) override;
    void release() override;

    // The modifier combinations grabbed: Ctrl+Alt with each lock variant.
    static std::vector<uint16_t> modifierVariants();

private:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void ungrab(const std::vector<std::pair<uint32_t, uint16_t>> &grabs);

    xcb_connection_t *m_connection = nullptr;
    uint8_t m_keycode = 0;
    std::vector<std::pair<uint32_t, uint16_t>> m_grabs; // root window, modifiers
    std::function<void()> m_pressed;
    KeyRepeatFilter m_repeats;
    bool m_filtering = false;
};
