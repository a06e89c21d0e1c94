#pragma once

// The shell's own symbols, painted like the controls kit's: the stopwatch of
// the tray item and the panel, and the panel footer's window, gear and power
// buttons.

#include "controls/Theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QRectF>

class QPainter;

enum class ShellGlyph {
    stopwatch,
    stopwatchFill, // the tray item while a timer runs
    window,
    gear,
    power,
};

// Paints `glyph` centred in `box`, `size` logical pixels high, in `color`;
// `stroke` is the line width at a size of 16.
void paintShellGlyph(
    QPainter &painter, ShellGlyph glyph, const QRectF &box, const QColor &color, qreal size, qreal stroke = 1.5);

// The tray item's icon: the stopwatch in the desktop's text colour, at the
// sizes trays ask for.
QIcon trayIcon(bool running, const QColor &color);

// A symbol in a palette colour; dimmed while pressed or disabled, no bezel.
class ShellGlyphButton : public QAbstractButton {
    Q_OBJECT

public:
    ShellGlyphButton(ShellGlyph glyph, qreal symbolSize, const DynColor &color, int side, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShellGlyph m_glyph;
    qreal m_symbolSize;
    DynColor m_color;
    int m_side;
};

// A symbol on its own, as a picture.
class ShellGlyphView : public QWidget {
    Q_OBJECT

public:
    ShellGlyphView(ShellGlyph glyph, qreal symbolSize, qreal stroke, const DynColor &color, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ShellGlyph m_glyph;
    qreal m_symbolSize;
    qreal m_stroke;
    DynColor m_color;
};
