#pragma once

// The standard widgets' style, with the few parts that must follow the
// theme's colours in both schemes drawn here. The platform's style (Fusion
// on most desktops) derives its outlines from the window colour, which in
// the dark scheme is nearly black: check boxes and the edges of buttons,
// menus of choices and number fields would vanish into the window. Check
// boxes and radio buttons are drawn in the palette's colours; the outlines of
// the other parts are given a colour that shows on a dark window.
//
// It also sets the kit's one focus rule for buttons: a click on a button
// leaves the keyboard where it was, as on the desktop the application was
// first made for; buttons take the keyboard by Tab only. A clicked button
// that kept the keyboard would be pressed again by every Space typed next.

#include <QProxyStyle>

class ThemeStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Wraps the style of that name (the application's own when empty).
    explicit ThemeStyle(const QString &baseStyle = QString());

    using QProxyStyle::polish;
    void polish(QWidget *widget) override;

    void drawPrimitive(
        PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget) const override;
    QIcon standardIcon(
        StandardPixmap icon, const QStyleOption *option = nullptr, const QWidget *widget = nullptr) const override;
};
