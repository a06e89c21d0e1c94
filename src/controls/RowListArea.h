#pragma once

// A scrolling list that paints its own rows, for lists that may hold
// thousands of rows (every project of a large catalog), where a widget per
// row would not do. It never takes the keyboard and scrolls with a slim
// bar. The pointer entering a row and a click on one are reported by row.
// A screen reader finds each row as an element of its own
// (RowListAccessible.h).

#include "controls/RowListAccessible.h"

#include <QAbstractScrollArea>

class QPainter;

class RowListArea : public QAbstractScrollArea {
    Q_OBJECT

public:
    // `scrollStep`: what a wheel notch or an arrow of the bar scrolls.
    RowListArea(QWidget *parent, int scrollStep);
    ~RowListArea() override;

    // A row as a screen reader finds it.
    struct AccessibleRow {
        QString key; // the same while the row is listed, unique in the list
        QString name; // the texts it shows
        int row = -1; // what rowClicked() and rowAt() know it as; -1 for a section title
        bool highlighted = false;
        QRect rect; // in viewport coordinates
    };
    // Every row of the list, section titles included, in reading order.
    virtual int accessibleRowCount() const = 0;
    virtual AccessibleRow accessibleRow(int index) const = 0;
    // Does what a click on row `row` does.
    void press(int row) { rowClicked(row); }
    // The row under a point of the viewport, or -1.
    int rowAtPoint(const QPoint &point) const { return rowAt(point); }

    RowListAccessibility &accessibility() { return m_accessibility; }

protected:
    // The row under a point of the viewport, or -1.
    virtual int rowAt(const QPoint &point) const = 0;
    virtual void rowEntered(int row) = 0;
    virtual void rowClicked(int row) = 0;

    // The height of all rows and margins, for the scroll range.
    void setContentHeight(int height);
    // The least scrolling that shows the content from `top` to `bottom`.
    void ensureVisible(int top, int bottom);
    int scrolled() const;
    // The highlighted row's wash6 background, rounded by `radius`.
    static void paintHighlight(QPainter &painter, const QRect &row, qreal radius);

    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void updateRange();

    int m_contentHeight = 0;
    int m_entered = -1;
    int m_pressed = -1;
    RowListAccessibility m_accessibility {*this};
};
