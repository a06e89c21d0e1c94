#pragma once

// The block over the week grid: the week's name and its total in large
// figures, three figures for the week (billable, not billed, earned), and a
// bar split into one segment per project by the time tracked on it. Painted
// as one piece and updated in place every second.

#include "timesheet/Timesheet.h"
#include "timesheet/WeekHeaderLook.h"

#include <QWidget>

#include <functional>
#include <memory>

class QPainter;

class AppModel;

class WeekHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 8;
    static constexpr int padding = 4;

    explicit WeekHeader(AppModel &model, QWidget *parent = nullptr);

    struct State {
        QString title;
        QString total;
        std::vector<WeekHeaderLook::Stat> stats;
        std::vector<WeekHeaderLook::Share> shares;
    };
    void setWeek(const QString &weekStart, const Timesheet &sheet);
    // The clock moved and no text with it: the bar follows the running time.
    void moveBar(const Timesheet &sheet);
    // The sheet as it is now, for tooltips between the bar's moves.
    void setSheetSource(std::function<std::shared_ptr<const Timesheet>()> source);
    const State &state() const { return m_state; }

    // The share bar's segments, in widget coordinates.
    std::vector<QRectF> segmentRects() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool showsBar(const std::vector<WeekHeaderLook::Share> &shares) const;
    QRectF barRect() const;
    qreal barWidth() const;
    // The bar's pixels and a pixel around them.
    QRect barArea() const;
    // Everything above it.
    QRect textArea() const;
    void paintTexts(QPainter &p);
    void paintBar(QPainter &p);
    int topHeight() const;
    qint64 secondsNow(const WeekHeaderLook::Share &share) const;

    AppModel &m_model;
    State m_state;
    // The week's total when the bar's shares were counted.
    qint64 m_barSeconds = 0;
    std::function<std::shared_ptr<const Timesheet>()> m_sheetSource;
};
