/*
 * Shows the entries behind one timesheet cell as a list with a heading, a total, the money and a
 * button. The constructor lays out the fixed parts with empty labels, and setCell() fills them and
 * can be called repeatedly. It brings m_lineWidgets to the length of the cell's entry list, adding
 * or removing lines only at the end, then writes each entry into the line of the same index.
 */
#include "timesheet/CellEntries.h"

#include "controls/Fonts.h"
#include "domain/Durations.h"
#include "model/AppModel.h"
#include "timesheet/GlassButton.h"
#include "timesheet/RoleLabel.h"
#include "timesheet/SheetLook.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A hairline across the list.
class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), colorOf(palette::wash7));
    }
};

} // namespace

CellEntries::CellEntries(AppModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setFixedWidth(width);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_title = new RoleLabel(QString(), uiFont(13, QFont::DemiBold), palette::textPrimary);
    m_date = new RoleLabel(QString(), uiFont(11.5), palette::textTertiary);
    titles->addWidget(m_title);
    titles->addWidget(m_date);
    header->addLayout(titles, 1);
    m_total = new RoleLabel(QString(), uiFont(15, QFont::DemiBold, true), palette::textPrimary);
    header->addWidget(m_total, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new Divider);

    m_lines = new QVBoxLayout;
    m_lines->setSpacing(10);
    column->addLayout(m_lines);

    m_amountRow = new QWidget;
    auto *amount = new QHBoxLayout(m_amountRow);
    amount->setContentsMargins(0, 0, 0, 0);
    amount->addStretch(1);
    m_amount = new RoleLabel(QString(), uiFont(12, QFont::Normal, true), palette::amber);
    amount->addWidget(m_amount);
    column->addWidget(m_amountRow);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_openDay = new GlassButton(QStringLiteral("Open Day"));
    // The click is only passed on as a signal; opening the day is left to whoever listens.
    connect(m_openDay, &QAbstractButton::clicked, this, &CellEntries::openDayRequested);
    footer->addWidget(m_openDay);
    column->addLayout(footer);
}

// The new widget has no parent until setCell() adds it to m_lines. The labels belong to it through
// its layout, so deleting the widget deletes them too.
CellEntries::Line CellEntries::makeLine()
{
    Line line;
    line.widget = new QWidget;
    auto *row = new QHBoxLayout(line.widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    line.range = new RoleLabel(QString(), uiFont(11.5, QFont::Normal, true), palette::textTertiary);
    // Shorter ranges still take 96 pixels, so the descriptions beside them start in one column.
    line.range->setMinimumWidth(96);
    line.description = new RoleLabel(QString(), uiFont(12.5), palette::textPrimary);
    line.description->setMaximumLines(2);
    line.description->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    line.duration = new RoleLabel(QString(), uiFont(12.5, QFont::Medium, true), palette::textPrimary);
    row->addWidget(line.range, 0, Qt::AlignTop);
    row->addWidget(line.description, 1, Qt::AlignTop);
    // 8 minus the row's spacing of 10 is -2, which narrows the gap before the duration from 10 to
    // 8.
    row->addSpacing(8 - row->spacing());
    row->addWidget(line.duration, 0, Qt::AlignTop);
    return line;
}

void CellEntries::setCell(const Timesheet::Cell &cell, const QString &title)
{
    const Days days = m_model.days();
    // Read once, so that all lines are worked out for the same moment.
    const qint64 now = m_model.now();
    m_cell = cell;
    m_title->setTextIfChanged(title);
    m_date->setTextIfChanged(longDayLabel(cell.date, days));
    m_total->setTextIfChanged(formatDuration(cell.seconds));

    // One line per entry, kept while the entries stay the same ones, in the same order.
    while (m_lineWidgets.size() > cell.entries.size()) {
        // Deleting the widget also takes its item out of m_lines. It has to come before
        // pop_back(), which drops the pointer.
        delete m_lineWidgets.back().widget;
        m_lineWidgets.pop_back();
    }
    while (m_lineWidgets.size() < cell.entries.size()) {
        m_lineWidgets.push_back(makeLine());
        m_lines->addWidget(m_lineWidgets.back().widget);
    }
    for (size_t i = 0; i < cell.entries.size(); ++i) {
        const CellEntryLook look = CellEntryLook::of(cell.entries[i], now, days);
        Line &line = m_lineWidgets[i];
        line.range->setTextIfChanged(look.range);
        line.description->setTextIfChanged(look.description);
        // Set on each call, because a reused line may have shown a placeholder before and a real
        // description now, or the reverse.
        line.description->setRole(look.placeholder ? palette::textTertiary : palette::textPrimary);
        line.duration->setTextIfChanged(look.duration);
    }

    // Without money the whole row is hidden and takes no space; the label keeps its old text
    // unseen.
    m_amountRow->setVisible(!cell.amount.isEmpty());
    if (!cell.amount.isEmpty())
        m_amount->setTextIfChanged(cell.amount.formatted(m_model.currency(), false));
}
