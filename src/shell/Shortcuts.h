#pragma once

// The shell's keyboard shortcuts, and the texts that name them in help texts
// and settings ("Ctrl+Alt+T", "Ctrl+["): one table, so a key and the text
// that names it can never disagree.

#include <QKeySequence>
#include <QString>

enum class Shortcut {
    HotKey, // opens and closes the timer panel from anywhere
    Previous, // a day or a week back
    Next, // a day or a week on
    Today,
    OpenInBrowser,
    ToggleTimeline,
    DaySection,
    OpenWindow, // the panel's footer
    Settings,
    Quit,
};

QKeySequence keySequence(Shortcut shortcut);
// As the desktop writes it: "Ctrl+Alt+T".
QString shortcutText(Shortcut shortcut);
