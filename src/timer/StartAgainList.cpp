/*
 * Shows recent entries as clickable rows and keeps them current in two ways. Changes to the
 * recents, the catalog or the range queue one refresh(), which groups the days again and matches
 * the row widgets to the new rows by entry id. Clock ticks take a cheaper path that retimes the
 * stored days and remakes just the running rows. Both paths rely on m_rows and m_order having the
 * same order, and both end by working out how long the next ticks can be ignored.
 */
#include "timer/StartAgainList.h"

#include "controls/Deferred.h"
#include "controls/Fonts.h"
#include "controls/Shortcuts.h"
#include "model/AppModel.h"
#include "timer/RecentGroup.h"
#include "timer/RecentRange.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The play badge in the project's colour; the row takes the clicks.
class Badge : public QWidget {
public:
    explicit Badge(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(22, 22);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void setColor(const QColor &color)
    {
        // Setting a row passes its colour again even when only the time changed, so an equal
        // colour costs no repaint.
        if (m_color != color) {
            m_color = color;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintPlayBadge(p, rect(), 22, m_color, 0.2);
    }

private:
    QColor m_color;
};

} // namespace

// ---- a row ----

StartAgainRowView::StartAgainRowView(AppModel *model, QWidget *parent)
    : HoverRow(parent)
    , m_model(model)
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(StartAgainRow::help());
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(9);
    m_badge = new Badge(this);
    row->addWidget(m_badge, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new ToneLabel(QString(), uiFont(12.5, QFont::Medium), palette::textPrimary, this);
    m_title->setMaximumLines(2);
    column->addWidget(m_title);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    m_project = new ProjectLine(this);
    line->addWidget(m_project, 1);
    m_billable = new BillableMark(this);
    // A mark here, not a switch: the row takes the click.
    m_billable->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_billable->setFocusPolicy(Qt::NoFocus);
    line->addWidget(m_billable);
    m_duration = new ToneLabel(QString(), uiFont(11.5, QFont::Medium, true), palette::textSecondary, this);
    m_duration->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(m_duration);
    column->addLayout(line);
    row->addLayout(column, 1);

    m_hint = new ToneLabel(QString(), uiFont(11), palette::textTertiary, this);
    row->addWidget(m_hint, 0, Qt::AlignTop);

    // Reads m_row at the moment of the click, so a widget reused for newer data starts the entry
    // it shows now.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            RecentActions::startAgain(*m_model, m_row.entry);
    });
    // The badge holds a colour already resolved for one scheme, so it must be looked up again when
    // the scheme changes.
    connect(&Theme::instance(), &Theme::schemeChanged, this, [this] {
        if (m_model)
            static_cast<Badge *>(m_badge)->setColor(m_model->projectColor(m_row.entry.projectId, currentScheme()));
    });
}

void StartAgainRowView::setRow(const StartAgainRow &row)
{
    // Must be worked out before m_row is replaced; afterwards the old position is lost and the key
    // would stay on its former digit.
    const bool shortcutMoved = row.shortcut != m_row.shortcut || row.index != m_row.index;
    m_row = row;
    if (!m_model)
        return;
    static_cast<Badge *>(m_badge)->setColor(m_model->projectColor(row.entry.projectId, currentScheme()));
    m_title->setText(row.title);
    m_title->setTone(row.untitled ? palette::textTertiary : palette::textPrimary);
    m_project->setEntry(row.entry, *m_model);
    m_billable->setOn(row.billable);
    m_duration->setText(row.duration);
    m_duration->setTone(row.running ? palette::red : palette::textSecondary);
    m_hint->setText(row.shortcutText);
    m_hint->setVisible(row.shortcut);
    setAccessibleName(row.accessibleName);
    // The key is remade only when its digit or its presence changes, or when it is still missing.
    // A row that merely gets a new duration keeps its QShortcut.
    if (shortcutMoved || (row.shortcut && !m_shortcut)) {
        delete m_shortcut;
        m_shortcut = nullptr;
        if (row.shortcut) {
            // The key's number counts from 1 while the index counts from 0: index 0 asks for 1 and
            // index 8 for 9.
            m_shortcut = new QShortcut(recentKeySequence(row.index + 1), this);
            m_shortcut->setContext(Qt::WindowShortcut);
            // One start per press, however long the key is held.
            m_shortcut->setAutoRepeat(false);
            // Going through click() gives the key the same path as the mouse, ending in the
            // clicked handler set up in the constructor.
            connect(m_shortcut, &QShortcut::activated, this, &QAbstractButton::click);
        }
    }
}

// ---- the list ----

StartAgainList::StartAgainList(AppModel *model, int limit, bool shortcuts, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_limit(limit)
    , m_shortcuts(shortcuts)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(1);
    m_empty = new ToneLabel(StartAgainRow::emptyText(), uiFont(12), palette::textTertiary, this);
    m_empty->setContentsMargins(10, 6, 10, 6);
    m_empty->setMaximumLines(3);
    m_layout->addWidget(m_empty);

    m_range = new RecentRange(model, this);
    connect(m_range, &RecentRange::entriesChanged, this, &StartAgainList::refreshSoon);
    if (m_model) {
        connect(m_model, &AppModel::recentsChanged, this, &StartAgainList::refreshSoon);
        connect(m_model, &AppModel::catalogChanged, this, &StartAgainList::refreshSoon);
        connect(m_model, &AppModel::nowChanged, this, &StartAgainList::tick);
    }
    // The first fill is immediate, so the list has its rows or its empty text before any signal
    // arrives.
    refresh();
}

