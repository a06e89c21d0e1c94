#pragma once

// One row of the week grid: the label with its colour bar, the rate or the
// non-billable chip, seven day cells and the row's week total. Its texts
// come from RowLook; its cells are kept for as long as the row is, so an
// edit field in one of them lives through every refresh.

#include "timesheet/SheetCell.h"
#include "timesheet/SheetLook.h"
#include "timesheet/SheetPaint.h"

#include <QWidget>

#include <array>

class AppModel;

class SheetRow : public QWidget {
    Q_OBJECT

public:
    explicit SheetRow(AppModel &model, QWidget *parent = nullptr);

    // What the label, rate and total columns show.
    struct State {
        QString key;
        std::optional<QString> projectId;
        RowLook look;

        friend bool operator==(const State &, const State &) = default;
    };

    const State &state() const { return m_state; }
    void setState(State state);
    SheetCell *cell(int col) const { return m_cells[size_t(col)]; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppModel &m_model;
    State m_state;
    // Title, subtitle, rate, total and its detail.
    std::array<sheetPaint::Line, 5> m_lines;
    sheetPaint::Line m_chip {sheetPaint::Line::Fit::whole};
    std::array<SheetCell *, SheetColumns::dayCount> m_cells {};
};
