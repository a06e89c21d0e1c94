/*
 * Turns timesheet rows, cells, days and entries into plain values holding texts, flags, colour
 * roles and column positions, ready to paint. The functions keep no state between calls: data,
 * catalog, currency, time zone rules and the current time come in as arguments, and only the
 * language of day and month names comes from the default QLocale. Builders lean on smaller
 * helpers, so a row's look takes its titles and billing mark from the same functions other callers
 * can use. Throughout, less than one second of time counts as none.
 */
#include "timesheet/SheetLook.h"

#include "domain/Amounts.h"
#include "domain/ClockTexts.h"
#include "domain/Durations.h"
#include "domain/ShownText.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace {

const QString enDash = QStringLiteral("\u2013");
const QString dot = QStringLiteral(" \u00b7 ");

// The instant is read back in the same zone that defined the day's start; in another zone, date()
// could give the neighbouring day and a wrong weekday.
QDateTime dayStart(const QString &date, const Days &days)
{
    return QDateTime::fromSecsSinceEpoch(days.startOfDay(date), days.timeZone());
}

} // namespace

// ---- columns ----

SheetColumns SheetColumns::of(int width, bool ratePadded)
{
    SheetColumns c;
    // What a sheet row lacks at the natural widths, taken from one column after another.
    int lacking = std::max(0, naturalWidth() - width);
    // Each call takes what it can from the shared shortfall and leaves the rest to the next, so
    // the order of the calls decides which column narrows first.
    const auto giveWay = [&lacking](int natural, int least) {
        const int given = std::min(lacking, natural - least);
        lacking -= given;
        return natural - given;
    };
    // At width 621 a row lacks 89 pixels: the label gives 48, the rate 18 and the total 10, which
    // leaves 13 for the days.
    const int labelLeastHere = giveWay(labelMinimum, labelLeast);
    c.rateWidth = giveWay(naturalRateWidth, rateLeast);
    c.totalWidth = giveWay(naturalTotalWidth, totalLeast);
    // The days give up what is still lacking alike, in whole pixels; the
    // label takes what that leaves over.
    const int perDay = std::min(naturalDayWidth - dayLeast, (lacking + dayCount - 1) / dayCount);
    // Rounding up makes the seven days give at least what is lacking, down to their least: for 13
    // pixels each gives 2, 14 in all, and the spare pixel makes the label 81 instead of 80.
    c.dayWidth = naturalDayWidth - perDay;

    const int pad = ratePadded ? ratePadding : 0;
    const int fixed = leadingPadding + c.rateWidth + pad + dayCount * c.dayWidth + c.totalWidth + trailingPadding;
    c.labelX = leadingPadding;
    // A header or totals row's label is the padding wider, even when too
    // narrow: the day columns of every row stay in line.
    c.labelWidth = std::max(labelLeastHere + (ratePadded ? 0 : ratePadding), width - fixed);
    c.rateX = c.labelX + c.labelWidth;
    // With a padded row the label is 4 narrower and the padding adds 4 back here, so both kinds
    // start their days at the same x, 143 at width 621.
    const int firstDay = c.rateX + c.rateWidth + pad;
    for (int i = 0; i < dayCount; ++i)
        c.dayX[size_t(i)] = firstDay + i * c.dayWidth;
    c.totalX = firstDay + dayCount * c.dayWidth;
    return c;
}

// Each column owns its left edge but not its right one, so an x on a shared border belongs to the
// later day. The label, rate and total columns give -1.
int SheetColumns::dayAt(int x) const
{
    for (int i = 0; i < dayCount; ++i) {
        if (x >= dayX[size_t(i)] && x < dayX[size_t(i)] + dayWidth)
            return i;
    }
    return -1;
}

// ---- rows ----

QString rateText(qint64 cents, const QString &currency)
{
    return formatMoney(cents, currency, cents % 100 == 0);
}

// A task that is found names the row and pushes project and client to the second line; a task id
// missing from the catalog falls back to the project, as if the row had no task.
std::pair<QString, QString> rowTitles(const Timesheet::Row &row, const Catalog &catalog)
{
    if (!row.projectId)
        return {QStringLiteral("No project"), QStringLiteral("Entries without a project")};
    const auto project = catalog.projects.constFind(*row.projectId);
    const bool known = project != catalog.projects.cend();
    const std::optional<QString> client = catalog.clientName(row.projectId);
    const auto task = row.taskId ? catalog.tasks.constFind(*row.taskId) : catalog.tasks.cend();
    if (task != catalog.tasks.cend()) {
        // Parts that can't be found are left out, so the second line may be just the client or
        // empty.
        QStringList parts;
        if (known)
            parts << project->name;
        if (client)
            parts << *client;
        return {task->name, parts.join(dot)};
    }
    return {known ? project->name : QStringLiteral("Deleted project"), client.value_or(QStringLiteral("No client"))};
}

bool rowNotBilled(const Timesheet::Row &row, const Catalog &catalog)
{
    // Recorded entries outrank the project's flag, so changing that flag alone doesn't alter the
    // mark of a row with time.
    if (row.seconds >= 1)
        return row.allNotBilled;
    if (!row.projectId)
        return true;
    const auto project = catalog.projects.constFind(*row.projectId);
    return project == catalog.projects.cend() || !project->billable;
}

