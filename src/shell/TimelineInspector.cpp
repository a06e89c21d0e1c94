/*
 * Shows one day's timeline and, when asked, a row of three totals above it, in step with the
 * shared SectionContext and the model. A change of day, credentials or database leads to
 * observe(), which moves the timeline and the followed EntryRange to the shown day; the entries
 * come back through entriesChanged. New entries and clock ticks lead to refresh(), which updates
 * the title and totals from what the range already holds.
 */
#include "shell/TimelineInspector.h"

#include "calendar/DayList.h"
#include "calendar/DayTimelineView.h"
#include "controls/ClockFollower.h"
#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "domain/Days.h"
#include "domain/Durations.h"
#include "model/AppModel.h"
#include "model/EntryRange.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

QString inspectorTitle(const QString &day, const QString &today, const Days &days)
{
    if (day == today)
        return QStringLiteral("Today");
    // The day's start is formatted in the zone it was computed in. Read in a zone further west,
    // Monday's midnight would still be Sunday and the title would name the wrong weekday.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(days.startOfDay(day), days.timeZone());
    return QLocale().toString(start, QStringLiteral("dddd"));
}

namespace {

void setColor(QWidget *label, const DynColor &role)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colorOf(role));
    label->setPalette(pal);
}

} // namespace

TimelineInspector::TimelineInspector(
    AppModel *model, UndoManager *undoManager, SectionContext *context, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_context(context)
    , m_range(new EntryRange(this))
    , m_totals(new QWidget(this))
    , m_timeline(ViewFactories::dayTimeline(model, undoManager, context))
{
    setObjectName(QStringLiteral("timelineInspector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);

    auto *row = new QHBoxLayout(m_totals);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(18);
    // The order is shared by index with the texts in refresh() and the colours in applyColors(),
    // so the three arrays must change together.
    const QString captions[3] = {QStringLiteral("tracked"), QStringLiteral("billable"), QStringLiteral("untracked")};
    for (int i = 0; i < 3; ++i) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(1);
        m_values[i] = new PlainLabel;
        m_values[i]->setFont(uiFont(19, QFont::Normal, true));
        auto *caption = new PlainLabel(captions[i]);
        caption->setFont(uiFont(11));
        m_captions[i] = caption;
        cell->addWidget(m_values[i]);
        cell->addWidget(caption);
        row->addLayout(cell);
    }
    row->addStretch();
    column->addWidget(m_totals);
    m_totals->hide();

    column->addWidget(m_timeline, 1);
    applyColors();
    connect(&Theme::instance(), &Theme::schemeChanged, this, &TimelineInspector::applyColors);

    connect(m_range, &EntryRange::entriesChanged, this, [this] {
        m_timeline->setEntries(m_range->entries());
        refresh();
    });
    followClock(*model, this, [this] { refresh(); });
    // The key holds only day and member, so a new database with both unchanged would look already
    // followed. Clearing the key makes observe() follow the range again.
    connect(model, &AppModel::dbChanged, this, [this] {
        m_observedKey.clear();
        observe();
    });
    connect(model, &AppModel::credentialsChanged, this, &TimelineInspector::observe);
    connect(context, &SectionContext::daysChanged, this, &TimelineInspector::observe);
    // Comes after the connections, so entries reported during this first call already reach the
    // timeline.
    observe();
}

void TimelineInspector::setShowTotals(bool show)
{
    m_totals->setVisible(show);
    refresh();
}

void TimelineInspector::observe()
{
    // Followed again only when the day or the member changed.
    const QString key = m_context->shownDay + u'|' + m_model->memberId();
    if (m_timeline->day() != m_context->shownDay)
        m_timeline->setDay(m_context->shownDay);
    // Without a database the key stays unrecorded, so the next call tries again.
    if (key != m_observedKey && m_model->db()) {
        m_observedKey = key;
        m_range->observe(*m_model, m_context->shownDay, m_context->shownDay);
    }
    refresh();
}

void TimelineInspector::refresh()
{
    const QString today = m_model->todayKey();
    // The clock leads here too, so the title is rebuilt only when one of its inputs differs. After
    // midnight the day's key for today moves on while shownDay may stay, and "Today" becomes the
    // weekday's name.
    const QString titleKey
        = m_context->shownDay + u' ' + today + u' ' + QString::fromUtf8(m_model->days().timeZone().id());
    if (titleKey != m_titleKey) {
        m_titleKey = titleKey;
        m_timeline->setTitle(inspectorTitle(m_context->shownDay, today, m_model->days()));
    }
    // The title is needed with or without the totals, so it is updated before this return.
    if (!m_totals->isVisible())
        return;
    const DayList::Totals totals = DayList::totals(m_range->entries(), m_model->now(), m_context->shownDay == today,
        m_model->roundAmountsDown(), m_model->currency());
    const QString texts[3] = {formatDuration(totals.tracked), totals.amount, formatDuration(totals.untracked)};
    for (int i = 0; i < 3; ++i)
        m_values[i]->setText(texts[i]);
}

void TimelineInspector::applyColors()
{
    // The palettes hold colours already resolved for the current scheme, so this runs again on
    // each schemeChanged.
    const DynColor *colors[3] = {&palette::textPrimary, &palette::amber, &palette::textPrimary};
    for (int i = 0; i < 3; ++i)
        setColor(m_values[i], *colors[i]);
    for (PlainLabel *caption : m_captions)
        setColor(caption, palette::textTertiary);
}

QString TimelineInspector::totalsText() const
{
    return m_values[0]->text() + u' ' + m_values[1]->text() + u' ' + m_values[2]->text();
}
