#pragma once

// A thin bar that draws a day's entries as blocks along a window of minutes
// of the day. Every ribbon of the week screen spans the same window, so the
// blocks of different days line up by time of day.

#include "domain/Days.h"
#include "domain/TimeEntry.h"
#include "timesheet/WeekViewController.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace DayRibbon {

// Minutes of the day, both ends included.
using Window = WeekViewController::HourWindow;

// One entry's block, measured from the ribbon's leading edge.
struct Block {
    QString id;
    std::optional<QString> projectId;
    qreal x = 0;
    qreal width = 0;
    bool billable = false;

    friend bool operator==(const Block &, const Block &) = default;
};

// The window spans at least an hour. A block starts at its entry's start
// and ends at now while it runs, at midnight (1440) when the entry ends on
// another day than its own, else at its end, each held inside the window;
// it is never narrower than 2.
std::vector<Block> blocks(
    const std::vector<TimeEntry> &entries, Window window, qreal width, qint64 now, const Days &days);

// The track in wash3, then the blocks in order over it: a billable entry
// filled, another one as an outline. `color` gives a block's colour.
void paint(QPainter &painter, const QRectF &rect, const std::vector<Block> &blocks,
    const std::function<QColor(const Block &)> &color);

} // namespace DayRibbon
