#pragma once

// A plain-text label in a palette role, which follows a change of scheme.

#include "controls/PlainText.h"
#include "controls/Theme.h"

class RoleLabel : public PlainLabel {
    Q_OBJECT

public:
    RoleLabel(const QString &text, const QFont &font, const DynColor &role, QWidget *parent = nullptr);

    void setRole(const DynColor &role);
    // Sets the text only when it differs, so an unchanged tick costs no relayout.
    void setTextIfChanged(const QString &text);

private:
    void applyRole();

    DynColor m_role;
};
