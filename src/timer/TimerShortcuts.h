#pragma once

// The timer's keyboard shortcuts, and the one way their texts are written.
// Tooltips and row hints name a shortcut as the desktop writes it
// ("Ctrl+Return", "Ctrl+3"), never with glyphs of their own.

#include <QKeySequence>
#include <QString>

namespace TimerShortcuts {

// Starts a timer from the draft while none runs.
QKeySequence start();
// Stops the running timer.
QKeySequence stop();
// Opens the panel composer's project page.
QKeySequence project();
// Starts the recent group numbered 1 to 9 again; empty for any other number.
QKeySequence recent(int number);

// The desktop's own text for a shortcut ("Ctrl+S").
QString text(const QKeySequence &keys);

} // namespace TimerShortcuts
