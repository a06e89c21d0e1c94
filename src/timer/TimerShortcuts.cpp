/*
 * Builds the timer's key sequences anew on each request and turns a sequence into display text.
 */
#include "timer/TimerShortcuts.h"

namespace TimerShortcuts {

QKeySequence start()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Return);
}

QKeySequence stop()
{
    return QKeySequence(Qt::CTRL | Qt::Key_S);
}

QKeySequence project()
{
    return QKeySequence(Qt::CTRL | Qt::Key_P);
}

QKeySequence recent(int number)
{
    if (number < 1 || number > 9)
        return QKeySequence();
    // The digit key codes are consecutive, so 3 gives Qt::Key_3.
    return QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number));
}

QString text(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText);
}

} // namespace TimerShortcuts
