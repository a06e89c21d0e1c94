#pragma once

// Steps a view takes a moment later: taking focus once it shows, selecting
// a field's text after the click that focused it, scrolling after layout,
// opening an editor after a scroll. Each step belongs to a context object
// (usually the widget it works on) and never runs once that object is gone.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <utility>

// On the next turn of the event loop.
template <class Step> void defer(QObject *context, Step &&step)
{
    QTimer::singleShot(0, context, std::forward<Step>(step));
}

// After `delay`.
template <class Step> void defer(std::chrono::milliseconds delay, QObject *context, Step &&step)
{
    QTimer::singleShot(delay, context, std::forward<Step>(step));
}
