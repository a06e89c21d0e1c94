#pragma once

// What the week grid shows, worked out without drawing: where its columns
// sit, and the texts, marks and colour roles of its rows, cells, day
// headers, totals and entry lists. The widgets paint these values; they
// decide nothing of their own.

#include "controls/Theme.h"
#include "domain/Catalog.h"
#include "domain/Days.h"
#include "timesheet/CellTip.h"
#include "timesheet/Timesheet.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>

// The grid's columns. The fixed columns line up from the trailing edge in
// every row; the label column takes what is left. Sheet rows pad their rate
// column on the trailing side, and their label column gives up that much
// width, so the day columns stay aligned.
//
// Where a row at the columns' natural widths does not fit (the narrowest
// window), the columns narrow in turn, each to its own least: the label
// first, then the rate, the total and last the days, so that the week's
// total stays in view without a sideways scroll.
struct SheetColumns {
    static constexpr int leadingPadding = 6;
    static constexpr int labelMinimum = 128; // the label's least at natural widths
    static constexpr int naturalRateWidth = 70;
    static constexpr int ratePadding = 4; // sheet rows only
    static constexpr int naturalDayWidth = 60;
    static constexpr int naturalTotalWidth = 76;
    static constexpr int trailingPadding = 6;
    static constexpr int dayCount = 7;
    // What each column keeps however narrow the grid: the label a few
    // letters of a name, the rate "$125.50", a day its hours over the
    // ribbon, the total "€1,579.00".
    static constexpr int labelLeast = 80;
    static constexpr int rateLeast = 52;
    static constexpr int dayLeast = 50;
    static constexpr int totalLeast = 66;

    static constexpr int headerHeight = 64;
    static constexpr int rowHeight = 56;
    static constexpr int totalsHeight = 54;

    int labelX = 0;
    int labelWidth = 0;
    int rateX = 0; // the rate column, without its padding
    int rateWidth = naturalRateWidth;
    std::array<int, dayCount> dayX {};
    int dayWidth = naturalDayWidth;
    int totalX = 0; // the total column, without its trailing padding
    int totalWidth = naturalTotalWidth;

    // For a row `width` wide; `ratePadded` for sheet rows. Every row of a
    // grid, padded or not, gets the same rate, day and total columns.
    static SheetColumns of(int width, bool ratePadded);
    // The narrowest a sheet row is at the natural widths.
    static constexpr int naturalWidth()
    {
        return leadingPadding + labelMinimum + naturalRateWidth + ratePadding + dayCount * naturalDayWidth
            + naturalTotalWidth + trailingPadding;
    }
    // The narrowest a row can be, every column at its least.
    static constexpr int minimumWidth()
    {
        return leadingPadding + labelLeast + rateLeast + ratePadding + dayCount * dayLeast + totalLeast
            + trailingPadding;
    }
    // The day column at x, or -1.
    int dayAt(int x) const;
};

// "$150" for a rate of whole units, "$125.50" otherwise.
QString rateText(qint64 cents, const QString &currency);

// The texts and marks of one sheet row.
struct RowLook {
    QString title;
    QString subtitle;
    bool notBilled = false;
    // The rate as text, shown only when the row is billed and the rate is known.
    std::optional<QString> rate;
    QString total; // the hours, or "–"
    DynColor totalColor;
    // Under the hours, only for a row with time: "not billed" or the amount.
    std::optional<QString> totalDetail;
    DynColor totalDetailColor;
    bool running = false;

    // `rate` and `rateCurrency` come from the screen's rate rule for the row;
    // `currency` is the model's.
    static RowLook of(const Timesheet::Row &row, const Catalog &catalog, std::optional<qint64> rate,
        const QString &rateCurrency, const QString &currency);

    friend bool operator==(const RowLook &, const RowLook &) = default;
};

// The title and the second line of a row's label.
std::pair<QString, QString> rowTitles(const Timesheet::Row &row, const Catalog &catalog);
// A row without time follows its project's billable flag (no project, or an
// unknown one, is not billed); a row with time is not billed when none of
// its entries is.
bool rowNotBilled(const Timesheet::Row &row, const Catalog &catalog);

// What one cell shows when it is not being edited.
struct CellLook {
    bool empty = true; // under a second: a blank line, no ribbon
    bool locked = false;
    bool running = false;
    QString hours;

    static CellLook of(const Timesheet::Cell &cell);
};

// "9:00 AM – 10:30 AM  1:30  Homepage layout"; "now" for a running end.
QString cellEntryLine(const TimeEntry &entry, qint64 now, const Days &days);
// The entry lines joined by line breaks; empty for a cell without entries.
QString cellToolTip(const Timesheet::Cell &cell, qint64 now, const Days &days);
// "Website, empty" or "Website, 1:30".
QString cellAccessibleLabel(const QString &title, const Timesheet::Cell &cell);
// "Hours for Website on Monday".
QString cellFieldLabel(const QString &title, const QString &date, const Days &days);

// The text and colour of a tip bubble's tone.
DynColor tipColor(CellTip::Tone tone);

// One day header of the grid.
struct DayHeaderLook {
    QString weekday; // "MON"
    QString dayNumber; // "15"
    bool today = false;
    bool future = false;
    bool focused = false; // the window shows this day
    QString accessibleLabel; // "Monday, Dec 15"

    static DayHeaderLook of(const QString &date, const QString &today, const QString &focusDay, const Days &days);

    friend bool operator==(const DayHeaderLook &, const DayHeaderLook &) = default;
};

// A day's total under its column: the hours or "–", and the money in whole
// units only on days that have any.
struct DayTotalLook {
    QString hours;
    bool dash = false;
    std::optional<QString> amount;

    static DayTotalLook of(const Timesheet::Day &day, const QString &currency);

    friend bool operator==(const DayTotalLook &, const DayTotalLook &) = default;
};

// The week's hours, always; its money with cents, always (zero when none).
std::pair<QString, QString> weekTotalTexts(const Timesheet &sheet, const QString &currency);

// "Monday, Dec 15".
QString longDayLabel(const QString &date, const Days &days);

// One line of a cell's entry list.
struct CellEntryLook {
    QString range; // "9:00 AM – 10:30 AM", or "9:00 AM – now"
    QString description; // or "(no description)"
    bool placeholder = false;
    QString duration;

    static CellEntryLook of(const TimeEntry &entry, qint64 now, const Days &days);
};

// The first day of the week that holds `today`.
QString currentWeekStart(const QString &today, int firstWeekday, const Days &days);

// The usage hint under the grid.
QString sheetHint();
