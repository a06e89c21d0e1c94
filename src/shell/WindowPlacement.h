#pragma once

// Where a window whose place was saved comes back: on the screens present
// now, which may be fewer or smaller than when it was saved (a monitor
// unplugged, a lower resolution).

#include <QList>
#include <QRect>
#include <QSize>

// `saved` (the window's frame) moved and shrunk into the available area of
// the screen it overlaps most (the first screen when it overlaps none), never
// smaller than `minimum`; unchanged when it already lies inside that area.
// With no screens it is returned as it is.
QRect fitToScreens(const QRect &saved, const QList<QRect> &screens, const QSize &minimum);
