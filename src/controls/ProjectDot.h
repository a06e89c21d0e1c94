#pragma once

// The small dot that marks a project beside its name: a disc of the
// project's colour, or a ring of it when not filled.

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;

// Paints the dot, `size` pixels across, centred in `frame`. The ring is a
// 1.5-pixel stroke inside the circle's edge, so it never exceeds `size`.
void paintProjectDot(QPainter &painter, const QRectF &frame, const QColor &color, bool filled, qreal size);

class ProjectDot : public QWidget {
    Q_OBJECT

public:
    explicit ProjectDot(QWidget *parent = nullptr);
    ProjectDot(const QColor &color, bool filled, qreal size, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool isFilled() const { return m_filled; }
    void setFilled(bool filled);
    qreal dotSize() const { return m_size; }
    void setDotSize(qreal size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_filled = true;
    qreal m_size = 8;
};
