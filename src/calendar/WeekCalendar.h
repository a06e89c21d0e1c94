#pragma once

// The week calendar without its widgets: the geometry of its 24-hour grid,
// the seven day columns and their totals, the texts of its header and day
// headers, where it scrolls, when it reveals an entry another screen asked
// for, and what its keys do.
//
// Blocks are placed by elapsed minutes since the day's start while the hour
// lines are clock hours: on a day whose clocks change, everything after the
// change is drawn an hour off its label (and the 25th hour below the grid).

#include "calendar/BlockDrag.h"
#include "calendar/CanvasState.h"
#include "domain/Amounts.h"
#include "domain/CalendarMath.h"
#include "domain/DayTimeline.h"
#include "domain/Days.h"
#include "domain/TimeEntry.h"
#include "model/ModelTypes.h"

#include <QLocale>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class AppModel;

namespace WeekCalendar {

// ---- geometry, in points ----

constexpr double hourHeight = 46;
constexpr double pxPerMinute = hourHeight / 60;
constexpr double gridHeight = 24 * hourHeight;
constexpr double gutter = 50; // from the grid's leading edge to the first column
constexpr double hourLabelWidth = 40;
constexpr double hourLineX = 46;
constexpr double nowLabelWidth = 44;
constexpr double blockInset = 2;
constexpr double laneSpacing = 2;
constexpr double blockMinHeight = 6;
constexpr double gapInset = 3;
constexpr double gapMinHeight = 14;
constexpr double labelHideDistance = 11;

// y of minute m of a day.
double yOfMinute(double minute);
// The minute of the day at a y of the columns ("Add Time").
double minuteAt(double y);
// The top of the scroll anchor of an hour: its line 12 points below, room for its label.
double anchorY(int hour);
// The top of an hour's 12-point label row, centred on its line.
double hourRowY(int hour);
// The label of an hour line: none for hours 0 and 24.
QString hourLabelText(int hour);
// A label gives way to the current time's within 11 points of it.
// `nowMinute`: today's current minute when today is shown.
bool hourLabelHidden(int hour, std::optional<double> nowMinute);
double nowLabelY(double nowMinute);
double nowMarkerY(double nowMinute);
// The clock time of now with narrow no-break spaces: "9:05 AM" (the
// calendar's and the day timeline's current-time label).
QString nowLabelText(qint64 now, const Days &days);

// How the current-time label fits its frame in a locale: the time format it
// is written in and the frame's width. The frame is as wide as the widest
// text that format makes over a day (never narrower than nowLabelWidth);
// when that is wider than `most` (a 24-hour locale whose short time carries
// seconds, "18:51:08"), the format without its seconds is used instead.
struct NowLabelFit {
    QString format; // a QLocale time format
    double width = nowLabelWidth;

    friend bool operator==(const NowLabelFit &, const NowLabelFit &) = default;
};
NowLabelFit nowLabelFit(const QLocale &locale, const std::function<double(const QString &)> &measure, double most);
// A QLocale time format without its seconds and the separator before them.
QString formatWithoutSeconds(const QString &format);
// What moves the current time's label: its minute of the day, or the second
// itself where the format shows seconds.
qint64 nowLabelStep(qint64 now, const Days &days, const QString &format);
// The label in a fitted format, with narrow no-break spaces.
QString nowLabelText(qint64 now, const Days &days, const QString &format);

// ---- columns ----

struct Column {
    QString date; // day key
    std::vector<CalendarMath::Segment> segments; // of all loaded entries, on this day
    std::vector<DayTimeline::Gap> gaps; // of the entries filed under this day
    qint64 seconds = 0; // tracked by the entries filed under this day
    Amounts amount;
    int length = 1440; // minutes