RowLook RowLook::of(const Timesheet::Row &row, const Catalog &catalog, std::optional<qint64> rate,
    const QString &rateCurrency, const QString &currency)
{
    RowLook look;
    std::tie(look.title, look.subtitle) = rowTitles(row, catalog);
    look.notBilled = rowNotBilled(row, catalog);
    // A row that isn't billed leaves the rate unset even when the caller passes one.
    if (!look.notBilled && rate)
        look.rate = rateText(*rate, rateCurrency);
    // Title, mark and total all use the same one-second limit, so a row with time has its mark and
    // its detail text agree on billing.
    const bool timed = row.seconds >= 1;
    look.total = timed ? formatDuration(row.seconds) : enDash;
    look.totalColor = !timed ? palette::separator : row.allNotBilled ? palette::textSecondary : palette::textPrimary;
    if (timed) {
        look.totalDetail = row.allNotBilled ? QStringLiteral("not billed") : row.amount.formatted(currency, false);
        look.totalDetailColor = row.allNotBilled ? palette::textTertiary : palette::amber;
    }
    look.running = std::any_of(row.cells.begin(), row.cells.end(), [](const Timesheet::Cell &c) { return c.running; });
    return look;
}

// ---- cells ----

CellLook CellLook::of(const Timesheet::Cell &cell)
{
    CellLook look;
    // Emptiness depends on time alone: a cell whose entry has just started can be empty and
    // running at once, and its hours text stays blank.
    look.empty = cell.seconds < 1;
    look.running = cell.running;
    // One locked entry is enough to mark the whole cell.
    look.locked
        = std::any_of(cell.entries.begin(), cell.entries.end(), [](const TimeEntry &e) { return e.isLocked(); });
    if (!look.empty)
        look.hours = formatDuration(cell.seconds);
    return look;
}

QString cellEntryLine(const TimeEntry &entry, qint64 now, const Days &days)
{
    const CellEntryLook look = CellEntryLook::of(entry, now, days);
    QString line = look.range + QStringLiteral("  ") + look.duration;
    // The description is bounded here because it joins a single line; CellEntryLook keeps it in
    // full.
    if (!entry.description.isEmpty())
        line += QStringLiteral("  ") + shownText::bounded(entry.description);
    return line;
}

QString cellToolTip(const Timesheet::Cell &cell, qint64 now, const Days &days)
{
    QStringList lines;
    for (const TimeEntry &e : cell.entries)
        lines << cellEntryLine(e, now, days);
    return lines.join(u'\n');
}

QString cellAccessibleLabel(const QString &title, const Timesheet::Cell &cell)
{
    if (cell.seconds < 1)
        return title + QStringLiteral(", empty");
    return title + QStringLiteral(", ") + formatDuration(cell.seconds);
}

QString cellFieldLabel(const QString &title, const QString &date, const Days &days)
{
    return QStringLiteral("Hours for ") + title + QStringLiteral(" on ")
        + QLocale().dayName(dayStart(date, days).date().dayOfWeek(), QLocale::LongFormat);
}

DynColor tipColor(CellTip::Tone tone)
{
    // With no default case, compilers can warn when a tone is added without a colour; quiet leaves
    // the switch for the return below.
    switch (tone) {
    case CellTip::Tone::ok:
        return palette::textSecondary;
    case CellTip::Tone::warn:
        return palette::orange;
    case CellTip::Tone::bad:
        return palette::red;
    case CellTip::Tone::quiet:
        break;
    }
    return palette::textTertiary;
}

// ---- headers and totals ----

DayHeaderLook DayHeaderLook::of(const QString &date, const QString &today, const QString &focusDay, const Days &days)
{
    const QDateTime start = dayStart(date, days);
    const QLocale locale;
    DayHeaderLook look;
    look.weekday = locale.dayName(start.date().dayOfWeek(), QLocale::ShortFormat).toUpper();
    look.dayNumber = QString::number(start.date().day());
    look.today = today == date;
    // Dates are compared as strings, so both must share a format whose text order is also date
    // order.
    look.future = today < date;
    look.focused = focusDay == date;
    look.accessibleLabel = longDayLabel(date, days);
    return look;
}

DayTotalLook DayTotalLook::of(const Timesheet::Day &day, const QString &currency)
{
    DayTotalLook look;
    look.dash = day.seconds < 1;
    look.hours = look.dash ? enDash : formatDuration(day.seconds);
    // The amount is tested apart from the hours, so the dash doesn't suppress it.
    if (!day.amount.isEmpty())
        look.amount = day.amount.formatted(currency, true);
    return look;
}

std::pair<QString, QString> weekTotalTexts(const Timesheet &sheet, const QString &currency)
{
    return {formatDuration(sheet.seconds), sheet.amount.formatted(currency, false)};
}

QString longDayLabel(const QString &date, const Days &days)
{
    return QLocale().toString(dayStart(date, days), QStringLiteral("dddd, MMM d"));
}

CellEntryLook CellEntryLook::of(const TimeEntry &entry, qint64 now, const Days &days)
{
    CellEntryLook look;
    look.range = clockTime(entry.startAt, days.timeZone()) + QStringLiteral(" \u2013 ")
        + (entry.endAt ? clockTime(*entry.endAt, days.timeZone()) : QStringLiteral("now"));
    look.placeholder = entry.description.isEmpty();
    look.description = look.placeholder ? QStringLiteral("(no description)") : entry.description;
    look.duration = formatDuration(trackedSeconds(entry, now));
    return look;
}

QString currentWeekStart(const QString &today, int firstWeekday, const Days &days)
{
    // The remainder can be negative in C++, hence the added 7: weekday 1 with first weekday 7
    // gives -6, then 1, so one day back. On the first weekday itself it gives 0. Both numbers must
    // use the same weekday numbering.
    const int back = ((days.weekday(today) - firstWeekday) % 7 + 7) % 7;
    return days.addingDays(today, -back);
}

QString sheetHint()
{
    return QStringLiteral(
        "Double-click a day or type to enter hours: 3h, 1.5, 90m, 1:30 \u00b7 Return saves \u00b7 Esc "
        "cancels \u00b7 arrows and Tab move \u00b7 Space lists entries");
}
