#pragma once

// The body of the Week screen: the header row of days, one SheetRow per row
// of the week's sheet, the empty-state texts, the totals row and the footer
// with the Add Row button and the hint; behind them the key catcher, above
// them the tip of the cell being typed into. It draws the screen's state
// and hands every gesture to the screen's controller. Rows are kept by
// their key from one refresh to the next, so a refresh (every second while
// the clock runs) changes values in place and never rebuilds a row, a cell
// or an open edit field.

#include "controls/KeyViews.h"
#include "timesheet/DayRibbon.h"
#include "timesheet/SheetLook.h"
#include "timesheet/SheetPaint.h"
#include "timesheet/Timesheet.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

#include <array>
#include <functional>

class AppModel;
class GlassButton;
class RoleLabel;
class SheetCell;
class SheetRow;
class TipBubble;
class WeekViewController;

// A day's header: weekday, day number and the ribbon of all the day's
// entries; a click shows the day in the window's day views.
class SheetDayHeader : public QAbstractButton {
    Q_OBJECT

public:
    struct State {
        QString date;
        DayHeaderLook look;
        DayRibbon::Window window;
        // The sheet the entries come from, and the clock's minute while one of them runs.
        quint64 revision = 0;
        int runningMinute = -1;

        friend bool operator==(const State &, const State &) = default;
    };

    explicit SheetDayHeader(AppModel &model, QWidget *parent = nullptr);
    const State &state() const { return m_state; }
    const std::vector<TimeEntry> &entries() const { return m_entries; }
    // The day's entries of every row are column `col` of `sheet`, read only
    // for a new sheet.
    void setState(const State &state, const Timesheet &sheet, int col);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void takeEntries(const Timesheet &sheet, int col);

    AppModel &m_model;
    State m_state;
    std::vector<TimeEntry> m_entries;
    sheetPaint::Line m_weekday;
    sheetPaint::Line m_dayNumber;
    DayRibbon::Memo m_ribbon;
};

class SheetGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr int footerTop = 14;
    static constexpr int bottomPadding = 110;
    static constexpr int tipDrop = 50;

    SheetGrid(AppModel &model, WeekViewController &controller, KeyHandle &keys, QWidget *parent = nullptr);

    // Draws `sheet` (of `revision`, as the controller names it) with the
    // controller's focus, edit and list; `focusDay` is the day the window shows.
    void refresh(const Timesheet &sheet, quint64 revision, const QString &focusDay);

    KeyCatcher *catcher() const { return m_catcher; }
    SheetRow *row(const QString &key) const { return m_rows.value(key); }
    SheetCell *cell(const QString &key, int col) const;
    // The cell with the open edit field, if any.
    SheetCell *editingCell() const;
    SheetDayHeader *dayHeader(int col) const { return m_dayHeaders[size_t(col)]; }
    GlassButton *addRowButton() const { return m_addRow; }
    TipBubble *tipBubble() const { return m_tip; }
    QWidget *emptyState() const { return m_empty; }
    QWidget *totalsRow() const { return m_totals; }
    // Row keys in the order shown.
    const QStringList &order() const { return m_order; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The person clicked a day header.
    void dayPicked(const QString &day);
    void addRowClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    SheetRow *makeRow(const QString &key);
    int rowIndex(const QString &key) const;
    void layOut();
    int contentHeight() const;
    void placeTip();

    AppModel &m_model;
    WeekViewController &m_controller;
    KeyCatcher *m_catcher = nullptr;
    std::array<SheetDayHeader *, SheetColumns::dayCount> m_dayHeaders {};
    QHash<QString, SheetRow *> m_rows;
    QStringList m_order;
    quint64 m_revision = 0;
    QWidget *m_empty = nullptr;
    RoleLabel *m_emptyTitle = nullptr;
    QWidget *m_totals = nullptr;
    GlassButton *m_addRow = nullptr;
    RoleLabel *m_hint = nullptr;
    TipBubble *m_tip = nullptr;
    // "Project · task" and "Total" over the columns.
    std::array<sheetPaint::Line, 2> m_headings;
};
