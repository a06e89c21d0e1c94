#pragma once

// The rows of the start-again list as data: the member's distinct recent
// entries, newest first, each with the time of its work on its day (its
// group among the last 14 days, else its own) and whether that work is
// billable or running.

#include "domain/TimeEntry.h"
#include "timer/RecentDays.h"

#include <QString>

#include <vector>

class AppModel;
struct Catalog;

struct StartAgainRow {
    TimeEntry entry;
    int index = 0;
    // Ctrl and the digit index + 1: only the first nine, and only when asked for.
    bool shortcut = false;
    qint64 seconds = 0;
    bool billable = false;
    bool running = false;

    // The description, or "(no description)" in tertiary.
    QString title;
    bool untitled = false;
    // Red while running.
    QString duration;
    QString accessibleName;
    // "Ctrl+1"; empty without a shortcut.
    QString shortcutText;

    // `range` is the member's entries of the last 14 days (possibly not
    // loaded yet: every row then shows its own entry's time).
    static std::vector<StartAgainRow> rows(const std::vector<TimeEntry> &recents, const std::vector<TimeEntry> &range,
        qint64 now, bool roundDown, int limit, bool shortcuts, const Catalog &catalog);
    static std::vector<StartAgainRow> rows(
        const AppModel &model, const std::vector<TimeEntry> &range, int limit, bool shortcuts);
    // The same from the range already grouped (RecentDays::days() over
    // RecentRange::dayCount days), and one row of it: the clock's tick
    // makes again only the rows that run.
    static std::vector<StartAgainRow> rows(const std::vector<TimeEntry> &recents,
        const std::vector<RecentDays::Day> &days, qint64 now, int limit, bool shortcuts, const Catalog &catalog);
    static StartAgainRow row(const TimeEntry &entry, int index, bool shortcuts,
        const std::vector<RecentDays::Day> &days, qint64 now, const Catalog &catalog);

    static QString emptyText();
    static QString help() { return QStringLiteral("Start again"); }

    friend bool operator==(const StartAgainRow &, const StartAgainRow &) = default;
};
