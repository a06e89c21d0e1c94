#pragma once

// The one table of the application's keyboard shortcuts and of the texts
// that name them. A text reads as this desktop writes the keys
// (QKeySequence::NativeText: "Ctrl+N", "Ctrl+Alt+T"), so every hint, tooltip
// and menu shows the same spelling.

#include <QKeySequence>
#include <QString>

enum class Shortcut {
    newEntry, // Ctrl+N: add an entry
    undo, // Ctrl+Z
    redo, // Ctrl+Shift+Z
    previous, // Ctrl+[: the previous day or week
    next, // Ctrl+]: the next day or week
    today, // Ctrl+T
    openInBrowser, // Ctrl+Shift+O
    toggleTimeline, // Ctrl+Alt+I: show or hide the day timeline
    daySection, // Ctrl+Alt+1
    startTimer, // Ctrl+Return
    stopTimer, // Ctrl+S
    pickProject, // Ctrl+P
    openMain, // Ctrl+O: open the main window from the panel
    settings, // Ctrl+,
    quit, // Ctrl+Q
    hotKey, // Ctrl+Alt+T: the global key of the timer panel
};

QKeySequence keySequence(Shortcut shortcut);
// "Ctrl+N".
QString shortcutText(Shortcut shortcut);
// `text` followed by the shortcut in parentheses: "Add an entry (Ctrl+N)".
QString withShortcut(const QString &text, Shortcut shortcut);

// The panel's recent entries take Ctrl+1 ... Ctrl+9; any other number has none.
QKeySequence recentKeySequence(int number);
// "Ctrl+3".
QString recentShortcutText(int number);
// "Ctrl+1–9".
QString recentsRangeText();
