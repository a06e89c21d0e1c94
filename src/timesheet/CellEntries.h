#pragma once

// The entries behind one cell, in the popover the cell opens: the row's
// title and the date, the day's total, one line per entry, the day's money
// and "Open Day". Updated in place while it is open (the clock moves a
// running entry's duration every second).

#include "timesheet/Timesheet.h"

#include <QHash>
#include <QWidget>

class AppModel;
class GlassButton;
class QVBoxLayout;
class RoleLabel;

class CellEntries : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 380;

    explicit CellEntries(AppModel &model, QWidget *parent = nullptr);

    void setCell(const Timesheet::Cell &cell, const QString &title);
    const Timesheet::Cell &cell() const { return m_cell; }
    GlassButton *openDayButton() const { return m_openDay; }

signals:
    void openDayRequested();

private:
    struct Line {
        QWidget *widget = nullptr;
        RoleLabel *range = nullptr;
        RoleLabel *description = nullptr;
        RoleLabel *duration = nullptr;
    };
    Line makeLine();

    AppModel &m_model;
    Timesheet::Cell m_cell;
    RoleLabel *m_title = nullptr;
    RoleLabel *m_date = nullptr;
    RoleLabel *m_total = nullptr;
    QVBoxLayout *m_lines = nullptr;
    std::vector<Line> m_lineWidgets;
    QWidget *m_amountRow = nullptr;
    RoleLabel *m_amount = nullptr;
    GlassButton *m_openDay = nullptr;
};
