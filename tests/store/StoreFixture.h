#pragma once

// A real database file in a fresh temporary folder, and entries to put in it.

#include "store/EntryStore.h"
#include "store/LocalDatabase.h"

#include <QTemporaryDir>
#include <QTest>

struct TempDatabase {
    QTemporaryDir dir;
    // In a folder that does not exist yet: opening creates it.
    QString path() const { return dir.filePath(QStringLiteral("org/member.sqlite")); }
    LocalDatabase open() const { return LocalDatabase::open(path()); }
};

// A stopped entry of an hour; the server has never seen it (rev 0).
inline TimeEntry makeEntry(const QString &id, const QString &memberId = QStringLiteral("m1"), qint64 startAt = 1000,
    std::optional<qint64> endAt = std::nullopt)
{
    TimeEntry e;
    e.id = id;
    e.memberId = memberId;
    e.description = QStringLiteral("Work on ") + id;
    e.startAt = startAt;
    e.endAt = endAt ? endAt : std::optional<qint64>(startAt + 3600);
    e.localDate = QStringLiteral("2024-03-05");
    e.currency = QStringLiteral("EUR");
    return e;
}

inline TimeEntry running(TimeEntry e)
{
    e.endAt.reset();
    return e;
}

inline TimeEntry fromServer(TimeEntry e, qint64 rev)
{
    e.rev = rev;
    return e;
}

inline std::optional<qint64> meta(const LocalDatabase &db, const QString &key)
{
    return db.read([&](Db &d) { return LocalDatabase::metaValue(d, key); });
}

inline qint64 count(const LocalDatabase &db, const char *table)
{
    return db.read([&](Db &d) {
        Query q = d.query(std::string("SELECT count(*) FROM \"") + table + "\"");
        q.next();
        return q.get<qint64>(0);
    });
}
