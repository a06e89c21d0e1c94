/*
 * Maps each shell action to its key combination in one switch and derives the displayed text from
 * that same sequence, so changing a key here changes its text too.
 */
#include "shell/Shortcuts.h"

QKeySequence keySequence(Shortcut shortcut)
{
    switch (shortcut) {
    case Shortcut::HotKey:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T);
    case Shortcut::Previous:
        return QKeySequence(Qt::CTRL | Qt::Key_BracketLeft);
    case Shortcut::Next:
        return QKeySequence(Qt::CTRL | Qt::Key_BracketRight);
    case Shortcut::Today:
        return QKeySequence(Qt::CTRL | Qt::Key_T);
    case Shortcut::OpenInBrowser:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
    case Shortcut::ToggleTimeline:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I);
    case Shortcut::DaySection:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1);
    case Shortcut::OpenWindow:
        return QKeySequence(Qt::CTRL | Qt::Key_O);
    case Shortcut::Settings:
        return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case Shortcut::Quit:
        return QKeySequence(Qt::CTRL | Qt::Key_Q);
    }
    // Reached only by a value outside the enumerators. As the switch has no default, a compiler
    // can warn about a shortcut added without a key.
    return {};
}

QString shortcutText(Shortcut shortcut)
{
    return keySequence(shortcut).toString(QKeySequence::NativeText);
}
