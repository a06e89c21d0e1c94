#pragma once

// The rules of the recent-days list that need no widget: which shortcut each
// group gets, the day headers' texts and the list's height.

#include "timer/RecentDays.h"

#include <QHash>
#include <QString>

#include <optional>

class AppModel;
class Days;

namespace RecentList {

// The panel shows this many days that have entries, out of the last 14
// calendar days it loads.
inline constexpr int shownDays = 7;
inline constexpr qreal minimumHeight = 40;

// Group id -> shortcut number 1 to 9, counted in display order (the first
// day's groups, then the next day's), so the top row always has 1. Empty
// without shortcuts.
QHash<QString, int> shortcutNumbers(const std::vector<RecentDays::Day> &days, bool shortcuts);

// As tall as the content, at least 40, at most maxHeight; beyond it scrolls.
qreal height(qreal contentHeight, qreal maxHeight);

// Shown under the heading when the loaded range has no entries (nothing is
// shown while it loads).
QString emptyText();

} // namespace RecentList

// The header of one day: "Today", "Yesterday" or "Tue, Mar 5"; the day's
// money when there is any (the model's currency first); its time.
struct DayHeaderTexts {
    QString title;
    std::optional<QString> amount;
    QString duration;

    static DayHeaderTexts of(const RecentDays::Day &day, const AppModel &model);
    static QString titleOf(const QString &dayKey, const AppModel &model);
    static QString titleOf(const QString &dayKey, qint64 now, const Days &days);

    friend bool operator==(const DayHeaderTexts &, const DayHeaderTexts &) = default;
};
