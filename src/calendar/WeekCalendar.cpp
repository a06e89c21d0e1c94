/*
 * Computes what the week calendar shows and does, as functions over entries, day keys and a given
 * now. column() turns the loaded entries into one day's segments, gaps and figures; columns() does
 * so for seven days, and totals(), today(), scrollHour() and dragGrid() work from that result. The
 * geometry functions share the constants of the header, so drawing and dragging agree on
 * positions. Most functions only return values; consumeReveal() and handleKey() also change the
 * canvas state, and consumeReveal() clears the model's request.
 */
#include "calendar/WeekCalendar.h"

#include "calendar/BlockLook.h"
#include "controls/Shortcuts.h"
#include "domain/ClockTexts.h"
#include "domain/Durations.h"
#include "model/AppModel.h"

#include <QDateTime>
#include <QLocale>
#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <limits>

namespace WeekCalendar {

namespace {

// Sums of tracked seconds stop at the largest qint64 instead of overflowing, which is undefined
// for signed integers.
qint64 addSaturating(qint64 a, qint64 b)
{
    qint64 sum;
    if (qAddOverflow(a, b, &sum))
        return std::numeric_limits<qint64>::max();
    return sum;
}

QString formatDay(const QString &day, const Days &days, const QString &format)
{
    // The day's start is formatted in the zone of `days`; in another zone the same instant could
    // fall on the neighbouring date.
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(days.startOfDay(day), days.timeZone()), format);
}

} // namespace

double yOfMinute(double minute)
{
    return minute * pxPerMinute;
}

double minuteAt(double y)
{
    return y * 60 / hourHeight;
}

double anchorY(int hour)
{
    // Hour 7 gives 7 * 46 - 12 = 310. Hour 0 has nothing above it to make room for, so it stays at
    // 0.
    return hour <= 0 ? 0 : hourHeight * hour - 12;
}

double hourRowY(int hour)
{
    return hour * hourHeight - 6;
}

QString hourLabelText(int hour)
{
    return hour <= 0 || hour >= 24 ? QString() : hourLabel(hour);
}

bool hourLabelHidden(int hour, std::optional<double> nowMinute)
{
    // 11 points are about 14.3 minutes: at 10:14 the 10 o'clock label is 10.7 points away and
    // hidden, at 10:15 it is 11.5 away and shown. Without a current minute no label is hidden.
    return nowMinute && std::abs(hour * 60 - *nowMinute) * pxPerMinute < labelHideDistance;
}

double nowLabelY(double nowMinute)
{
    return yOfMinute(nowMinute) - 6;
}

double nowMarkerY(double nowMinute)
{
    return yOfMinute(nowMinute) - 4;
}

QString nowLabelText(qint64 now, const Days &days)
{
    return clockTime(now, days.timeZone()).replace(u' ', QChar(0x202F));
}

qint64 nowLabelStep(qint64 now, const Days &days, const QString &format)
{
    // Asked every second: the format is read for its seconds in place, not
    // made again without them (which changes it exactly when it has some).
    bool quoted = false;
    for (const QChar c : format) {
        // Text between single quotes is literal in a QLocale format, so an s in there does not
        // count as seconds. A doubled quote flips the flag twice and leaves it as it was.
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u's')
            return now;
    }
    return days.minuteOfDay(now);
}

QString formatWithoutSeconds(const QString &format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        // "h:mm:ss AP" becomes "h:mm AP": the first s takes the colon before it, the second finds
        // a letter and removes nothing more. The chopping stops at a quote, so literal text before
        // the seconds survives.
        if (!quoted && c == u's') {
            // The seconds go with the separator written just before them.
            while (!out.isEmpty() && !out.back().isLetter() && out.back() != u'\'')
                out.chop(1);
            continue;
        }
        out += c;
    }
    return out;
}

