/*
 * Works out shortcut numbers, list height and day header texts as plain values, keeping no state
 * between calls.
 */
#include "timer/RecentList.h"

#include "domain/Days.h"
#include "domain/Durations.h"
#include "model/AppModel.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace RecentList {

QHash<QString, int> shortcutNumbers(const std::vector<RecentDays::Day> &days, bool shortcuts)
{
    QHash<QString, int> numbers;
    if (!shortcuts)
        return numbers;
    // The count runs on across days: with 4 groups today and 7 yesterday, today gets 1 to 4,
    // yesterday's first five get 5 to 9, and the last two get none.
    int next = 1;
    for (const RecentDays::Day &day : days) {
        for (const RecentDays::Group &group : day.groups) {
            if (next > 9)
                return numbers;
            numbers.insert(group.id(), next++);
        }
    }
    return numbers;
}

qreal height(qreal contentHeight, qreal maxHeight)
{
    // The maximum is applied last and wins over the minimum: content of 10 with a maxHeight of 30
    // gives 30, not 40.
    return std::min(maxHeight, std::max(minimumHeight, contentHeight));
}

QString emptyText()
{
    return QStringLiteral("Entries you track show up here, ready to start again.");
}

} // namespace RecentList

QString DayHeaderTexts::titleOf(const QString &dayKey, qint64 now, const Days &days)
{
    const QString today = days.dayKey(now);
    if (dayKey == today)
        return QStringLiteral("Today");
    // Steps back by calendar day, not by 24 hours, so days of another length do not matter.
    if (dayKey == days.addingDays(today, -1))
        return QStringLiteral("Yesterday");
    const QLocale locale;
    const QDateTime start = QDateTime::fromSecsSinceEpoch(days.startOfDay(dayKey), days.timeZone());
    return locale.toString(start, AppModel::dayLabelFormat(locale));
}

QString DayHeaderTexts::titleOf(const QString &dayKey, const AppModel &model)
{
    return titleOf(dayKey, model.now(), model.days());
}

DayHeaderTexts DayHeaderTexts::of(const RecentDays::Day &day, const AppModel &model)
{
    DayHeaderTexts texts;
    texts.title = titleOf(day.date, model);
    // Left unset, not empty, for a day without money.
    if (!day.amount.isEmpty())
        texts.amount = day.amount.formatted(model.currency(), false);
    texts.duration = formatDuration(day.seconds, false);
    return texts;
}
