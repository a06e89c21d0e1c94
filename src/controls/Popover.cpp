#include "controls/Popover.h"

#include "controls/Glass.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace {

// The shadow around a translucent popover (none without a compositor).
constexpr int shadowMargin = 10;

enum class Side { top, bottom, left, right };

Side sideOf(Popover::Edge edge, Qt::LayoutDirection direction)
{
    switch (edge) {
    case Popover::Edge::top:
        return Side::top;
    case Popover::Edge::bottom:
        return Side::bottom;
    case Popover::Edge::leading:
        return direction == Qt::RightToLeft ? Side::right : Side::left;
    case Popover::Edge::trailing:
        return direction == Qt::RightToLeft ? Side::left : Side::right;
    }
    return Side::bottom;
}

Popover::Edge opposite(Popover::Edge edge)
{
    switch (edge) {
    case Popover::Edge::top:
        return Popover::Edge::bottom;
    case Popover::Edge::bottom:
        return Popover::Edge::top;
    case Popover::Edge::leading:
        return Popover::Edge::trailing;
    case Popover::Edge::trailing:
        return Popover::Edge::leading;
    }
    return Popover::Edge::bottom;
}

bool vertical(Side side)
{
    return side == Side::top || side == Side::bottom;
}

// The room on a side of the anchor, within the screen's margins.
int roomOn(Side side, const QRect &anchor, const QRect &screen)
{
    const int m = Popover::screenMargin;
    switch (side) {
    case Side::top:
        return anchor.top() - (screen.top() + m);
    case Side::bottom:
        return screen.bottom() - m - anchor.bottom();
    case Side::left:
        return anchor.left() - (screen.left() + m);
    case Side::right:
        return screen.right() - m - anchor.right();
    }
    return 0;
}

} // namespace

Popover::Placement Popover::place(
    const QRect &anchor, const QSize &content, Edge preferred, const QRect &screen, Qt::LayoutDirection direction)
{
    Edge edge = preferred;
    Side side = sideOf(edge, direction);
    const auto needed
        = [&](Side s) { return vertical(s) ? content.height() + arrowDepth : content.width() + arrowDepth; };
    if (roomOn(side, anchor, screen) < needed(side)) {
        const Side other = sideOf(opposite(edge), direction);
        // The other side when it has room, or at least more of it.
        if (roomOn(other, anchor, screen) >= needed(other)
            || roomOn(other, anchor, screen) > roomOn(side, anchor, screen)) {
            edge = opposite(edge);
            side = other;
        }
    }

    const QSize size = vertical(side) ? QSize(content.width(), content.height() + arrowDepth)
                                      : QSize(content.width() + arrowDepth, content.height());
    const int m = screenMargin;
    const auto clampAlong = [](int start, int length, int low, int high) {
        // Keeps [start, start + length) inside [low, high]; the low end wins when it cannot.
        return std::max(low, std::min(start, high - length + 1));
    };
    const int tip = arrowWidth / 2 + cornerRadius;
    Placement out;
    out.edge = edge;
    if (vertical(side)) {
        const int x
            = clampAlong(anchor.center().x() - size.width() / 2, size.width(), screen.left() + m, screen.right() - m);
        const int y = side == Side::bottom ? anchor.bottom() + 1 : anchor.top() - size.height();
        out.geometry = QRect(QPoint(x, y), size);
        out.arrowAt = std::clamp(
            anchor.center().x() - x, std::min(tip, size.width() / 2), std::max(size.width() - tip, size.width() / 2));
    } else {
        const int y
            = clampAlong(anchor.center().y() - size.height() / 2, size.height(), screen.top() + m, screen.bottom() - m);
        const int x = side == Side::right ? anchor.right() + 1 : anchor.left() - size.width();
        out.geometry = QRect(QPoint(x, y), size);
        out.arrowAt = std::clamp(anchor.center().y() - y, std::min(tip, size.height() / 2),
            std::max(size.height() - tip, size.height() / 2));
    }
    return out;
}

Popover::Popover(QWidget *host)
    : QWidget(host, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    // Qt passes on the press that closes the last popup only on some
    // platforms (not on X11): the popover passes it on itself, everywhere.
    setAttribute(Qt::WA_NoMouseReplay);
    m_translucent = prepareGlassWindow(this);
    // A popup is a window of its own, which a hiding section or window does
    // not hide: the host's hiding closes it.
    if (host)
        host->installEventFilter(this);
}

void Popover::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    if (content) {
        content->setParent(this);
        content->show();
    }
}

void Popover::open(QWidget *anchor, Edge preferred)
{
    open(QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()), preferred);
}

void Popover::open(const QRect &anchor, Edge preferred)
{
    QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen && parentWidget())
        screen = parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available
        = screen ? screen->availableGeometry() : QRect(anchor.center() - QPoint(2000, 2000), QSize(4000, 4000));
    const QSize size = m_content ? m_content->sizeHint()
                                       .expandedTo(m_content->minimumSizeHint())
                                       .expandedTo(m_content->minimumSize())
                                       .boundedTo(m_content->maximumSize())
                                 : QSize(40, 40);
    m_anchor = anchor;
    m_placement = place(anchor, size, preferred, available, layoutDirection());

    const int margin = m_translucent ? shadowMargin : 0;
    setGeometry(m_placement.geometry.adjusted(-margin, -margin, margin, margin));
    if (m_content)
        m_content->setGeometry(cardRect());
    setGlassWindowShape(this, cardShape());
    show();
    raise();
    update();
}