void StartAgainList::tick()
{
    // A hidden list does no work per tick; it only remembers that it fell behind, and showEvent()
    // makes up for it.
    if (!isVisible()) {
        m_missedTicks = true;
        return;
    }
    if (!m_model || std::none_of(m_rows.begin(), m_rows.end(), [](const StartAgainRow &r) { return r.running; }))
        return;
    const qint64 now = m_model->now();
    // Inside the window set by noteQuiet() no shown minute can turn. The lower bound matters too:
    // if the clock is set back, the tick leaves the window and the rows are retimed.
    if (now >= m_quietFrom && now < m_quietUntil)
        return;
    // The groups must be retimed first, because row() reads its seconds from them.
    RecentDays::retime(m_days, now, m_model->roundAmountsDown());
    for (size_t i = 0; i < m_rows.size() && i < m_order.size(); ++i) {
        if (!m_rows[i].running)
            continue;
        StartAgainRow row = StartAgainRow::row(m_rows[i].entry, int(i), m_shortcuts, m_days, now, m_model->catalog());
        // The seconds show as minutes: the row changes once a minute.
        const bool shownAlike = [&] {
            // Compares everything but the exact seconds. Going from 125 to 126 seconds leaves the
            // copy equal to the stored row, so the widget is left alone; at 180 the duration text
            // differs and setRow() runs.
            StartAgainRow shown = row;
            shown.seconds = m_rows[i].seconds;
            return shown == m_rows[i];
        }();
        if (!shownAlike)
            m_order[i]->setRow(row);
        // Stored even when the widget was not touched, since noteQuiet() measures from these
        // seconds.
        m_rows[i] = std::move(row);
    }
    noteQuiet(now);
}

void StartAgainList::noteQuiet(qint64 now)
{
    // A running row's time grows by a second a second for each running
    // entry it sums, and it shows minutes: until the first of them turns,
    // the clock changes nothing here.
    qint64 left = std::numeric_limits<qint64>::max();
    for (const StartAgainRow &row : m_rows) {
        if (!row.running)
            continue;
        // The row's entry counts as one even when no group is found, which also keeps the division
        // below from dividing by zero.
        qint64 running = 1;
        if (const std::optional<RecentDays::Group> group = RecentDays::group(row.entry, m_days))
            running = std::max<qint64>(1, std::count_if(group->entries.begin(), group->entries.end(),
                [](const TimeEntry &e) { return e.isRunning(); }));
        // Negative seconds count as 0. An exact minute gives 60, never 0, so the wait is at least
        // one second.
        const qint64 toNextMinute = 60 - std::max<qint64>(0, row.seconds) % 60;
        // Rounds up to whole seconds of clock time. A row at 130 seconds with two running entries
        // needs 50 more and gains 2 a second: (50 + 1) / 2 = 25, so the next 25 seconds can be
        // skipped. The smallest wait among the rows wins.
        left = std::min(left, (toNextMinute + running - 1) / running);
    }
    m_quietFrom = now;
    // With no running row the window is empty, as now < now is false; tick() has then already
    // returned on its check for running rows.
    m_quietUntil = left == std::numeric_limits<qint64>::max() ? now : now + left;
}

void StartAgainList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reads and clears the flag in one step, so however many ticks were missed, showing the list
    // costs one refresh.
    if (std::exchange(m_missedTicks, false))
        refresh();
}

std::vector<StartAgainRowView *> StartAgainList::rows() const
{
    return m_order;
}

void StartAgainList::refreshSoon()
{
    // Several signals in a row, such as recents and catalog changing together, share one queued
    // refresh.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    defer(this, [this] { refresh(); });
}

void StartAgainList::refresh()
{
    // Cleared before the work, so a change signalled during the rebuild can queue another refresh.
    m_refreshQueued = false;
    if (!m_model)
        return;
    // Later ticks reuse this grouping, so it must be replaced together with the rows built from
    // it.
    m_days = RecentDays::days(m_range->entries(), m_model->now(), m_model->roundAmountsDown(), RecentRange::dayCount);
    std::vector<StartAgainRow> rows
        = StartAgainRow::rows(m_model->recents(), m_days, m_model->now(), m_limit, m_shortcuts, m_model->catalog());
    std::vector<StartAgainRowView *> order;
    QHash<QString, StartAgainRowView *> views;
    for (const StartAgainRow &row : rows) {
        // Taking the view out of m_views means that what is left there after the loop belongs to
        // entries no longer listed.
        StartAgainRowView *view = m_views.take(row.entry.id);
        if (!view)
            view = new StartAgainRowView(m_model, this);
        view->setRow(row);
        views.insert(row.entry.id, view);
        order.push_back(view);
    }
    // These views lost their entry: they leave the layout before the remaining ones are arranged
    // in the new order.
    for (StartAgainRowView *gone : std::as_const(m_views))
        retireFromLayout(m_layout, gone);
    m_views = std::move(views);
    arrangeInLayout(m_layout, std::vector<QWidget *>(order.begin(), order.end()));
    m_order = std::move(order);
    m_empty->setVisible(rows.empty());
    m_rows = std::move(rows);
    // Comes last because it reads both m_days and the m_rows just moved into place.
    noteQuiet(m_model->now());
}
