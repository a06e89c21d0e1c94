#include "shell/X11HotKeyRegistrar.h"

#include <QCoreApplication>
#include <QGuiApplication>

// X11's headers define macros (None, Bool, KeyPress...) that clash with Qt's: last.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace {

constexpr uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
// Caps Lock and Num Lock (Mod2 on every common keymap).
constexpr uint16_t lockMasks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
// Modifiers that make another combination: Shift, Ctrl, Alt, Super.
constexpr uint16_t significant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
constexpr uint8_t badAccess = 10;

QNativeInterface::QX11Application *x11()
{
    auto *app = qGuiApp;
    return app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

} // namespace

bool X11HotKeyRegistrar::isAvailable()
{
    // Under offscreen the interface exists but has no display.
    const auto *native = x11();
    return native && native->connection() && native->display();
}

X11HotKeyRegistrar::X11HotKeyRegistrar()
{
    if (auto *native = x11(); native && native->display()) {
        m_connection = native->connection();
        m_keycode = uint8_t(XKeysymToKeycode(native->display(), XK_t));
    }
}

X11HotKeyRegistrar::~X11HotKeyRegistrar()
{
    release();
}

std::vector<uint16_t> X11HotKeyRegistrar::modifierVariants()
{
    return {ctrlAlt, ctrlAlt | XCB_MOD_MASK_LOCK, ctrlAlt | XCB_MOD_MASK_2, ctrlAlt | lockMasks};
}

HotKeyRegistrar::Outcome X11HotKeyRegistrar::grab(std::function<void()> pressed)
{
    if (!m_grabs.empty())
        return Outcome::Registered;
    if (!m_connection || m_keycode == 0 || xcb_connection_has_error(m_connection))
        return Outcome::Unsupported;

    // Send every grab first, then collect the answers: one round trip each
    // would be slow on a remote display.
    struct Sent {
        uint32_t root;
        uint16_t modifiers;
        xcb_void_cookie_t cookie;
    };
    std::vector<Sent> sent;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); it.rem; xcb_screen_next(&it)) {
        for (const uint16_t modifiers : modifierVariants()) {
            sent.push_back({it.data->root, modifiers,
                xcb_grab_key_checked(
                    m_connection, 1, it.data->root, modifiers, m_keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)});
        }
    }
    std::vector<std::pair<uint32_t, uint16_t>> granted;
    bool taken = false;
    bool failed = false;
    for (const Sent &s : sent) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, s.cookie)) {
            (error->error_code == badAccess ? taken : failed) = true;
            free(error);
        } else {
            granted.emplace_back(s.root, s.modifiers);
        }
    }
    if (taken || failed || granted.empty()) {
        // Half a key would work with Caps Lock off and not with it on: give
        // back what was granted.
        ungrab(granted);
        return taken ? Outcome::Taken : Outcome::Unsupported;
    }

    m_grabs = std::move(granted);
    m_pressed = std::move(pressed);
    m_repeats = KeyRepeatFilter();
    if (!m_filtering) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
    return Outcome::Registered;
}

void X11HotKeyRegistrar::release()
{
    if (m_filtering) {
        if (auto *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        m_filtering = false;
    }
    ungrab(m_grabs);
    m_grabs.clear();
    m_pressed = nullptr;
}

void X11HotKeyRegistrar::ungrab(const std::vector<std::pair<uint32_t, uint16_t>> &grabs)
{
    if (grabs.empty() || !m_connection || xcb_connection_has_error(m_connection))
        return;
    for (const auto &[root, modifiers] : grabs)
        xcb_ungrab_key(m_connection, m_keycode, root, modifiers);
    // A round trip: once it returns the server has let go, and another
    // program may take the key at once.
    free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool X11HotKeyRegistrar::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event);
    if (key->detail != m_keycode)
        return false;
    // The grabs report to our own window when one of ours has the focus
    // (the panel, once the key opened it): the screen tells them apart, not
    // the window they are reported to.
    bool ours = false;
    for (const auto &grab : m_grabs)
        ours = ours || grab.first == key->root;
    if (!ours)
        return false;

    if (type == XCB_KEY_RELEASE) {
        // The modifiers may already be up when T comes up: a release that
        // ends our press is ours anyway. Every other release of T (typed
        // into one of our fields) goes on to Qt, or the field would see the
        // key go down and never come up.
        return m_repeats.release(key->time);
    }
    if ((key->state & significant) != ctrlAlt)
        return false;
    if (m_repeats.press(key->time) && m_pressed)
        m_pressed();
    return true;
}