NowLabelFit nowLabelFit(const QLocale &locale, const std::function<double(const QString &)> &measure, double most)
{
    const auto widest = [&](const QString &format) {
        double width = 0;
        // Every hour (its digits and its day period), with minutes and
        // seconds in each pair of equal digits: whatever digit is widest.
        for (int hour = 0; hour < 24; ++hour) {
            for (int digits : {0, 11, 22, 33, 44, 55, 58, 59}) {
                QString text = locale.toString(QTime(hour, digits, digits), format);
                // The spaces are swapped exactly as nowLabelText() does, so the width measured is
                // that of the text drawn.
                text.replace(u' ', QChar(0x202F));
                width = std::max(width, measure(text));
            }
        }
        return std::ceil(width);
    };
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    const double width = widest(format);
    if (width <= most)
        return {format, std::max(nowLabelWidth, width)};
    // The shorter format is taken whatever its own width, so the result can still be wider than
    // `most`.
    const QString shorter = formatWithoutSeconds(format);
    return {shorter, std::max(nowLabelWidth, widest(shorter))};
}

QString nowLabelText(qint64 now, const Days &days, const QString &format)
{
    const QTime time = QDateTime::fromSecsSinceEpoch(now, days.timeZone()).time();
    return QLocale().toString(time, format).replace(u' ', QChar(0x202F));
}

QStringList dates(const QString &weekStart, const Days &days)
{
    QStringList keys;
    for (int i = 0; i < 7; ++i)
        keys << days.addingDays(weekStart, i);
    return keys;
}

std::pair<QString, QString> loadRange(const QString &weekStart, const Days &days)
{
    return {days.addingDays(weekStart, -1), days.addingDays(weekStart, 6)};
}

Column column(const QString &date, const std::vector<TimeEntry> &entries, qint64 now, const Days &days, bool roundDown)
{
    Column column;
    column.date = date;
    std::vector<TimeEntry> filed;
    for (const TimeEntry &entry : entries) {
        // An entry running past midnight is filed under one day only, so its time and money are
        // not counted twice in the week, though its segments can appear in two columns.
        if (entry.localDate == date)
            filed.push_back(entry);
    }
    column.segments = CalendarMath::segments(entries, date, days, now);
    // The last argument tells whether this column is today's, judged by the day key of now.
    column.gaps = DayTimeline::gaps(filed, now, date == days.dayKey(now));
    tallyFigures(column, filed, now, roundDown);
    column.length = CalendarMath::dayLength(date, days);
    return column;
}

// Writes only the seconds and the amount, leaving segments and gaps alone, so the figures can be
// brought up to date by themselves. `filed` must already be limited to the column's day.
void tallyFigures(Column &column, const std::vector<TimeEntry> &filed, qint64 now, bool roundDown)
{
    column.seconds = BlockLook::trackedSeconds(filed, now);
    column.amount = Amounts::totals(filed, now, roundDown);
}

std::vector<Column> columns(
    const QString &weekStart, const std::vector<TimeEntry> &entries, qint64 now, const Days &days, bool roundDown)
{
    std::vector<Column> result;
    for (const QString &date : dates(weekStart, days))
        result.push_back(column(date, entries, now, days, roundDown));
    return result;
}

bool followsClock(const Column &column, const std::vector<TimeEntry> &entries, const QString &todayKey)
{
    if (column.date == todayKey)
        return true;
    // Both checks are needed: this one finds a running entry filed under the day, the one below a
    // running entry drawn here but filed under another day, such as one begun before midnight.
    for (const TimeEntry &entry : entries) {
        if (entry.isRunning() && entry.localDate == column.date)
            return true;
    }
    return std::any_of(column.segments.begin(), column.segments.end(),
        [](const CalendarMath::Segment &s) { return s.entry.isRunning(); });
}

Totals totals(const std::vector<Column> &columns)
{
    Totals t;
    for (const Column &column : columns) {
        t.seconds = addSaturating(t.seconds, column.seconds);
        t.amount = t.amount.adding(column.amount);
    }
    return t;
}

std::optional<Today> today(const std::vector<Column> &columns, qint64 now, const Days &days)
{
    const QString key = days.dayKey(now);
    for (size_t i = 0; i < columns.size(); ++i) {
        // The minute is elapsed time since the day's start with the seconds as a fraction: 90
        // seconds in gives 1.5. On a day with a clock change it therefore differs from the clock
        // time.
        if (columns[i].date == key)
            return Today {int(i), double(now - days.startOfDay(key)) / 60};
    }
    return std::nullopt;
}

