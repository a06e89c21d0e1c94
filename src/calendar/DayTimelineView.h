#pragma once

// The day timeline: one day as a vertical scale of hours with the day's
// entries as blocks (side by side where they overlap), its untracked gaps
// and, on today, the current time. It edits with the week calendar's drag
// machine and writes: a drag on empty time adds an entry, a drag on a block
// moves it, a drag on a grip resizes it, a click on a block only selects it,
// a double click or "Add Time" adds up to an hour and opens its editor.
//
// The host gives the day, its entries (deleted ones left out) and a title,
// and shares the selection.

#include "calendar/DayTimelineLayout.h"
#include "calendar/EntryCanvas.h"
#include "calendar/WeekCalendar.h"
#include "domain/FigureKey.h"

#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;

// The painted content of the timeline's scroll area: the hour scale, the
// canvas of blocks and gaps (from 52 points in, 8 down) and the now line.
class DayTimelineCanvas : public EntryCanvas {
    Q_OBJECT

public:
    static constexpr double topMargin = 8;
    static constexpr double trailingMargin = 10;
    static constexpr double bottomRoom = 12;

    DayTimelineCanvas(AppModel &model, UndoManager *undoManager, double hourHeight, QWidget *parent = nullptr);

    void setDay(const QString &day);
    void setEntries(std::vector<TimeEntry> entries);
    const QString &day() const { return m_day; }
    const DayTimelineLayout::HourRange &hours() const { return m_hours; }
    double hourHeight() const { return m_hourHeight; }
    // The line of an hour in the canvas's coordinates.
    double hourY(int hour) const;
    // The current time's line; far off on another day.
    double nowLineY() const;

    QPointF origin() const override { return {DayTimelineLayout::canvasInset, topMargin}; }
    QStringList dates() const override { return {m_day}; }
    const std::vector<TimeEntry> &entries() const override { return m_entries; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The clock moved on: repaints the now line and what grew with it.
    void tick();

protected:
    QRectF gapRect(int col, const DayTimeline::Gap &gap) const override;
    void paintGap(QPainter &painter, const QRectF &rect, const DayTimeline::Gap &gap, bool hovered) const override;
    QString gapTooltip(const QRectF &rect, const DayTimeline::Gap &gap, const QPointF &point) const override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout(const QRegion &extra = QRegion());
    // What of the layout moves with the clock; relaid when it changed.
    FigureKey clockKey() const;
    double blocksWidth() const;
    bool isToday() const;
    qint64 dayStart() const;
    QRect nowStrip(double y) const;

    QString m_day;
    std::vector<TimeEntry> m_entries;
    double m_hourHeight;
    DayTimelineLayout::HourRange m_hours;
    double m_nowY = DayTimelineLayout::offCanvas;
    QString m_nowText;
    WeekCalendar::NowLabelFit m_nowFit;
    FigureKey m_clockKey;
    struct DayStart {
        QString day;
        Days days;
        qint64 at = 0;
    };
    mutable std::optional<DayStart> m_dayStart;
};

class DayTimelineView : public QWidget {
    Q_OBJECT

public:
    // `undoManager`: the window's.
    DayTimelineView(AppModel &model, UndoManager *undoManager, double hourHeight = 54, QWidget *parent = nullptr);

    // Another day: its editor, gap form and any drag are dropped.
    void setDay(const QString &day);
    const QString &day() const { return m_canvas->day(); }
    void setEntries(std::vector<TimeEntry> entries);
    // The heading ("Today", a weekday); none draws no header.
    void setTitle(std::optional<QString> title);

    std::optional<QString> selection() const { return m_canvas->state().selectedId; }
    void setSelection(const std::optional<QString> &id);

    DayTimelineCanvas *canvas() const { return m_canvas; }
    QScrollArea *scrollArea() const { return m_scroll; }

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Header;

    void scheduleScroll();

    AppModel &m_model;
    Header *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    DayTimelineCanvas *m_canvas = nullptr;
    std::optional<QString> m_firstLocalDate;
    bool m_shown = false;
};
