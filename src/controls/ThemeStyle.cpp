#include "controls/ThemeStyle.h"

#include "controls/Icons.h"
#include "controls/Theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// A window colour whose outline shade (the style takes the window colour
// 40 % darker) is the separator colour: only the outlines read it.
QPalette withVisibleOutline(const QPalette &palette)
{
    QPalette p = palette;
    const QColor outline = colorOf(palette::separator, ColorScheme::Dark).lighter(125);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Window, outline.lighter(140));
    return p;
}

void paintIndicator(QPainter *p, const QStyleOption *option, bool radio)
{
    const QRectF area(option->rect);
    const qreal side = std::min(area.width(), area.height()) - 1;
    QRectF box(0, 0, side, side);
    box.moveCenter(area.center());
    const bool enabled = option->state & QStyle::State_Enabled;
    const bool on = option->state & QStyle::State_On;
    const bool partly = option->state & QStyle::State_NoChange;
    const bool pressed = option->state & QStyle::State_Sunken;
    const bool focused
        = (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
    const QColor blue = colorOf(palette::blue);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        p->setOpacity(0.5);
    QPainterPath shape;
    if (radio)
        shape.addEllipse(box);
    else
        shape.addRoundedRect(box, 3.5, 3.5);
    const bool filled = on || partly;
    p->fillPath(shape, filled ? blue : colorOf(palette::surface));
    if (pressed)
        p->fillPath(shape, colorOf(palette::wash6));
    const QColor edge = filled || focused ? blue : colorOf(palette::textTertiary);
    p->setPen(QPen(edge, focused && !filled ? 1.5 : 1));
    p->setBrush(Qt::NoBrush);
    p->drawPath(shape);
    if (focused && filled) {
        p->setPen(QPen(withOpacity(blue, 0.45), 2));
        p->drawPath(shape);
    }

    p->setPen(QPen(Qt::white, std::max(1.4, side / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (radio && on) {
        p->setPen(Qt::NoPen);
        p->setBrush(Qt::white);
        const qreal dot = side * 0.36;
        p->drawEllipse(box.center(), dot / 2, dot / 2);
    } else if (partly) {
        p->drawLine(
            QPointF(box.left() + side * 0.28, box.center().y()), QPointF(box.right() - side * 0.28, box.center().y()));
    } else if (on) {
        const QPointF points[] = {
            {box.left() + side * 0.25, box.top() + side * 0.52},
            {box.left() + side * 0.43, box.top() + side * 0.70},
            {box.left() + side * 0.76, box.top() + side * 0.32},
        };
        p->drawPolyline(points, 3);
    }
    p->restore();
}

} // namespace

ThemeStyle::ThemeStyle(const QString &baseStyle)
    : QProxyStyle(QStyleFactory::create(baseStyle))
{
}

void ThemeStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    // Every button, made now or later, is polished here before it shows. Only
    // the click is taken away: a policy a button chose for itself otherwise
    // (none at all, say) stays.
    const Qt::FocusPolicy policy = widget->focusPolicy();
    if (qobject_cast<QAbstractButton *>(widget) && (policy & Qt::ClickFocus))
        widget->setFocusPolicy((policy & Qt::TabFocus) ? Qt::TabFocus : Qt::NoFocus);
}

void ThemeStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        paintIndicator(painter, option, false);
        return;
    case PE_IndicatorRadioButton:
        paintIndicator(painter, option, true);
        return;
    case PE_PanelButtonCommand:
    case PE_FrameLineEdit:
    case PE_PanelLineEdit:
        if (currentScheme() == ColorScheme::Dark) {
            // A copy of the option's own type: the base style reads a frame's
            // width or a button's features through it. (QStyleOption has no
            // virtual destructor, so the copy is never held through the base.)
            if (auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option)) {
                QStyleOptionFrame shown(*frame);
                shown.palette = withVisibleOutline(option->palette);
                QProxyStyle::drawPrimitive(element, &shown, painter, widget);
            } else if (auto *button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
                QStyleOptionButton shown(*button);
                shown.palette = withVisibleOutline(option->palette);
                QProxyStyle::drawPrimitive(element, &shown, painter, widget);
            } else {
                QStyleOption shown(*option);
                shown.palette = withVisibleOutline(option->palette);
                QProxyStyle::drawPrimitive(element, &shown, painter, widget);
            }
            return;
        }
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ThemeStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex *option, QPainter *painter, const QWidget *widget) const
{
    if (currentScheme() == ColorScheme::Dark && (control == CC_ComboBox || control == CC_SpinBox)) {
        if (auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            QStyleOptionComboBox shown(*combo);
            shown.palette = withVisibleOutline(option->palette);
            QProxyStyle::drawComplexControl(control, &shown, painter, widget);
            return;
        }
        if (auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option)) {
            QStyleOptionSpinBox shown(*spin);
            shown.palette = withVisibleOutline(option->palette);
            QProxyStyle::drawComplexControl(control, &shown, painter, widget);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QIcon ThemeStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    // The menu bar asks for its overflow button's icon when it is made: the
    // base style's is a picture file, whose reading loads every image format
    // plugin there is. The app's own chevron is drawn.
    if (icon == SP_ToolBarHorizontalExtensionButton)
        return glyphIcon(Glyph::chevronRight, colorOf(palette::textSecondary), 12);
    return QProxyStyle::standardIcon(icon, option, widget);
}
