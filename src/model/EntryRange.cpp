/*
 * Keeps one member's entries for a range of days current by running a store query under database
 * observation and passing its results through a comparison before signalling.
 */
#include "model/EntryRange.h"

#include "model/AppModel.h"
#include "store/EntryStore.h"

EntryRange::EntryRange(QObject *parent)
    : QObject(parent)
{
}

void EntryRange::observe(const AppModel &model, const QString &from, const QString &to)
{
    if (!model.db())
        return;
    // Copied out, so the query holds plain values and doesn't depend on the model.
    const QString memberId = model.memberId();
    // The old observation stops delivering before the new one starts.
    m_observation = model.db()->observe(
        [memberId, from, to](Db &db) { return EntryStore::entriesInRange(db, memberId, from, to); }, this,
        [this](const std::vector<TimeEntry> &entries) { deliver(entries); });
}

void EntryRange::stop()
{
    m_observation.stop();
}

void EntryRange::deliver(const std::vector<TimeEntry> &entries)
{
    if (entries != m_entries) {
        m_entries = entries;
        emit entriesChanged();
    }
    // An empty first result equals the initial list, so only this signal tells the view that
    // loading is over.
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
}
