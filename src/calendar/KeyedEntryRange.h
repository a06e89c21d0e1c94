#pragma once

// The entries a view shows, followed for a range of days (one day for the
// day list, the week and the evening before it for the calendar). It
// observes again whenever the range changes and whenever the model's
// session does: a sign-out and sign-in of the same member must not leave the
// view on a closed database. The old entries stay on screen until the new
// observation's first result.

#include "model/EntryRange.h"

#include <QObject>
#include <QPointer>
#include <QString>

class AppModel;

class KeyedEntryRange : public QObject {
    Q_OBJECT

public:
    explicit KeyedEntryRange(AppModel &model, QObject *parent = nullptr);

    // Day keys, both included; the same range again changes nothing.
    void setRange(const QString &from, const QString &to);

    const std::vector<TimeEntry> &entries() const { return m_range.entries(); }
    // Once the first result of any range has arrived.
    bool loaded() const { return m_range.loaded(); }

signals:
    void entriesChanged();
    void loadedChanged();

private:
    void observe();

    QPointer<AppModel> m_model;
    EntryRange m_range;
    QString m_from;
    QString m_to;
};
