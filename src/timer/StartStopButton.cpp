/*
 * Draws the round start/stop button and passes its presses on. follow() copies the model's running
 * state into m_look, from which the key, tooltip, name and painting are taken. A click and the
 * shortcut both end in toggle(), which leaves the look alone; the button changes when the model
 * signals runningChanged.
 */
#include "timer/StartStopButton.h"

#include "controls/Theme.h"
#include "model/AppModel.h"
#include "timer/TimerKit.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QShortcut>

#include <cmath>

StartStopButton::StartStopButton(AppModel *model, qreal size, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_size(size)
{
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, but a click does not pull the focus away from the field being edited.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_shortcut = new QShortcut(this);
    m_shortcut->setContext(Qt::WindowShortcut);
    // Held down, the key starts or stops once: a repeat would start an
    // empty timer after the line that logged time, or stop the new one.
    m_shortcut->setAutoRepeat(false);
    connect(m_shortcut, &QShortcut::activated, this, &StartStopButton::toggle);
    connect(this, &QAbstractButton::clicked, this, &StartStopButton::toggle);
    if (m_model)
        connect(m_model, &AppModel::runningChanged, this, &StartStopButton::follow);
    // A timer may already run when the button is made, and no signal would tell of it.
    follow();
}

void StartStopButton::follow()
{
    // Without a model the button shows the idle look.
    m_look = StartStopLook::of(m_model && m_model->running());
    // Swapping the key keeps exactly one of the two shortcuts live.
    m_shortcut->setKey(m_look.shortcut);
    setToolTip(m_look.tooltip);
    setAccessibleName(m_look.accessibleName);
    update();
}

void StartStopButton::toggle()
{
    if (m_model)
        toggleTimer(*m_model);
}

QSize StartStopButton::sizeHint() const
{
    // A diameter of 46 gives 46 + 2 * 6 = 58 pixels a side.
    const int side = int(std::ceil(m_size)) + 2 * shadowMargin;
    return {side, side};
}

QRectF StartStopButton::circle() const
{
    // Centred in the actual widget, whatever its size; painting and hit testing share this circle,
    // so they agree.
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - m_size / 2, centre.y() - m_size / 2, m_size, m_size};
}

bool StartStopButton::hitButton(const QPoint &pos) const
{
    const QPointF d = QPointF(pos) - circle().center();
    // Only the disc takes presses, not the shadow or the corners: at a diameter of 46, points up
    // to 23 pixels from the centre.
    return std::hypot(d.x(), d.y()) <= m_size / 2;
}

void StartStopButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = colorOf(m_look.fill == StartStopLook::Fill::Red ? palette::red : palette::blue);
    // Darkened before the shadow is made, so the shadow follows the pressed colour as well.
    if (isDown())
        fill = fill.darker(112);
    const QRectF c = circle();

    // A soft shadow of the fill at 35 %, 2 pixels down, fading over the margin.
    const QPointF shadowCentre = c.center() + QPointF(0, 2);
    const qreal reach = m_size / 2 + shadowMargin;
    QRadialGradient shadow(shadowCentre, reach);
    shadow.setColorAt(0, withOpacity(fill, 0.35));
    // Keeps full strength until 3 pixels inside the disc's radius, then fades out. At a diameter
    // of 46 the reach is 29 and this stop lies at 20 / 29, about 0.69. A diameter under 6 would
    // make the stop negative.
    shadow.setColorAt((m_size / 2 - 3) / reach, withOpacity(fill, 0.35));
    shadow.setColorAt(1, withOpacity(fill, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(shadowCentre, reach, reach);

    p.setBrush(fill);
    p.drawEllipse(c);

    const QColor white(Qt::white);
    if (m_look.running) {
        const qreal side = 0.3 * m_size;
        const qreal radius = 0.07 * m_size;
        QPainterPath square;
        square.addRoundedRect(QRectF(c.center().x() - side / 2, c.center().y() - side / 2, side, side), radius, radius);
        p.fillPath(square, white);
    } else {
        // Moved right by 3 % of the diameter, 1.38 pixels at 46.
        paintPlaySymbol(p, c.center() + QPointF(0.03 * m_size, 0), 0.34 * m_size, white);
    }
}
