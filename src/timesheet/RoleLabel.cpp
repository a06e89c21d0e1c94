/*
 * Colours a label's text from its palette role and does so again whenever the theme reports a
 * changed scheme, so the colour keeps up without any call from the label's owner.
 */
#include "timesheet/RoleLabel.h"

RoleLabel::RoleLabel(const QString &text, const QFont &font, const DynColor &role, QWidget *parent)
    : PlainLabel(text, parent)
    , m_role(role)
{
    setFont(font);
    applyRole();
    connect(&Theme::instance(), &Theme::schemeChanged, this, &RoleLabel::applyRole);
}

void RoleLabel::setRole(const DynColor &role)
{
    if (role == m_role)
        return;
    m_role = role;
    applyRole();
}

void RoleLabel::setTextIfChanged(const QString &text)
{
    if (text != this->text())
        setText(text);
}

void RoleLabel::applyRole()
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colorOf(m_role));
    setPalette(p);
}