QRect Popover::frameRect() const
{
    const int margin = m_translucent ? shadowMargin : 0;
    return QRect(QPoint(margin, margin), m_placement.geometry.size());
}

QRect Popover::cardRect() const
{
    QRect card = frameRect();
    switch (sideOf(m_placement.edge, layoutDirection())) {
    case Side::bottom:
        card.setTop(card.top() + arrowDepth);
        break;
    case Side::top:
        card.setBottom(card.bottom() - arrowDepth);
        break;
    case Side::right:
        card.setLeft(card.left() + arrowDepth);
        break;
    case Side::left:
        card.setRight(card.right() - arrowDepth);
        break;
    }
    return card;
}

QPainterPath Popover::cardShape() const
{
    const QRectF card(cardRect());
    const QRectF frame(frameRect());
    const Side side = sideOf(m_placement.edge, layoutDirection());
    const qreal at = m_placement.arrowAt + (vertical(side) ? frame.left() : frame.top());
    const qreal half = arrowWidth / 2.0;
    const qreal r = cornerRadius;

    // One outline, clockwise from the top-left corner, with the arrow on its side.
    QPainterPath path;
    path.moveTo(card.left() + r, card.top());
    if (side == Side::bottom) {
        path.lineTo(at - half, card.top());
        path.lineTo(at, frame.top());
        path.lineTo(at + half, card.top());
    }
    path.arcTo(QRectF(card.right() - 2 * r, card.top(), 2 * r, 2 * r), 90, -90);
    if (side == Side::left) {
        path.lineTo(card.right(), at - half);
        path.lineTo(frame.right(), at);
        path.lineTo(card.right(), at + half);
    }
    path.arcTo(QRectF(card.right() - 2 * r, card.bottom() - 2 * r, 2 * r, 2 * r), 0, -90);
    if (side == Side::top) {
        path.lineTo(at + half, card.bottom());
        path.lineTo(at, frame.bottom());
        path.lineTo(at - half, card.bottom());
    }
    path.arcTo(QRectF(card.left(), card.bottom() - 2 * r, 2 * r, 2 * r), 270, -90);
    if (side == Side::right) {
        path.lineTo(card.left(), at + half);
        path.lineTo(frame.left(), at);
        path.lineTo(card.left(), at - half);
    }
    path.arcTo(QRectF(card.left(), card.top(), 2 * r, 2 * r), 180, -90);
    path.closeSubpath();
    return path;
}

void Popover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPainterPath shape = cardShape();
    if (m_translucent)
        paintGlassShadow(p, shape, shadowMargin);
    paintGlass(p, shape, m_translucent ? glassOpacity : 1.0);
}

void Popover::keyPressEvent(QKeyEvent *event)
{
    // Keys the content leaves alone end here: Escape closes this popover only.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    event->ignore();
    emit unhandledKey(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

void Popover::mousePressEvent(QMouseEvent *event)
{
    const bool outside = !rect().contains(event->position().toPoint());
    const bool onAnchor = outside && m_anchor.contains(event->globalPosition().toPoint());
    // Closes this popover (and any popup above it) on a press outside it.
    QWidget::mousePressEvent(event);
    if (outside && !onAnchor && !isVisible())
        passOnOutsidePress(event);
}

void Popover::passOnOutsidePress(const QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    QWidget *target = QApplication::activePopupWidget();
    if (target) {
        // Nested: only into the popup beneath; outside it too the press is used up.
        if (!target->geometry().contains(global))
            return;
    } else {
        QWidget *under = QApplication::widgetAt(global);
        if (!under || !under->isEnabled())
            return;
        target = under->window();
        // Never past a modal window that opened meanwhile.
        if (QWidget *modal = QApplication::activeModalWidget(); modal && target != modal)
            return;
        if (!target->isActiveWindow())
            target->activateWindow();
    }
    QWindow *window = target->windowHandle();
    if (!window)
        return;
    // Sent at once, not posted: the release that follows is already on its
    // way and must find the press delivered, so that it ends a click.
    const QPointF local = window->mapFromGlobal(QPointF(global));
    QMouseEvent press(QEvent::MouseButtonPress, local, local, QPointF(global), event->button(), event->buttons(),
        event->modifiers(), event->pointingDevice());
    press.setTimestamp(event->timestamp());
    QCoreApplication::sendEvent(window, &press);
}

void Popover::setVisible(bool visible)
{
    if (!visible && isVisible()) {
        // The field being typed in is left before the popup's own focus-out
        // (which fields take for a menu opening, not a leaving) can reach it.
        if (QWidget *field = QApplication::focusWidget(); field && isAncestorOf(field))
            field->clearFocus();
    }
    QWidget::setVisible(visible);
}

bool Popover::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Hide && isVisible())
        close();
    return QWidget::eventFilter(watched, event);
}

void Popover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    emit closed();
}
