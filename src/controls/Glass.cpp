/*
 * Paints glass surfaces and their shadows, and fits windows to the presence of an X11 compositor.
 * `prepareGlassWindow` records the answer in the window's translucency attribute, which
 * `setGlassWindowShape` reads, so it has to run first.
 */
#include "controls/Glass.h"

#include "controls/Theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <X11/Xlib.h>

bool compositorRunning()
{
    // Null when Qt does not run on X11, which counts as no compositor.
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // A compositing manager owns the selection named after its screen, such as `_NET_WM_CM_S0` for
    // screen 0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return selection != None && XGetSelectionOwner(display, selection) != None;
}

void paintGlass(QPainter &p, const QPainterPath &shape, qreal opacity)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // `opacity` affects the fill alone; the hairline keeps its strength.
    p.fillPath(shape, withOpacity(colorOf(palette::surface), opacity));
    // A one-pixel pen on the edge, clipped to the inside: half a pixel of hairline.
    p.setClipPath(shape);
    p.strokePath(shape, QPen(colorOf(palette::wash7), 1.0));
    p.restore();
}

void paintGlass(QPainter &p, const QRectF &rect, qreal radius, qreal opacity)
{
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    paintGlass(p, shape, opacity);
}

void paintGlassShadow(QPainter &p, const QPainterPath &shape, qreal spread)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Rings of falling strength around the shape, a little lower than it.
    const int steps = qMax(1, int(spread));
    p.translate(0, spread / 4);
    // Widest ring first; half of each pen lies outside the shape. With a spread of 8, ring 8 has
    // alpha 0 and width 16, ring 4 alpha 7 and width 8.
    for (int i = steps; i >= 1; --i) {
        const qreal t = qreal(i) / steps;
        p.setPen(QPen(QColor(0, 0, 0, int(28 * (1 - t) * (1 - t))), 2 * i * spread / steps));
        p.drawPath(shape);
    }
    p.restore();
}

bool prepareGlassWindow(QWidget *window)
{
    const bool translucent = compositorRunning();
    window->setAttribute(Qt::WA_TranslucentBackground, translucent);
    window->setAttribute(Qt::WA_NoSystemBackground, translucent);
    return translucent;
}

void setGlassWindowShape(QWidget *window, const QPainterPath &shape)
{
    if (window->testAttribute(Qt::WA_TranslucentBackground)) {
        window->clearMask();
        return;
    }
    // Without translucency the corners are cut by a mask in whole pixels.
    window->setMask(QRegion(shape.toFillPolygon().toPolygon()));
}
