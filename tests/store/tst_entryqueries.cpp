// The entry store's reads; deleted entries never come back from them.
#include "StoreFixture.h"

namespace {

// Keeps the order of the entries, so a comparison with its result checks the sorting of a read as
// well as which entries it returned.
std::vector<QString> ids(const std::vector<TimeEntry> &entries)
{
    std::vector<QString> out;
    for (const TimeEntry &e : entries)
        out.push_back(e.id);
    return out;
}

// "description|project|task|tag,tag|billable"; later entries start later.
TimeEntry described(const QString &spec, int index)
{
    // split() keeps empty parts, so "||||0" yields five parts, the first four empty. A spec needs
    // all four bars, or the indexing below runs past the end.
    const QStringList parts = spec.split(u'|');
    // The index is both the id and the age: index 9 becomes id "9" with start 1000 + 9 * 60 =
    // 1540, so a higher id in an expected list means a newer entry.
    TimeEntry e = makeEntry(QString::number(index), "m1", 1000 + index * 60);
    e.description = parts[0];
    e.projectId = parts[1].isEmpty() ? std::nullopt : std::optional<QString>(parts[1]);
    e.taskId = parts[2].isEmpty() ? std::nullopt : std::optional<QString>(parts[2]);
    // Splitting an empty string would yield a list holding one empty tag, hence the test for empty
    // first.
    e.tagIds = parts[3].isEmpty() ? QStringList() : parts[3].split(u',');
    e.billable = parts[4] == u"1";
    return e;
}

} // namespace

// Rows mostly go in through saveRows, which stores them as given. EntryStore::save would stop a
// member's other timers and queue pending changes, so it is used just where the pending rows are
// the subject.
class EntryQueriesTest : public QObject {
    Q_OBJECT

private slots:
    // Of a member's entries that are running and not deleted, the one with the latest start wins.
    void runningEntry()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        QCOMPARE(db.read([](Db &d) { return EntryStore::runningEntry(d, "m1"); }), std::nullopt);

