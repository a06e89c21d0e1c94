/*
 * Keeps one EntryRange on the last range of days asked for, restarting it through observe() from
 * both setRange() and the model's dbChanged signal.
 */
#include "calendar/KeyedEntryRange.h"

#include "model/AppModel.h"

KeyedEntryRange::KeyedEntryRange(AppModel &model, QObject *parent)
    : QObject(parent)
    , m_model(&model)
{
    connect(&m_range, &EntryRange::entriesChanged, this, &KeyedEntryRange::entriesChanged);
    connect(&m_range, &EntryRange::loadedChanged, this, &KeyedEntryRange::loadedChanged);
    connect(&model, &AppModel::dbChanged, this, &KeyedEntryRange::observe);
}

void KeyedEntryRange::setRange(const QString &from, const QString &to)
{
    // An equal range is skipped only while the observation runs; after a stop, the same range
    // starts it again.
    if (from == m_from && to == m_to && m_range.isObserving())
        return;
    m_from = from;
    m_to = to;
    observe();
}

void KeyedEntryRange::observe()
{
    if (m_from.isEmpty() || !m_model)
        return;
    // Without a session the last entries stay, as they do between ranges.
    if (!m_model->db()) {
        m_range.stop();
        return;
    }
    m_range.observe(*m_model, m_from, m_to);
}
