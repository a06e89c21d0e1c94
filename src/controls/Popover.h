#pragma once

// The one popover of the application: a frameless popup card of glass with
// an arrow pointing at the control that opened it. It opens on a preferred
// side of that control and flips to the opposite side when the screen has
// no room there. An outside click or Escape closes it, and so does the
// hiding of the control that opened it (its section or its window going
// away).
//
// Closing never loses typing: whatever closes it, the field that has the
// keyboard inside it first loses it as if the person had left it (a plain
// focus-out, not the popup one that a closing popup sends), so a field that
// commits when left commits then, once, while the popover's content is still
// there.
//
// An outside click is not used up: after closing the popover it goes on to
// what lies under it (another block, an empty slot, a button), except a
// click on the anchor, which only closes it (so a button that opens its
// popover closes it again, rather than closing and opening it). Popovers nest
// (a project picker inside an entry editor; a menu or a suggestion list
// inside a popover): an outside click closes only the innermost one; it
// goes on to the popover beneath when it lands in it, and is used up when
// it lands outside that one too. Escape closes the innermost one, never the
// window beneath.

#include <QMouseEvent>
#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QWidget>

class Popover : public QWidget {
    Q_OBJECT

public:
    // The side of the anchor on which the popover opens. Leading is left in
    // a left-to-right layout.
    enum class Edge { top, bottom, leading, trailing };
    Q_ENUM(Edge)

    // The arrow's depth and width, and the card's corner radius.
    static constexpr int arrowDepth = 8;
    static constexpr int arrowWidth = 18;
    static constexpr int cornerRadius = 10;
    // Kept between the popover and the screen's edges.
    static constexpr int screenMargin = 4;

    // Where a popover of `content` size goes, for an anchor (global
    // coordinates) on a screen's available area.
    struct Placement {
        QRect geometry; // the window, arrow included
        Edge edge = Edge::bottom; // the side it opened on
        int arrowAt = 0; // the arrow's centre along the edge it sits on, in window coordinates

        friend bool operator==(const Placement &, const Placement &) = default;
    };
    static Placement place(const QRect &anchor, const QSize &content, Edge preferred, const QRect &screen,
        Qt::LayoutDirection direction = Qt::LeftToRight);

    // `host`: the widget that opens it (its window becomes the popover's
    // transient parent).
    explicit Popover(QWidget *host = nullptr);

    // The popover takes `content`; its size hint sizes the card.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    // Opens at `anchor` (global coordinates) on `preferred`, flipped when needed.
    void open(const QRect &anchor, Edge preferred = Edge::bottom);
    // Opens at a widget's rectangle.
    void open(QWidget *anchor, Edge preferred = Edge::bottom);
    Edge edge() const { return m_placement.edge; }

    void setVisible(bool visible) override;

    // A popup closed by a press outside it (already closed when this runs)
    // hands the press on to the popup beneath when the press lies in it, or,
    // when it was the last popup, to the window under the pointer.
    static void passOnOutsidePress(const QMouseEvent *event);

signals:
    // Closed by any means: outside click, Escape, close(), its host hiding.
    void closed();
    // A key that neither the content nor the popover took (Escape is the
    // popover's). Accepting it stops it; the popover is a window, so an
    // ignored key goes no further.
    void unhandledKey(QKeyEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QRect frameRect() const; // the card and its arrow, inside any shadow margin
    QRect cardRect() const;
    QPainterPath cardShape() const;

    QPointer<QWidget> m_content;
    QRect m_anchor; // global
    Placement m_placement;
    bool m_translucent = false;
};
