#pragma once

// "Glass": the surface colour at about 85 % over whatever lies behind, with a
// half-pixel wash7 hairline; no backdrop blur. Inside a window it is painted
// over the window's own background. A top-level window of glass (popovers,
// floating panels) can only be see-through when an X compositing manager
// runs; without one it is painted opaque and cut to its rounded shape with a
// mask, and casts no shadow.

#include <QPainterPath>
#include <QRectF>

class QPainter;
class QWidget;

// How see-through glass is.
inline constexpr qreal glassOpacity = 0.85;

// Whether a compositing manager owns _NET_WM_CM_S<screen> on this X display.
// False without an X11 display (offscreen, Wayland).
bool compositorRunning();

// Fills `shape` with the surface colour at `opacity` and draws the wash7
// hairline inside its edge.
void paintGlass(QPainter &painter, const QPainterPath &shape, qreal opacity = glassOpacity);
void paintGlass(QPainter &painter, const QRectF &rect, qreal radius, qreal opacity = glassOpacity);

// A soft shadow under `shape`, spreading `spread` pixels: only for
// translucent top-level windows, which leave that margin around their shape.
void paintGlassShadow(QPainter &painter, const QPainterPath &shape, qreal spread);

// Makes `window` (a frameless top-level) ready to show glass: translucent
// when a compositor runs, else opaque. Call before it is first shown;
// returns whether it is translucent.
bool prepareGlassWindow(QWidget *window);
// Cuts an opaque glass window to `shape` (in its own coordinates); a
// translucent one needs no mask and keeps none.
void setGlassWindowShape(QWidget *window, const QPainterPath &shape);
