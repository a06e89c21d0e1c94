#pragma once

// A button in the plain style: only its title or its symbol, in a palette
// colour, with no bezel; dimmed while pressed or disabled.

#include "controls/Icons.h"
#include "controls/Theme.h"

#include <QAbstractButton>

#include <optional>

class PlainButton : public QAbstractButton {
    Q_OBJECT

public:
    // A title in `font`. The title is plain text; "&" shows as typed.
    PlainButton(const QString &title, const QFont &font, const DynColor &color, QWidget *parent = nullptr);
    // A symbol `symbolSize` pixels high, in a square `side` pixels wide that takes the clicks.
    PlainButton(Glyph glyph, qreal symbolSize, QFont::Weight weight, const DynColor &color, int side,
        QWidget *parent = nullptr);

    void setColor(const DynColor &color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<Glyph> m_glyph;
    qreal m_symbolSize = 0;
    QFont::Weight m_weight = QFont::Normal;
    int m_side = 0;
    DynColor m_color;
};