int scrollHour(const std::vector<Column> &columns)
{
    std::vector<CalendarMath::Segment> all;
    for (const Column &column : columns)
        all.insert(all.end(), column.segments.begin(), column.segments.end());
    return CalendarMath::scrollHour(all);
}

BlockDrag::Grid dragGrid(const std::vector<Column> &columns, double width, const Days &days)
{
    BlockDrag::Grid grid;
    // The days go in by column order, so an index into grid.days is also a column index.
    for (const Column &column : columns)
        grid.days.push_back({days.startOfDay(column.date), column.length, column.segments, column.gaps});
    grid.width = width;
    grid.pxPerMinute = pxPerMinute;
    grid.firstMinute = 0;
    grid.inset = blockInset;
    grid.laneSpacing = laneSpacing;
    grid.gapMinHeight = gapMinHeight;
    return grid;
}

QRectF columnRect(int col, int count, double width)
{
    // No columns gives a width of zero instead of a division by zero. With 700 points for 7
    // columns, column 2 starts at 200.
    const double w = count > 0 ? width / count : 0;
    return QRectF(col * w, 0, w, gridHeight);
}

QRectF blockArea(int col, int count, double width)
{
    return columnRect(col, count, width).adjusted(blockInset, 0, -blockInset, 0);
}

QRectF gapRect(const DayTimeline::Gap &gap, qint64 dayStart, int col, int count, double width)
{
    const QRectF column = columnRect(col, count, width);
    const double top = yOfMinute(double(gap.start - dayStart) / 60);
    const double bottom = yOfMinute(double(gap.end - dayStart) / 60);
    // A gap from 9:00 to 9:10 on an ordinary day starts at 540 * 46 / 60 = 414 and would be 7.7
    // points tall, so it is raised to 14 and reaches below its true end.
    return QRectF(column.left() + gapInset, top, column.width() - 2 * gapInset, std::max(bottom - top, gapMinHeight));
}

QString weekTitle(const QString &weekStart, qint64 now, int firstWeekday, const Days &days)
{
    const QString todayKey = days.dayKey(now);
    // Counts the days back to the start of this week. The remainder of a negative number is
    // negative in C++, hence the added 7: weekday 0 with a first weekday of 1 gives -1, then 6.
    const int back = ((days.weekday(todayKey) - firstWeekday) % 7 + 7) % 7;
    const QString thisWeek = days.addingDays(todayKey, -back);
    // The keys are compared for equality, so weekStart has to fall on firstWeekday; any other day
    // gets the "Week of" text.
    if (weekStart == thisWeek)
        return QStringLiteral("This week");
    if (weekStart == days.addingDays(thisWeek, -7))
        return QStringLiteral("Last week");
    if (weekStart == days.addingDays(thisWeek, 7))
        return QStringLiteral("Next week");
    return QStringLiteral("Week of ") + formatDay(weekStart, days, QStringLiteral("MMM d"));
}

QString totalText(const Totals &totals)
{
    return formatDuration(totals.seconds);
}

std::optional<QString> amountText(const Totals &totals, const QString &currency)
{
    if (totals.amount.isEmpty())
        return std::nullopt;
    return totals.amount.formatted(currency, false);
}

QString hint()
{
    return QStringLiteral("Drag or double-click on empty space to add time \u00b7 drag a block to move it, or its top "
                          "or bottom edge to resize \u00b7 ")
        + shortcutText(Shortcut::undo) + QStringLiteral(" undoes \u00b7 \u2190/\u2192 week \u00b7 T today");
}

