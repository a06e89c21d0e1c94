#pragma once

// The member's most recent distinct pieces of work, newest first; one click
// starts any of them again as a new timer. Each row shows the time of that
// work on its day (its group among the last 14 days, else the entry's own),
// in red while it runs.

#include "timer/StartAgainRows.h"
#include "timer/TimerKit.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class AppModel;
class BillableMark;
class QShortcut;
class QVBoxLayout;
class RecentRange;

class StartAgainRowView : public HoverRow {
    Q_OBJECT

public:
    StartAgainRowView(AppModel *model, QWidget *parent = nullptr);
    void setRow(const StartAgainRow &row);
    const StartAgainRow &row() const { return m_row; }
    QShortcut *shortcut() const { return m_shortcut; }
    ToneLabel *durationLabel() const { return m_duration; }
    ToneLabel *shortcutLabel() const { return m_hint; }

private:
    QPointer<AppModel> m_model;
    StartAgainRow m_row;
    QShortcut *m_shortcut = nullptr;
    QWidget *m_badge = nullptr;
    ToneLabel *m_title = nullptr;
    ProjectLine *m_project = nullptr;
    BillableMark *m_billable = nullptr;
    ToneLabel *m_duration = nullptr;
    ToneLabel *m_hint = nullptr;
};

class StartAgainList : public QWidget {
    Q_OBJECT

public:
    // `limit`: the most rows; `shortcuts`: the first nine answer Ctrl+1 to Ctrl+9.
    StartAgainList(AppModel *model, int limit, bool shortcuts, QWidget *parent = nullptr);

    std::vector<StartAgainRowView *> rows() const;
    ToneLabel *emptyLabel() const { return m_empty; }
    RecentRange *range() const { return m_range; }

    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshSoon();
    // A tick of the clock: the rows that run follow it while they are seen,
    // and all catch up when shown again. The entries are grouped again only
    // when they change.
    void tick();
    void noteQuiet(qint64 now);

    QPointer<AppModel> m_model;
    int m_limit = 8;
    bool m_shortcuts = false;
    RecentRange *m_range = nullptr;
    QVBoxLayout *m_layout = nullptr;
    ToneLabel *m_empty = nullptr;
    QHash<QString, StartAgainRowView *> m_views;
    std::vector<StartAgainRowView *> m_order;
    // The range grouped by day, and the rows shown, in m_order's order.
    std::vector<RecentDays::Day> m_days;
    std::vector<StartAgainRow> m_rows;
    bool m_refreshQueued = false;
    bool m_missedTicks = false;
    // From the first to before the second second, no running row's minute turns.
    qint64 m_quietFrom = 0;
    qint64 m_quietUntil = 0;
};
