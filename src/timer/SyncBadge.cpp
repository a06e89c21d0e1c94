/*
 * Paints the sync state as a small mark followed by one line of text. The model's signals lead
 * through follow() to setState(), which stores the state, updates the tooltip and layout, and
 * decides whether the spinner runs. The timer merely turns the angle and repaints; showing and
 * hiding the badge start and stop it as needed.
 */
#include "timer/SyncBadge.h"

#include "controls/Fonts.h"
#include "controls/Theme.h"
#include "domain/ShownText.h"
#include "model/AppModel.h"
#include "timer/TimerKit.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr qreal markFrame = 8;
constexpr qreal dot = 6;
constexpr qreal gap = 7;

const DynColor &toneColor(SyncBadgeState::Tone tone)
{
    switch (tone) {
    case SyncBadgeState::Tone::Red:
        return palette::red;
    case SyncBadgeState::Tone::Teal:
        return palette::teal;
    case SyncBadgeState::Tone::Orange:
        return palette::orange;
    case SyncBadgeState::Tone::Separator:
        // Leaves the switch for the return below, which also gives a colour for a value outside
        // the enumerators.
        break;
    }
    return palette::separator;
}

} // namespace

SyncBadge::SyncBadge(AppModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setFont(uiFont(11.5));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Steps of 30 degrees every 80 ms make a full turn in 12 steps, 960 ms.
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    if (m_model) {
        // The braces deduce a single pointer type, so a signal added here must have the same
        // signature as the others.
        for (auto changed :
            {&AppModel::sessionEndedChanged, &AppModel::syncStatusChanged, &AppModel::liveConnectedChanged,
                &AppModel::pendingIdsChanged, &AppModel::refusedChanged, &AppModel::credentialsChanged})
            connect(m_model, changed, this, &SyncBadge::follow);
    }
    follow();
}

void SyncBadge::follow()
{
    // Without a model the state last given to setState() stays.
    if (m_model)
        setState(SyncBadgeState::of(*m_model), SyncBadgeState::tooltip(*m_model));
}

void SyncBadge::setState(const SyncBadgeState &state, const QString &tooltip)
{
    // Compared before m_state is replaced. Only the text affects the width, so a change of tone or
    // spinner asks for no new layout.
    const bool resized = state.text != m_state.text;
    m_state = state;
    setPlainToolTip(this, tooltip);
    setAccessibleName(m_state.accessibleName());
    if (resized)
        updateGeometry();
    updateSpinner();
    update();
}

void SyncBadge::updateSpinner()
{
    // Visibility counts as well as the state, so a hidden badge causes no timer wakeups. Since it
    // can change without setState(), the show and hide events ask again.
    if (m_state.spinner && isVisible())
        m_spin.start();
    else
        m_spin.stop();
}

void SyncBadge::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateSpinner();
}

void SyncBadge::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateSpinner();
}

QSize SyncBadge::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounds up and adds a pixel, so at its preferred width the text is not cut short by rounding.
    return {int(std::ceil(markFrame + gap + metrics.horizontalAdvance(m_state.text))) + 1,
        int(std::ceil(std::max(markFrame, metrics.height())))};
}

QSize SyncBadge::minimumSizeHint() const
{
    // Lets a layout squeeze the badge down to the mark and about one letter with an ellipsis;
    // paintEvent() shortens the text to fit.
    return {
        int(markFrame + gap) + QFontMetrics(font()).horizontalAdvance(QStringLiteral("W\u2026")), sizeHint().height()};
}

void SyncBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal middle = height() / 2.0;
    const QRectF frame(0, middle - markFrame / 2, markFrame, markFrame);
    if (m_state.spinner) {
        // A mini progress ring: a faint track and a turning arc.
        const QColor ink = colorOf(palette::textTertiary);
        // Inset by half the 1.5 pixel pen, so the stroke's outer edge stays within the frame.
        const QRectF ring = frame.adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(QPen(withOpacity(ink, 0.3), 1.5));
        p.drawEllipse(ring);
        p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counterclockwise. The minus sign makes the
        // growing angle turn clockwise: 30 degrees starts at -480, and the arc spans 110 degrees.
        p.drawArc(ring, -m_angle * 16, 110 * 16);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(toneColor(m_state.tone)));
        p.drawEllipse(frame.center(), dot / 2, dot / 2);
    }
    const QRectF textArea(markFrame + gap, 0, width() - markFrame - gap, height());
    p.setFont(font());
    p.setPen(colorOf(palette::textTertiary));
    p.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(font()).elidedText(shownText::bounded(m_state.text), Qt::ElideRight, textArea.width()));
}
