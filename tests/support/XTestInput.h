#pragma once

// Real pointer and key events on the X display (XTest), for the tests that
// must go through the window system: popups, grabs, the hot key. Kept apart
// from the X headers, whose macros clash with Qt's names.

#include <QPoint>
#include <QString>

namespace xtest {

// False without an X display or without the XTest extension.
bool available();
// Moves the pointer to a global position.
void move(QPoint global);
// A left click at a global position.
void click(QPoint global);
// Printable ASCII, and Escape, Down, Return and Backspace written as
// "\x1b", "\x1f", "\n" and "\b".
void type(const QString &keys);
// Ctrl+Alt+T pressed and let go, a little after the last key event: X
// stamps events with its millisecond clock, and a press with the stamp of
// the last release reads as auto-repeat.
void pressHotKey();
inline void pressEscape()
{
    type(QStringLiteral("\x1b"));
}

} // namespace xtest
