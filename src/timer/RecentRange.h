#pragma once

// The member's entries of the last 14 calendar days for a recent list,
// followed live. The observation is keyed by today's day key and the member,
// and belongs to the session's database: it moves on at local midnight, and
// each new session (sign-in, sign-out, another account) starts a fresh range,
// so a list that outlives a session never shows the entries of the last one.

#include "domain/Days.h"
#include "model/EntryRange.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class AppModel;

class RecentRange : public QObject {
    Q_OBJECT

public:
    static constexpr int dayCount = 14;

    explicit RecentRange(AppModel *model, QObject *parent = nullptr);
    ~RecentRange() override;

    // Earliest start first, deleted entries left out.
    const std::vector<TimeEntry> &entries() const;
    // The first result of the current session arrived.
    bool loaded() const;
    // Today's day key, "|", and the member id ("" without one).
    const QString &key() const { return m_key; }
    static QString keyOf(const AppModel &model);

signals:
    void entriesChanged();
    void loadedChanged();

private:
    void follow();
    void renew();

    QPointer<AppModel> m_model;
    std::unique_ptr<EntryRange> m_range;
    QString m_key;
    // What the key was made from: the zone, the member and the instants
    // between which its day key holds.
    Days m_days;
    QString m_member;
    qint64 m_dayFrom = 0;
    qint64 m_dayUntil = 0;
};