    friend bool operator==(const Column &, const Column &) = default;
};

// The seven day keys from weekStart.
QStringList dates(const QString &weekStart, const Days &days);
// What the week loads: the day before weekStart (for an entry running past
// its midnight) through the seventh day.
std::pair<QString, QString> loadRange(const QString &weekStart, const Days &days);
// A column per date. Segments come from all loaded entries, so an entry is
// drawn on every day it touches; gaps, time and money count only the
// entries whose localDate is the column's day.
Column column(const QString &date, const std::vector<TimeEntry> &entries, qint64 now, const Days &days, bool roundDown);
std::vector<Column> columns(
    const QString &weekStart, const std::vector<TimeEntry> &entries, qint64 now, const Days &days, bool roundDown);
// The column's time and money from the entries filed under its day.
void tallyFigures(Column &column, const std::vector<TimeEntry> &filed, qint64 now, bool roundDown);

struct Totals {
    qint64 seconds = 0;
    Amounts amount;
    friend bool operator==(const Totals &, const Totals &) = default;
};
Totals totals(const std::vector<Column> &columns);

// Whether a column changes with the clock alone: it is today (its trailing
// gap), or a running entry is drawn or counted in it.
bool followsClock(const Column &column, const std::vector<TimeEntry> &entries, const QString &todayKey);

// Today's column and the minutes since its start; none when the week lacks today.
struct Today {
    int index = 0;
    double minute = 0;
    friend bool operator==(const Today &, const Today &) = default;
};
std::optional<Today> today(const std::vector<Column> &columns, qint64 now, const Days &days);

// The hour the grid opens at: 7, or the earliest block's hour when nothing
// touches 07:00 to 19:00.
int scrollHour(const std::vector<Column> &columns);

// The drag grid of the columns, `width` points wide together.
BlockDrag::Grid dragGrid(const std::vector<Column> &columns, double width, const Days &days);
// A column's rectangle within the columns area. Its blocks are clipped to
// it: past about 16 overlapping lanes they would spill into the next day.
QRectF columnRect(int col, int count, double width);
// The block area inside a column (2 points in from each side).
QRectF blockArea(int col, int count, double width);
// A gap's rectangle inside its column: 3 in from each side, at least 14 tall.
QRectF gapRect(const DayTimeline::Gap &gap, qint64 dayStart, int col, int count, double width);

// ---- texts ----

// "This week", "Last week", "Next week" or "Week of Mar 4".
QString weekTitle(const QString &weekStart, qint64 now, int firstWeekday, const Days &days);
// The week's tracked time, "12:30".
QString totalText(const Totals &totals);
// The week's money in two decimals; none without money.
std::optional<QString> amountText(const Totals &totals, const QString &currency);
QString hint();

struct DayHeader {
    QString weekday; // "MON"
    QString dayNumber; // "4"
    QString time; // "1:30", or "–" under a second
    bool timeTracked = false; // false: the dash, drawn in the separator colour
    std::optional<QString> amount; // whole units, only with money
    bool isToday = false;
    bool isFuture = false; // its day number is drawn tertiary
    QString help; // "Open Monday, Mar 4 in the Day view"
    friend bool operator==(const DayHeader &, const DayHeader &) = default;
};
DayHeader dayHeader(const Column &column, qint64 now, const Days &days, const QString &currency);

// ---- reveal ----

// The entry another screen asked to see, once it is loaded in the shown
// week: its id, and the hour to scroll to (one hour above its start).
struct Reveal {
    QString entryId;
    int hour = 0;
    friend bool operator==(const Reveal &, const Reveal &) = default;
};
std::optional<Reveal> reveal(const std::optional<CalendarReveal> &request, bool loaded, const QString &weekStart,
    const std::vector<TimeEntry> &entries, const Days &days);
// Takes the request when it can be shown: the model's request is cleared and
// the entry selected with no editor open; the caller scrolls to the hour and
// opens the editor a moment later.
std::optional<Reveal> consumeReveal(
    AppModel &model, CanvasState &state, bool loaded, const QString &weekStart, const std::vector<TimeEntry> &entries);

// ---- keys ----

struct KeyPress {
    int key = 0; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    QString text;
};
struct KeyResult {
    bool handled = false;
    std::optional<TimeEntry> deleteEntry; // delete it, with the window's undo manager
    int weekStep = 0; // −1 or +1
    bool today = false;
    friend bool operator==(const KeyResult &, const KeyResult &) = default;
};
// Return opens the selected entry's editor, Delete deletes it, Escape
// cancels a drag or else clears the selection, Left and Right step a week, T
// goes to today. A key with Ctrl, Alt or Meta is left to the menus; Shift
// does not matter.
KeyResult handleKey(CanvasState &state, const KeyPress &key, const std::vector<TimeEntry> &loaded);

} // namespace WeekCalendar
