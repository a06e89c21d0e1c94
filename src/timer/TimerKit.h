#pragma once

// The small pieces the timer views share: a label that keeps its palette
// role across a change of scheme, the play badge and play symbol, the
// project line, the billable mark and the reveal and delete buttons.

#include "controls/PlainButton.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "timer/EntryLineLook.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <vector>

class AppModel;
class QBoxLayout;
class QHBoxLayout;
class QLineEdit;
class QPainter;

// A data text in a palette role: resolved again whenever the scheme changes.
class ToneLabel : public PlainLabel {
    Q_OBJECT

public:
    ToneLabel(const QString &text, const QFont &font, const DynColor &tone, QWidget *parent = nullptr);
    void setTone(const DynColor &tone);
    const DynColor &tone() const { return m_tone; }

private:
    void applyTone();

    DynColor m_tone;
};

// The "play.fill" symbol at a font size of `size`, its box centred on `centre`.
void paintPlaySymbol(QPainter &painter, QPointF centre, qreal size, const QColor &color);
// A circle `side` across of `color` at `opacity`, holding the play symbol
// (size 8) in that colour, moved half a pixel right.
void paintPlayBadge(QPainter &painter, const QRectF &frame, qreal side, const QColor &color, qreal opacity);

// The project of an entry as a dot, the title and the client, as compact as
// the width allows: the client goes before the title is cut. The help text
// always names the client.
class ProjectLine : public QWidget {
    Q_OBJECT

public:
    explicit ProjectLine(QWidget *parent = nullptr);

    // The entry's project as the model's catalog knows it, in its colour.
    void setEntry(const TimeEntry &entry, const AppModel &model);
    const ProjectLineText &text() const { return m_text; }
    // Whether the client shows at the current width.
    bool showsClient() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal textWidth() const;

    ProjectLineText m_text;
    std::optional<QString> m_projectId;
    QPointer<const AppModel> m_model;
};

// "$": amber when billable, the separator colour when not.
class BillableMark : public PlainButton {
    Q_OBJECT

public:
    explicit BillableMark(QWidget *parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return m_on; }

private:
    bool m_on = false;
};

// The calendar symbol "Move in Calendar", 22 × 20.
PlainButton *makeRevealButton(qreal size, QWidget *parent = nullptr);
// The trash symbol, 22 wide and `height` high.
PlainButton *makeTrashButton(qreal size, int height, const QString &help, QWidget *parent = nullptr);

// Sets a data text as tooltip (escaped) only when it changed.
void setPlainToolTip(QWidget *widget, const QString &text);

// A plain-style button whose label is a project dot and a one-line text
// beside it, 6 pixels apart; the whole rectangle takes clicks.
class DotLabelButton : public QAbstractButton {
    Q_OBJECT

public:
    DotLabelButton(qreal dotSize, const QFont &font, QWidget *parent = nullptr);
    // The text is plain (a project's name).
    void setLabel(const QString &text, const QColor &dot, bool filled, const DynColor &tone);
    const QString &label() const { return m_text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_dotSize;
    QString m_text;
    QColor m_dot;
    bool m_filled = false;
    DynColor m_tone;
};

// Gives a field or label the text colour of a palette role, resolved again
// whenever the scheme changes; a later call changes the role.
void setTextTone(QWidget *widget, const DynColor &tone);

// A button whose whole rectangle takes clicks, with a wash4 rounded
// highlight under the pointer: the rows of the recent lists.
class HoverRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit HoverRow(QWidget *parent = nullptr);
    bool hovering() const { return m_hovering; }
    // A row that only holds buttons of its own takes no clicks itself.
    void setClickable(bool clickable) { m_clickable = clickable; }

signals:
    void hoveringChanged(bool hovering);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    bool m_hovering = false;
    bool m_clickable = true;
};

// A typing field inside its host's chrome: no frame of its own, a clear
// background, `font`. Return with Ctrl, Alt or Meta is the start shortcut's
// key, never a submit: while a timer runs that shortcut is not live, and the
// key must not start one through the field instead.
void dressLineInput(QLineEdit *edit, const QFont &font);

// Rows kept by key: puts `order` into `layout` from its first place on,
// moving only the widgets that are not in place, and shows them.
void arrangeInLayout(QBoxLayout *layout, const std::vector<QWidget *> &order);
// A row whose key is gone: out of the layout and hidden now, deleted once
// the event being handled is over (it may be what sent it).
void retireFromLayout(QBoxLayout *layout, QWidget *widget);

// The area exactly 44 wide at the end of a recent row or entry line: the
// reveal and delete buttons at its trailing edge (shown while hovering).
struct TrailingArea {
    QWidget *area = nullptr;
    QHBoxLayout *row = nullptr;
    PlainButton *reveal = nullptr;
    PlainButton *trash = nullptr;
};
TrailingArea makeTrailingArea(qreal symbolSize, int trashHeight, const QString &deleteHelp, QWidget *parent);
