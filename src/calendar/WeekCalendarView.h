#pragma once

// The Calendar section: a week of day columns over 24 hours. Its entries
// load by week, member and session and stay current; overlapping blocks
// stand side by side, billable ones tinted and the others outlined, with
// dashed gaps of untracked time between them. Blocks are added, moved and
// resized by dragging; a click opens a block's editor and a gap's form.
// Above the grid: the week's title, total, amount and legend, and one
// header per day with its time and money. Keys: Return, Delete, Escape,
// Left and Right, T.

#include "calendar/EntryCanvas.h"
#include "calendar/WeekCalendar.h"
#include "controls/KeyViews.h"
#include "domain/FigureKey.h"

#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class KeyedEntryRange;
class QScrollArea;

// The hour grid: the 50-point gutter of hour labels, the seven columns
// (8 points down from the top, with 100 points of room below the last
// hour), the current time.
class WeekGridCanvas : public EntryCanvas {
    Q_OBJECT

public:
    static constexpr double topMargin = 8;
    static constexpr double bottomRoom = 100;

    WeekGridCanvas(AppModel &model, UndoManager *undoManager, QWidget *parent = nullptr);

    // The week and its loaded entries (the evening before included).
    void setWeek(const QString &weekStart, std::vector<TimeEntry> entries);
    const std::vector<WeekCalendar::Column> &columns() const { return m_columns; }
    const std::optional<WeekCalendar::Today> &today() const { return m_today; }

    QPointF origin() const override { return {WeekCalendar::gutter, topMargin}; }
    QStringList dates() const override { return m_dates; }
    const std::vector<TimeEntry> &entries() const override { return m_entries; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The clock moved on: repaints the current time and what grew with it.
    void tick();

protected:
    QRectF gapRect(int col, const DayTimeline::Gap &gap) const override;
    void paintGap(QPainter &painter, const QRectF &rect, const DayTimeline::Gap &gap, bool hovered) const override;
    QString gapTooltip(const QRectF &rect, const DayTimeline::Gap &gap, const QPointF &point) const override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void recompute(bool everything);
    FigureKey clockKey(qint64 now, const QString &todayKey, const Days &days) const;
    // The entries filed under a day of the week, kept until the entries change.
    const std::vector<TimeEntry> &filedUnder(const QString &date) const;
    double columnsWidth() const;
    QRegion nowRegion() const;

    QString m_weekStart;
    QStringList m_dates;
    std::vector<TimeEntry> m_entries;
    std::vector<WeekCalendar::Column> m_columns;
    std::optional<WeekCalendar::Today> m_today;
    QString m_nowText;
    WeekCalendar::NowLabelFit m_nowFit;
    FigureKey m_clockKey;
    mutable std::map<QString, std::vector<TimeEntry>> m_filed;
};

class WeekCalendarView : public QWidget {
    Q_OBJECT

public:
    // `undoManager`: the window's.
    WeekCalendarView(AppModel &model, UndoManager *undoManager, QWidget *parent = nullptr);
    ~WeekCalendarView() override;

    // The day key of the week's first day. Another week drops the open
    // editor and any drag; the selection and an open gap form stay.
    void setWeekStart(const QString &weekStart);
    const QString &weekStart() const { return m_weekStart; }

    // The host's answers: open a day in the Day view, move by weeks, go to today.
    void setOpenDay(std::function<void(const QString &)> openDay) { m_openDay = std::move(openDay); }
    void setOnStep(std::function<void(int)> onStep) { m_onStep = std::move(onStep); }
    void setOnToday(std::function<void()> onToday) { m_onToday = std::move(onToday); }

    WeekGridCanvas *grid() const { return m_grid; }
    QScrollArea *scrollArea() const { return m_scroll; }
    KeyHandle &keys() { return m_keys; }
    const std::vector<TimeEntry> &entries() const;
    bool loaded() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    class Header;
    class DayHeader;
    class Card;

    void entriesArrived();
    void refreshTexts();
    bool handleKey(QKeyEvent *event);
    void scrollToHour(int hour);
    void scrollToWorkingHour();
    void revealIfRequested();

    AppModel &m_model;
    UndoManager *m_undoManager = nullptr;
    QString m_weekStart;
    KeyedEntryRange *m_range = nullptr;
    KeyHandle m_keys;
    Header *m_header = nullptr;
    Card *m_card = nullptr;
    std::vector<DayHeader *> m_dayHeaders;
    QWidget *m_scrollbarRoom = nullptr;
    QScrollArea *m_scroll = nullptr;
    WeekGridCanvas *m_grid = nullptr;
    QStringList m_loadedIds;
    bool m_shown = false;
    FigureKey m_textsKey;

    std::function<void(const QString &)> m_openDay;
    std::function<void(int)> m_onStep;
    std::function<void()> m_onToday;
};
