#pragma once

// A live list of the signed-in member's entries whose day lies in a range of
// days, for one view. Every committed change of the entries (a local edit, a
// pushed result, a pulled page) reaches it; it announces a change only when
// the list really changed.

#include "domain/TimeEntry.h"
#include "store/LocalDatabase.h"

#include <QObject>
#include <QString>

#include <vector>

class AppModel;

class EntryRange : public QObject {
    Q_OBJECT

public:
    explicit EntryRange(QObject *parent = nullptr);

    // In the order of their start.
    const std::vector<TimeEntry> &entries() const { return m_entries; }
    // False until the first result arrived; never false again.
    bool loaded() const { return m_loaded; }

    // Follows the entries of [from, to] (day keys) in the model's current
    // session, for the model's member, replacing any range followed before;
    // the old entries stay until the new range's first result. Without a
    // session nothing happens. The observation keeps to the database it
    // started with: after a new session the view observes again (the model's
    // dbChanged tells when).
    void observe(const AppModel &model, const QString &from, const QString &to);
    // Ends the observation; entries and loaded keep their values.
    void stop();
    bool isObserving() const { return m_observation.isActive(); }

signals:
    void entriesChanged();
    void loadedChanged();

private:
    void deliver(const std::vector<TimeEntry> &entries);

    std::vector<TimeEntry> m_entries;
    bool m_loaded = false;
    Observation m_observation;
};
