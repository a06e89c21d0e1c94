#pragma once

// Real pointer and keyboard input for the tests that run under Xvfb: the
// events go through the X server (XTest), so Qt receives them as it would
// from a person, with its popup grabs, double-click timing and focus.
//
// Include it after every other header: the X headers define words such as
// None, Bool and KeyPress.

#include <QGuiApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace xinput {

inline Display *display()
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// Whether XTest can be used here (an X display with the extension).
inline bool available()
{
    int event = 0, error = 0, major = 0, minor = 0;
    Display *d = display();
    return d && XTestQueryExtension(d, &event, &error, &major, &minor);
}

// Shows a window at `geometry`, raised and active, as a person would have it.
inline bool present(QWidget *window, const QRect &geometry)
{
    window->setGeometry(geometry);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

inline void flush()
{
    XSync(display(), False);
    QCoreApplication::processEvents();
}

inline void moveTo(const QPoint &global)
{
    XTestFakeMotionEvent(display(), -1, global.x(), global.y(), CurrentTime);
    flush();
}

inline void button(bool down, unsigned int which = 1)
{
    XTestFakeButtonEvent(display(), which, down ? True : False, CurrentTime);
    flush();
}

inline void click(const QPoint &global, unsigned int which = 1)
{
    moveTo(global);
    button(true, which);
    button(false, which);
}

inline void doubleClick(const QPoint &global)
{
    moveTo(global);
    for (int i = 0; i < 2; ++i) {
        button(true);
        button(false);
    }
}

inline void key(KeySym keysym, bool down)
{
    XTestFakeKeyEvent(display(), XKeysymToKeycode(display(), keysym), down ? True : False, CurrentTime);
    flush();
}

inline void tap(KeySym keysym)
{
    key(keysym, true);
    key(keysym, false);
}

} // namespace xinput
