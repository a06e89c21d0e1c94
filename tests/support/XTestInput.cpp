/*
 * Sends synthetic pointer and key events through the XTest extension, over the X connection Qt
 * already holds. Each sending function fetches that connection, queues its fake events and
 * flushes, so they leave at once without waiting for a reply. Only available() checks the
 * connection for null, so it has to have returned true before the others are called.
 */
#include "XTestInput.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Display *display()
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

void press(Display *d, KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(d, symbol);
    // A symbol that no key of the current layout yields has keycode 0 and is skipped silently.
    if (!code)
        return;
    // A symbol on the key's second level needs Shift ("@", "#").
    const bool shifted = XkbKeycodeToKeysym(d, code, 0, 0) != symbol;
    const KeyCode shift = XKeysymToKeycode(d, XK_Shift_L);
    // On a US layout "@" sits on the "2" key: level 0 gives "2", not "@", so Shift goes down
    // before the key and up after it.
    if (shifted)
        XTestFakeKeyEvent(d, shift, True, CurrentTime);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(d, shift, False, CurrentTime);
    XFlush(d);
}

} // namespace

bool xtest::available()
{
    int event, error, major, minor;
    Display *d = display();
    return d && XTestQueryExtension(d, &event, &error, &major, &minor);
}

void xtest::move(QPoint global)
{
    Display *d = display();
    XTestFakeMotionEvent(d, -1, global.x(), global.y(), CurrentTime);
    XFlush(d);
}

void xtest::click(QPoint global)
{
    Display *d = display();
    XTestFakeMotionEvent(d, -1, global.x(), global.y(), CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
}

void xtest::type(const QString &keys)
{
    Display *d = display();
    for (const QChar c : keys) {
        switch (c.unicode()) {
        case 0x1b:
            press(d, XK_Escape);
            break;
        case 0x1f:
            press(d, XK_Down);
            break;
        case '\n':
            press(d, XK_Return);
            break;
        case '\b':
            press(d, XK_BackSpace);
            break;
        default:
            // Printable ASCII: the key symbol is the character's code.
            press(d, KeySym(c.unicode()));
        }
    }
}

void xtest::pressHotKey()
{
    Display *d = display();
    const KeySym keys[] = {XK_Control_L, XK_Alt_L, XK_t};
    unsigned long delay = 10;
    for (const KeySym k : keys) {
        // Only the first press waits 10 ms; CurrentTime is 0, so the later ones follow without
        // delay.
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), True, delay);
        delay = CurrentTime;
    }
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, *k), False, CurrentTime);
    XFlush(d);
}
