/*
 * Keeps a live window of recent entries. renew swaps in a fresh EntryRange when the database
 * changes, follow points the present one at the current days and member, and clock ticks call
 * follow only once the key differs.
 */
#include "timer/RecentRange.h"

#include "model/AppModel.h"

RecentRange::RecentRange(AppModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    // Comes before the null check because entries() and loaded() dereference m_range even without
    // a model.
    renew();
    if (!model)
        return;
    connect(model, &AppModel::dbChanged, this, &RecentRange::renew);
    connect(model, &AppModel::nowChanged, this, [this] {
        if (!m_model)
            return;
        // Within the day the range was made for, only another member or zone
        // moves it; the day's key is made only when that day may be over.
        const qint64 now = m_model->now();
        if (now >= m_dayFrom && now < m_dayUntil && m_model->memberId() == m_member && m_model->days() == m_days)
            return;
        if (keyOf(*m_model) != m_key)
            follow();
    });
}

RecentRange::~RecentRange() = default;

const std::vector<TimeEntry> &RecentRange::entries() const
{
    return m_range->entries();
}

bool RecentRange::loaded() const
{
    return m_range->loaded();
}

QString RecentRange::keyOf(const AppModel &model)
{
    return model.days().dayKey(model.now()) + u'|' + model.memberId();
}

void RecentRange::renew()
{
    const bool hadEntries = m_range && !m_range->entries().empty();
    const bool wasLoaded = m_range && m_range->loaded();
    m_range = std::make_unique<EntryRange>();
    connect(m_range.get(), &EntryRange::entriesChanged, this, &RecentRange::entriesChanged);
    connect(m_range.get(), &EntryRange::loadedChanged, this, &RecentRange::loadedChanged);
    // Sent once the empty range is in place, so listeners reading entries() no longer see the old
    // ones.
    if (hadEntries)
        emit entriesChanged();
    if (wasLoaded)
        emit loadedChanged();
    follow();
}

void RecentRange::follow()
{
    if (!m_model)
        return;
    m_key = keyOf(*m_model);
    const Days days = m_model->days();
    const QString today = days.dayKey(m_model->now());
    m_days = days;
    m_member = m_model->memberId();
    m_dayFrom = days.startOfDay(today);
    // The start of the next day, exclusive in the tick's check, so days of 23 or 25 hours fit too.
    m_dayUntil = days.startOfDay(days.addingDays(today, 1));
    // Today counts as one of the 14 days, hence 13 back: on the 14th the window starts on the 1st.
    m_range->observe(*m_model, days.addingDays(today, -(dayCount - 1)), today);
}
