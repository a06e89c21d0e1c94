/*
 * Maps each application shortcut to its key sequence and builds the texts that show it. The texts
 * are derived from the sequences, so changing a key in the switch also changes the hints that name
 * it. Recent entries are numbered and have their own mapping beside the switch.
 */
#include "controls/Shortcuts.h"

#include <QtGlobal>

QKeySequence keySequence(Shortcut shortcut)
{
    switch (shortcut) {
    case Shortcut::newEntry:
        return QKeySequence(Qt::CTRL | Qt::Key_N);
    case Shortcut::undo:
        return QKeySequence(Qt::CTRL | Qt::Key_Z);
    case Shortcut::redo:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    case Shortcut::previous:
        return QKeySequence(Qt::CTRL | Qt::Key_BracketLeft);
    case Shortcut::next:
        return QKeySequence(Qt::CTRL | Qt::Key_BracketRight);
    case Shortcut::today:
        return QKeySequence(Qt::CTRL | Qt::Key_T);
    case Shortcut::openInBrowser:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
    case Shortcut::toggleTimeline:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I);
    case Shortcut::daySection:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1);
    case Shortcut::startTimer:
        // Key_Return is the main Return key; Qt reports the keypad's Enter as Key_Enter, which
        // this sequence does not match.
        return QKeySequence(Qt::CTRL | Qt::Key_Return);
    case Shortcut::stopTimer:
        return QKeySequence(Qt::CTRL | Qt::Key_S);
    case Shortcut::pickProject:
        return QKeySequence(Qt::CTRL | Qt::Key_P);
    case Shortcut::openMain:
        return QKeySequence(Qt::CTRL | Qt::Key_O);
    case Shortcut::settings:
        return QKeySequence(Qt::CTRL | Qt::Key_Comma);
    case Shortcut::quit:
        return QKeySequence(Qt::CTRL | Qt::Key_Q);
    case Shortcut::hotKey:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T);
    }
    // Reached only by a value outside the enumeration; the empty sequence matches no key.
    return {};
}

QString shortcutText(Shortcut shortcut)
{
    return keySequence(shortcut).toString(QKeySequence::NativeText);
}

QString withShortcut(const QString &text, Shortcut shortcut)
{
    return text + QStringLiteral(" (") + shortcutText(shortcut) + u')';
}

QKeySequence recentKeySequence(int number)
{
    if (number < 1 || number > 9)
        return QKeySequence();
    // Qt's digit key codes are consecutive, so 3 gives Key_0 + 3, which is Key_3. The range check
    // keeps 0 and 10 from producing some other key.
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number));
}

QString recentShortcutText(int number)
{
    // A number outside 1 to 9 has an empty sequence and so yields an empty text.
    return recentKeySequence(number).toString(QKeySequence::NativeText);
}

QString recentsRangeText()
{
    return recentShortcutText(1) + QStringLiteral("\u2013") + QString::number(9);
}
