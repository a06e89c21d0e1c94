#pragma once

// What the widget tests of the timer views share: a window made active (so
// its shortcuts are live), the model's clock moved on, and the pointer
// resting on a widget.

#include "model/EditFixture.h"

#include <QEnterEvent>
#include <QWidget>

namespace timerTest {

inline bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// The clock moves on by `seconds` and the model has ticked.
inline bool tick(EditSession &s, int seconds)
{
    const qint64 target = s.model->now() + seconds;
    s.h.clock->fixedNow = double(target) + 0.25;
    return QTest::qWaitFor([&] { return s.model->now() == target; });
}

inline void hover(QWidget *widget)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(widget, &enter);
    // The buttons it shows are laid out before the pointer reaches them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace timerTest
