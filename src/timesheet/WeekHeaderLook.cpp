/*
 * Turns a week's key and its built Timesheet into the header's title, its three figures and the
 * shares of its bar. The functions keep no state: the clock, the day rules and the currency come
 * in as arguments. The bar takes two steps: shares adds up the rows by project, and segmentWidths
 * turns that list into widths in the same order.
 */
#include "timesheet/WeekHeaderLook.h"

#include "domain/Durations.h"
#include "domain/Saturating.h"
#include "timesheet/SheetLook.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>

#include <algorithm>

namespace WeekHeaderLook {

QString title(const QString &weekStart, qint64 now, int firstWeekday, const Days &days)
{
    const QString thisWeek = currentWeekStart(days.dayKey(now), firstWeekday, days);
    if (weekStart == thisWeek)
        return QStringLiteral("This week");
    if (weekStart == days.addingDays(thisWeek, -7))
        return QStringLiteral("Last week");
    const QDateTime start = QDateTime::fromSecsSinceEpoch(days.startOfDay(weekStart), days.timeZone());
    return QStringLiteral("Week of ") + QLocale().toString(start, QStringLiteral("MMM d"));
}

std::vector<Share> shares(const Timesheet &sheet)
{
    std::vector<Share> out;
    // Project id to its index in `out`; an index stays valid when push_back moves the elements.
    QHash<QString, size_t> at;
    for (const Timesheet::Row &row : sheet.rows) {
        if (row.seconds <= 0)
            continue;
        // Rows without a project are added up together under the empty id.
        const QString id = row.projectId.value_or(QString());
        const auto found = at.constFind(id);
        if (found == at.cend()) {
            at.insert(id, out.size());
            out.push_back({id, row.seconds, !row.allNotBilled});
            continue;
        }
        Share &share = out[*found];
        share.seconds = saturatingAdd(share.seconds, row.seconds);
        share.billable = share.billable || !row.allNotBilled;
    }
    std::stable_sort(out.begin(), out.end(), [](const Share &a, const Share &b) { return a.seconds > b.seconds; });
    return out;
}

std::vector<qreal> segmentWidths(const std::vector<Share> &shares, qreal width)
{
    qint64 total = 0;
    for (const Share &s : shares)
        total = saturatingAdd(total, s.seconds);
    // Without shares or time the divisor would be 0.
    total = std::max<qint64>(total, 1);
    // 2 is taken off per share before the split: 3 h and 1 h in a width of 104 leave 100, so 75
    // and 25.
    const qreal room = width - 2.0 * qreal(shares.size());
    std::vector<qreal> out;
    out.reserve(shares.size());
    for (const Share &s : shares)
        out.push_back(std::max<qreal>(2, qreal(s.seconds) * room / qreal(total)));
    return out;
}

std::vector<Stat> stats(const Timesheet &sheet, const QString &currency)
{
    return {
        {QStringLiteral("Billable"), formatDuration(sheet.billableSeconds), false},
        {QStringLiteral("Not billed"), formatDuration(sheet.seconds - sheet.billableSeconds), false},
        {QStringLiteral("Earned"), sheet.amount.formatted(currency, false), true},
    };
}

} // namespace WeekHeaderLook
