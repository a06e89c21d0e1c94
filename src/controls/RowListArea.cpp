/*
 * Runs the scrolling and pointer handling of a list whose subclass measures and paints the rows.
 * The subclass reports its content height, which together with the viewport height sets the scroll
 * range, and turns points into row numbers through rowAt(). Mouse events become rowEntered() and
 * rowClicked() calls, with the entered and pressed rows remembered between events.
 */
#include "controls/RowListArea.h"

#include "controls/Theme.h"
#include "controls/ThinScrollBar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

RowListArea::RowListArea(QWidget *parent, int scrollStep)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(scrollStep);
    makeThin(verticalScrollBar());
    // Without tracking, moves would arrive only while a button is held, and hovering would not be
    // reported.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    RowListAccessibility::install();
}

RowListArea::~RowListArea()
{
    // The rows' elements leave the accessibility cache now, while the rows
    // they read from exist and the cache certainly does.
    m_accessibility.clear();
}

void RowListArea::setContentHeight(int height)
{
    m_contentHeight = height;
    updateRange();
    viewport()->update();
}

int RowListArea::scrolled() const
{
    return verticalScrollBar()->value();
}

void RowListArea::ensureVisible(int top, int bottom)
{
    QScrollBar *bar = verticalScrollBar();
    // With a viewport 248 high at scroll position 0, a row from 248 to 278 moves the bar to 30,
    // just enough to show its lower edge.
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

void RowListArea::paintHighlight(QPainter &p, const QRect &row, qreal radius)
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(row), radius, radius);
    p.fillPath(shape, colorOf(palette::wash6));
}

void RowListArea::updateRange()
{
    verticalScrollBar()->setPageStep(viewport()->height());
    // Content 300 high in a viewport of 248 scrolls from 0 to 52; content that fits gives the
    // range 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
}

void RowListArea::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRange();
}

void RowListArea::scrollContentsBy(int, int)
{
    viewport()->update();
}

void RowListArea::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    // Moves within one row are not repeated, so a highlight changed by other means is not pulled
    // back by each small movement.
    if (row != m_entered) {
        m_entered = row;
        if (row >= 0)
            rowEntered(row);
    }
}

void RowListArea::leaveEvent(QEvent *)
{
    // Forgetting the row lets the pointer report it again when it comes back to the same one.
    m_entered = -1;
}

void RowListArea::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
}

void RowListArea::mouseReleaseEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint());
    // Press and release must fall on the same row; dragging to another row or off the rows cancels
    // the click.
    const bool clicked = event->button() == Qt::LeftButton && row >= 0 && row == m_pressed;
    m_pressed = -1;
    if (clicked)
        rowClicked(row);
}
