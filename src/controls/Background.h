#pragma once

// The window background: the canvas colour with three soft glows of colour,
// blue at the top left, teal at the bottom right and amber at the top right
// of centre. Their radii follow the width, but never shrink below those of
// a 700-pixel-wide window.

#include "domain/ProjectColor.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

class QPainter;

struct GlowRadii {
    qreal blue = 0;
    qreal teal = 0;
    qreal amber = 0;

    friend bool operator==(const GlowRadii &, const GlowRadii &) = default;
};

// max(700, width) × 0.5, 0.55 and 0.38.
GlowRadii glowRadii(qreal width);

void paintQuorvaneBackground(QPainter &painter, const QRectF &area, ColorScheme scheme);

// The background as a widget: the signed-in window's container.
class QuorvaneBackground : public QWidget {
    Q_OBJECT

public:
    explicit QuorvaneBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_drawn; // the glows at a quarter of the size
    QSize m_drawnFor;
    ColorScheme m_drawnScheme {};
};