        // Starts at 500, after both live timers of m1, so it would be picked if the read
        // overlooked deletedAt.
        TimeEntry deleted = running(makeEntry("deleted", "m1", 500));
        deleted.deletedAt = 600;
        // Several running entries can come from the server.
        db.write([&](Db &d) {
            EntryStore::saveRows(d,
                {running(makeEntry("a", "m1", 100)), running(makeEntry("b", "m1", 300)), deleted,
                    running(makeEntry("other", "m2", 900)), makeEntry("stopped", "m1", 1000)});
        });
        // A missing entry becomes a default TimeEntry with an empty id, so "nothing is running"
        // compares equal to QString().
        auto runningId = [&](const char *member) {
            return db.read([&](Db &d) { return EntryStore::runningEntry(d, member); }).value_or(TimeEntry()).id;
        };
        // b starts at 300 and a at 100. The deleted entry (500) and the stopped one (1000) start
        // later still but do not count.
        QCOMPARE(runningId("m1"), QStringLiteral("b"));
        QCOMPARE(runningId("m2"), QStringLiteral("other"));
        QCOMPARE(runningId("m3"), QString());
    }

    // Covers the order, the limit and the filter on member and deletion.
    void recentEntries()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        TimeEntry deleted = makeEntry("deleted", "m1", 400);
        deleted.deletedAt = 401;
        db.write([&](Db &d) {
            EntryStore::saveRows(d,
                {makeEntry("a", "m1", 100), running(makeEntry("b", "m1", 300)), deleted, makeEntry("c", "m1", 200),
                    makeEntry("x", "m2", 500), described("||||0", 9) /* no description, no project */});
        });
        auto recent
            = [&](int limit) { return ids(db.read([&](Db &d) { return EntryStore::recentEntries(d, "m1", limit); })); };
        // Newest start first: 9 at 1540, b at 300, c at 200, a at 100. A running entry is listed
        // like the others, and so is one without description or project, which distinctRecent
        // would skip.
        QCOMPARE(recent(10), std::vector<QString>({"9", "b", "c", "a"}));
        QCOMPARE(recent(2), std::vector<QString>({"9", "b"}));
        // A limit of zero means no entries, not an unlimited read.
        QCOMPARE(recent(0), std::vector<QString>());
    }

    // The position of a spec in "entries" becomes its id, so "expected" lists positions, newest
    // first.
    void distinctRecent_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");

        QStringList same;
        for (int i = 0; i < 30; ++i)
            same << "Fix bug|p|t|a,b|0";
        QTest::newRow("thirty alike give the newest") << same << 10 << QStringList {"29"};
        QTest::newRow("case and outer spaces fold")
            << QStringList {" Fix bug|p|||0", "fix Bug|p|||0"} << 10 << QStringList {"1"};
        QTest::newRow("tabs and no-break spaces fold")
            << QStringList {"\tFix\u00a0|p|||0", "fix|p|||0"} << 10 << QStringList {"1"};
        // The trailing line break is part of the text, unlike the tab and the no-break space
        // above, so these are two different entries.
        QTest::newRow("line breaks stay") << QStringList {"fix\n|p|||0", "fix|p|||0"} << 10 << QStringList {"1", "0"};
        QTest::newRow("billable tells apart")
            << QStringList {" Fix|p|||1", "fix|p|||0"} << 10 << QStringList {"1", "0"};
        QTest::newRow("task tells apart") << QStringList {"Fix|p|t1||0", "Fix|p|t2||0"} << 10 << QStringList {"1", "0"};
        QTest::newRow("tag order does not") << QStringList {"Fix|p||b,a|0", "Fix|p||a,b|0"} << 10 << QStringList {"1"};
        // Entry 2 is kept for its project and entry 3 because its description is one space, which
        // is not empty. The tag and the billable flag of entry 1 are not enough.
        QTest::newRow("nothing to start again is skipped")
            << QStringList {"||||0", "|||a|1", "|p|||0", " ||||0"} << 10 << QStringList {"3", "2"};
        QStringList many;
        for (int i = 0; i < 12; ++i)
            many << QStringLiteral("Task %1||||0").arg(i);
        // Twelve different descriptions against a limit of 10: the two oldest, 1 and 0, fall out.
        QTest::newRow("limit") << many << 10 << QStringList {"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"};
    }

    void distinctRecent()
    {
        QFETCH(QStringList, entries);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        TempDatabase t;
        const LocalDatabase db = t.open();
        db.write([&](Db &d) {
            for (int i = 0; i < entries.size(); ++i)
                EntryStore::saveRows(d, {described(entries[i], i)});
        });
        const std::vector<QString> got
            = ids(db.read([&](Db &d) { return EntryStore::distinctRecent(d, "m1", limit); }));
        QCOMPARE(QStringList(got.begin(), got.end()), expected);
    }

    // There are 401 entries, and the one with a different description is the oldest. It lies
    // outside the newest 400, so it is missing although the limit of 10 leaves room for it.
    void distinctRecentLooksAtTheNewest400Only()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        db.write([](Db &d) {
            EntryStore::saveRows(d, {described("Unique||||0", 0)});
            for (int i = 1; i <= 400; ++i)
                EntryStore::saveRows(d, {described("Same||||0", i)});
        });
        const std::vector<TimeEntry> got = db.read([](Db &d) { return EntryStore::distinctRecent(d, "m1", 10); });
        QCOMPARE(ids(got), std::vector<QString>({"400"}));
    }

    void entriesInRange()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        // The starts are a few seconds or hours into 1970 and do not match the days, so it must be
        // localDate that places an entry in a range.
        auto on = [](const char *id, const char *day, qint64 start, const char *member = "m1") {
            TimeEntry e = makeEntry(id, member, start);
            e.localDate = day;
            return e;
        };
        TimeEntry deleted = on("deleted", "2024-03-05", 250);
        deleted.deletedAt = 1;
        TimeEntry lateNight = on("late", "2024-03-05", 900);
        lateNight.endAt = 900 + 5 * 3600; // runs into the next day
        db.write([&](Db &d) {
            EntryStore::saveRows(d,
                {on("b", "2024-03-05", 300), on("a", "2024-03-05", 200), on("before", "2024-03-04", 100),
                    on("after", "2024-03-06", 5000), deleted, lateNight, running(on("now", "2024-03-06", 6000)),
                    on("theirs", "2024-03-05", 210, "m2")});
        });
        auto range = [&](const char *from, const char *to) {
            return ids(db.read([&](Db &d) { return EntryStore::entriesInRange(d, "m1", from, to); }));
        };
        // Both ends of the range are included. The order is oldest start first (200, 300, 900),
        // the reverse of recentEntries.
        QCOMPARE(range("2024-03-05", "2024-03-05"), std::vector<QString>({"a", "b", "late"}));
        QCOMPARE(range("2024-03-04", "2024-03-05"), std::vector<QString>({"before", "a", "b", "late"}));
        QCOMPARE(range("2024-03-06", "2024-03-31"), std::vector<QString>({"after", "now"}));
        // A range that ends before it begins is empty, not an error.
        QCOMPARE(range("2024-03-07", "2024-03-06"), std::vector<QString>());
    }

    void pendingErrorsAndIds()
    {
        TempDatabase t;
        const LocalDatabase db = t.open();
        db.write([](Db &d) {
            EntryStore::save(d, makeEntry("a"), 10);
            EntryStore::save(d, makeEntry("b"), 10);
            // Relies on the save of "b" just above: its pending row is already visible inside the
            // same transaction.
            PendingChange refused = *EntryStore::pending(d, "b");
            refused.error = "The period is locked.";
            d.save(refused);
        });
        auto errors = [&] { return db.read(&EntryStore::pendingErrors); };
        // "a" is pending too, but without an error it has no place in this map.
        QCOMPARE(errors(), (QHash<QString, QString> {{"b", "The period is locked."}}));
        QCOMPARE(db.read(&EntryStore::pendingIds), (QSet<QString> {"a", "b"}));

        // Saving the entry unchanged is enough to clear the error, while its change stays queued.
        db.write([](Db &d) { EntryStore::save(d, *EntryStore::entry(d, "b"), 20); });
        QVERIFY(errors().isEmpty());
        QCOMPARE(db.read(&EntryStore::pendingIds), (QSet<QString> {"a", "b"}));
    }
};

QTEST_GUILESS_MAIN(EntryQueriesTest)
#include "tst_entryqueries.moc"
