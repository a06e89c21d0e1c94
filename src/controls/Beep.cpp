/*
 * Routes each beep through one replaceable function held in a function-local static, which is
 * built on first use and starts empty.
 */
#include "controls/Beep.h"

#include <QApplication>

namespace {

std::function<void()> &handler()
{
    static std::function<void()> current;
    return current;
}

} // namespace

void beep()
{
    if (handler())
        handler()();
    else
        QApplication::beep();
}

std::function<void()> setBeepHandler(std::function<void()> replacement)
{
    return std::exchange(handler(), std::move(replacement));
}
