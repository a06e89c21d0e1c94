#pragma once

// A small button in the glass style: a capsule of glass with its title and
// an optional symbol, lit while the pointer is over it and dimmed while it
// is pressed or disabled.

#include "controls/Icons.h"

#include <QAbstractButton>

#include <optional>

class GlassButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit GlassButton(const QString &title, std::optional<Glyph> glyph = std::nullopt, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Glyph> m_glyph;
};