DayHeader dayHeader(const Column &column, qint64 now, const Days &days, const QString &currency)
{
    const QString todayKey = days.dayKey(now);
    const int weekday = days.weekday(column.date);
    DayHeader header;
    // QLocale numbers the days from 1 for Monday to 7 for Sunday, while Sunday is 0 here.
    header.weekday = QLocale().dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat).toUpper();
    header.dayNumber = formatDay(column.date, days, QStringLiteral("d"));
    header.timeTracked = column.seconds >= 1;
    header.time = header.timeTracked ? formatDuration(column.seconds) : QStringLiteral("\u2013");
    if (!column.amount.isEmpty())
        header.amount = column.amount.formatted(currency, true);
    header.isToday = column.date == todayKey;
    // Day keys are compared as text, which relies on their sorting in date order; reveal() does
    // the same.
    header.isFuture = column.date > todayKey;
    header.help = QStringLiteral("Open ") + formatDay(column.date, days, QStringLiteral("dddd, MMM d"))
        + QStringLiteral(" in the Day view");
    return header;
}

std::optional<Reveal> reveal(const std::optional<CalendarReveal> &request, bool loaded, const QString &weekStart,
    const std::vector<TimeEntry> &entries, const Days &days)
{
    if (!request || !loaded)
        return std::nullopt;
    if (request->day < weekStart || request->day > days.addingDays(weekStart, 6))
        return std::nullopt;
    const auto entry
        = std::find_if(entries.begin(), entries.end(), [&](const TimeEntry &e) { return e.id == request->entryId; });
    if (entry == entries.end())
        return std::nullopt;
    const int minute = days.minuteOfDay(entry->startAt);
    // A start at 9:30 is minute 570, so the hour is 9 - 1 = 8. Starts before 1:00 stay at hour 0
    // instead of giving -1.
    return Reveal {entry->id, minute < 60 ? 0 : minute / 60 - 1};
}

std::optional<Reveal> consumeReveal(
    AppModel &model, CanvasState &state, bool loaded, const QString &weekStart, const std::vector<TimeEntry> &entries)
{
    const std::optional<Reveal> found = reveal(model.calendarReveal(), loaded, weekStart, entries, model.days());
    // Nothing is cleared when the entry cannot be shown yet, so the request waits for a later
    // call, such as after the entries have loaded.
    if (!found)
        return std::nullopt;
    // Clearing the request makes it work once; left in place, the next call would select the entry
    // again over the user's own selection.
    model.setCalendarReveal(std::nullopt);
    state.selectedId = found->entryId;
    state.editingId.reset();
    return found;
}

KeyResult handleKey(CanvasState &state, const KeyPress &key, const std::vector<TimeEntry> &loaded)
{
    KeyResult result;
    if (key.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return result;
    // Looks the selected id up among the loaded entries. An id that is no longer there counts as
    // no selection, so Return and Delete then stay unhandled.
    const auto selected = [&]() -> const TimeEntry * {
        if (!state.selectedId)
            return nullptr;
        const auto it
            = std::find_if(loaded.begin(), loaded.end(), [&](const TimeEntry &e) { return e.id == *state.selectedId; });
        return it == loaded.end() ? nullptr : &*it;
    };

    switch (key.key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (const TimeEntry *entry = selected()) {
            state.editingId = entry->id;
            result.handled = true;
        }
        return result;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (const TimeEntry *entry = selected()) {
            // The entry is copied into the result and the caller does the deleting; here only the
            // selection is dropped, so that it does not point at an entry about to go.
            result.deleteEntry = *entry;
            state.selectedId.reset();
            result.handled = true;
        }
        return result;
    case Qt::Key_Escape:
        // One Escape does one thing: during a drag it cancels that and keeps the selection, and
        // the next one clears it. With neither, the key is left unhandled for others.
        if (state.drag.cancel()) {
            result.handled = true;
        } else if (state.selectedId) {
            state.selectedId.reset();
            result.handled = true;
        }
        return result;
    case Qt::Key_Left:
        // Only the step is reported; moving the week is up to the caller.
        result.weekStep = -1;
        result.handled = true;
        return result;
    case Qt::Key_Right:
        result.weekStep = 1;
        result.handled = true;
        return result;
    default:
        break;
    }
    // The typed character, so that a layout without a T key has none either.
    if (key.text.toLower() == QStringLiteral("t") || (key.text.isEmpty() && key.key == Qt::Key_T)) {
        // Lowering the case lets Shift+T through. The key code decides only when the press carries
        // no text.
        result.today = true;
        result.handled = true;
    }
    return result;
}

} // namespace WeekCalendar
