#pragma once

// A key held down, as the window system reports it: the press, then presses
// marked as auto-repeats, then the release. Each goes to the widget that has
// the keyboard at that moment (the first press may have moved it), else to
// `target`; the window's shortcuts see them first, as they see real keys.

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace heldKey {

inline void send(QWidget *target, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers, bool repeat)
{
    QWidget *receiver = QApplication::focusWidget() ? QApplication::focusWidget() : target;
    QKeyEvent event(type, key, modifiers, QString(), repeat);
    QApplication::sendEvent(receiver, &event);
}

inline void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    send(target, QEvent::KeyPress, key, modifiers, false);
}

// The repeats of a key already pressed, and its release.
inline void repeatAndRelease(
    QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int repeats = 4)
{
    // The repeats come some 30 ms apart: what the last one set off has been handled.
    for (int i = 0; i < repeats; ++i) {
        QCoreApplication::processEvents();
        send(target, QEvent::KeyPress, key, modifiers, true);
    }
    QCoreApplication::processEvents();
    send(target, QEvent::KeyRelease, key, modifiers, false);
}

} // namespace heldKey
