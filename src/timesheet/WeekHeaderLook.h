#pragma once

// The week header without drawing: its title, its three figures and the
// shares of the bar that splits the week's time by project.

#include "domain/Days.h"
#include "timesheet/Timesheet.h"

#include <QString>

#include <vector>

namespace WeekHeaderLook {

// "This week", "Last week", or "Week of Mar 3".
QString title(const QString &weekStart, qint64 now, int firstWeekday, const Days &days);

// One segment of the share bar: a project's time in the week.
struct Share {
    QString id; // the project id; empty for time without a project
    qint64 seconds = 0;
    // Some row of the project with time is billed.
    bool billable = false;

    friend bool operator==(const Share &, const Share &) = default;
};

// By project, rows without time left out, most time first; equal times keep
// the order their projects first appear in the sheet.
std::vector<Share> shares(const Timesheet &sheet);

// The segments' widths in a bar `width` wide with 2 between them: each share
// of the time, never narrower than 2. Many small shares may overflow the bar.
std::vector<qreal> segmentWidths(const std::vector<Share> &shares, qreal width);

struct Stat {
    QString label;
    QString value;
    bool money = false; // drawn in the money colour
};
// "Billable", "Not billed", "Earned".
std::vector<Stat> stats(const Timesheet &sheet, const QString &currency);

} // namespace WeekHeaderLook
