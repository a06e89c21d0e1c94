#pragma once

// One day of one row of the week grid: its hours with a running dot, a lock
// and a day ribbon; the edit field while it is typed into; clicks, a
// double-click and a context menu; a tooltip listing its entries. The cell
// holds no decisions: it shows what the screen gives it and reports what the
// person did.

#include "controls/CellField.h"
#include "timesheet/DayRibbon.h"
#include "timesheet/SheetLook.h"
#include "timesheet/SheetPaint.h"
#include "timesheet/Timesheet.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class AppModel;

class SheetCell : public QWidget {
    Q_OBJECT

public:
    // How the row and the screen show the cell; a change repaints it.
    struct Look {
        std::optional<QString> projectId; // the row's, for its colour
        QString title; // the row's
        DayRibbon::Window window;
        bool today = false;
        bool focused = false;
        bool selected = false;

        friend bool operator==(const Look &, const Look &) = default;
    };

    // The edit in progress in this cell.
    struct Edit {
        QString text;
        bool selectAll = true;
    };

    static constexpr int fieldHeight = 30;

    SheetCell(AppModel &model, QWidget *parent = nullptr);

    const Timesheet::Cell &cell() const { return m_cell; }
    const Look &look() const { return m_look; }
    // `revision` names the sheet the cell comes from: within one sheet only
    // running cells change, so the others are not compared again.
    void setState(const Timesheet::Cell &cell, const Look &look, quint64 revision);
    // Opens the field (once), feeds it the screen's text, or closes it.
    void setEdit(const std::optional<Edit> &edit);
    bool editing() const { return m_field != nullptr; }
    CellField *field() const { return m_field; }

    bool hovering() const { return m_hovering; }
    // Shows the cell's tooltip again when it is up and its text changed.
    void refreshToolTip();

signals:
    void selectRequested();
    void editRequested();
    void listRequested();
    void openDayRequested(const QString &day);
    void textEdited(const QString &text);
    void editEnded(CellField::End end);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF fieldFrame() const;
    QString toolTip() const;

    // What the cell paints that only its figures decide, kept until they change.
    struct Face {
        CellLook look;
        qreal hoursWidth = 0;
    };
    const Face &face();

    AppModel &m_model;
    Timesheet::Cell m_cell;
    Look m_look;
    quint64 m_revision = 0;
    std::optional<Face> m_face;
    sheetPaint::Line m_hours {sheetPaint::Line::Fit::whole};
    DayRibbon::Memo m_ribbon;
    // The minute of the day the ribbon was last painted at.
    int m_paintedMinute = -1;
    QPointer<CellField> m_field;
    bool m_hovering = false;
    QString m_shownToolTip;
};

// The hint under the cell being typed into: a bubble over the rows below
// it that takes no clicks.
class TipBubble : public QWidget {
    Q_OBJECT

public:
    // Room left around the bubble for its shadow.
    static constexpr int shadowMargin = 12;

    explicit TipBubble(QWidget *parent = nullptr);

    void setTip(const CellTip &tip);
    const CellTip &tip() const { return m_tip; }
    // Puts the bubble's top `drop` below the top of `cell` (grid coordinates), centred on it.
    void place(const QRect &cell, int drop);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect textRect(int width) const;

    CellTip m_tip;
};
