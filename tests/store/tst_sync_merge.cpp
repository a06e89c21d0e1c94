// The three-way merge of a conflicting entry, group by group.

#include "store/SyncEngine.h"

#include <QTest>

namespace {

// Changes to a common starting entry, written as "field=value" words:
// d=<description> b=<0|1> m=<member> p=<project|-> t=<task|-> s=<start> e=<end|-> g=<tags,comma,separated>
TimeEntry entryFrom(const QString &changes)
{
    // Base, local and remote all start from these values, so they differ only in the words given.
    // An empty string yields the starting entry itself; rev and updatedAt keep their defaults
    // until a test sets them.
    TimeEntry e;
    e.id = QStringLiteral("e1");
    e.memberId = QStringLiteral("m1");
    e.projectId = QStringLiteral("p1");
    e.taskId = QStringLiteral("t1");
    e.description = QStringLiteral("X");
    e.startAt = 1000;
    e.endAt = 2000;
    e.localDate = QStringLiteral("base-day");
    e.currency = QStringLiteral("EUR");
    e.tagIds = {QStringLiteral("a")};
    // Words are cut at spaces, so a value cannot contain one. An unknown key aborts the whole run,
    // so a misspelt case cannot pass as one without changes.
    for (const QString &word : changes.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = word.section(u'=', 0, 0);
        // Takes all that follows the first equals sign, so "g=" gives an empty value and with it
        // no tags.
        const QString value = word.section(u'=', 1);
        // The dash clears a field only for p, t and e. For the other keys it is an ordinary value.
        const std::optional<QString> optional = value == u"-" ? std::nullopt : std::optional<QString>(value);
        if (key == u"d")
            e.description = value == u"''" ? QString() : value;
        else if (key == u"b")
            e.billable = value == u"1";
        else if (key == u"m")
            e.memberId = value;
        else if (key == u"p")
            e.projectId = optional;
        else if (key == u"t")
            e.taskId = optional;
        else if (key == u"s")
            e.startAt = value.toLongLong();
        else if (key == u"e")
            e.endAt = optional ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
        else if (key == u"g")
            e.tagIds = value.isEmpty() ? QStringList() : value.split(u',');
        else if (key == u"day")
            e.localDate = value;
        else
            qFatal("unknown key in a merge case");
    }
    return e;
}

} // namespace

// The merge is a static function of its four arguments, so these tests need neither server nor
// database.
class MergeTest : public QObject {
    Q_OBJECT

private slots:
    // With the remote time at 100, an editedAt of 50 makes the remote side the later writer and
    // 150 the local one. The rows with a change on one side use the time that favours the other
    // side: "description: only local" has 50 and still expects Y, so a merge that went by time
    // alone would fail.
    void groups_data()
    {
        QTest::addColumn<QString>("base"); // "none": no base
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<qint64>("editedAt"); // remote updatedAt is 100
        QTest::addColumn<QString>("expected");

        // One group changed on one side: that side's value, whoever wrote last.
        QTest::newRow("description: only local") << ""
                                                 << "d=Y"
                                                 << "" << qint64(50) << "d=Y";
        QTest::newRow("description: only remote") << ""
                                                  << ""
                                                  << "d=Z" << qint64(150) << "d=Z";
        QTest::newRow("billable: only local") << ""
                                              << "b=1"
                                              << "" << qint64(50) << "b=1";
        QTest::newRow("member: only remote") << ""
                                             << ""
                                             << "m=m2" << qint64(150) << "m=m2";
        QTest::newRow("start: only local") << ""
                                           << "s=1500"
                                           << "" << qint64(50) << "s=1500";
        QTest::newRow("end: only remote") << ""
                                          << ""
                                          << "e=2500" << qint64(150) << "e=2500";
        QTest::newRow("tags: only local") << ""
                                          << "g=a,c"
                                          << "" << qint64(50) << "g=a,c";
        // Both changed differently: the later writer; equal times go local.
        QTest::newRow("both: equal times go local") << ""
                                                    << "d=Y"
                                                    << "d=Z" << qint64(100) << "d=Y";
        // One second below the tie: 99 is earlier than 100, so the remote value is taken. Together
        // with 100 and 101 this pins down where the decision turns.
        QTest::newRow("both: remote later") << ""
                                            << "d=Y"
                                            << "d=Z" << qint64(99) << "d=Z";
        QTest::newRow("both: local later") << ""
                                           << "d=Y"
                                           << "d=Z" << qint64(101) << "d=Y";
        // Equal values are no conflict, so even a local time of 1 changes nothing.
        QTest::newRow("both: the same change") << ""
                                               << "d=Y"
                                               << "d=Y" << qint64(1) << "d=Y";
        // Separate groups combine.
        QTest::newRow("local description, remote project") << ""
                                                           << "d=Y"
                                                           << "p=p2 t=-" << qint64(50) << "d=Y p=p2 t=-";
        // Project and task travel together.
        QTest::newRow("pair changed on both sides: local wins whole") << ""
                                                                      << "p=p2 t=-"
                                                                      << "t=t9" << qint64(150) << "p=p2 t=-";
        // The remote side changed only the task. Merged field by field, the local p2 would be
        // joined with the remote t9, a pair neither side ever had. As one group the remote wins
        // with its p1 and t9.
        QTest::newRow("pair changed on both sides: remote wins whole") << ""
                                                                       << "p=p2 t=-"
                                                                       << "t=t9" << qint64(50) << "t=t9";
        // Tags are sets.
        QTest::newRow("tags: same set in another order") << ""
                                                         << "g=b,a"
                                                         << "g=a,b" << qint64(1) << "g=a,b";
        // As a set "a,a" equals the base, so the local side counts as unchanged and the remote b
        // is taken.
        QTest::newRow("tags: repeats do not count") << "g=a"
                                                    << "g=a,a"
                                                    << "g=b" << qint64(1) << "g=b";
        // The chosen tags are written sorted and without repeats, whichever side they come from:
        // c,b,b becomes b,c.
        QTest::newRow("tags: chosen set sorted") << ""
                                                 << "g=c,b,b"
                                                 << "" << qint64(1) << "g=b,c";
        // No base: every differing group goes to the tie winner.
        QTest::newRow("no base, remote later") << "none"
                                               << "d=Y p=p2"
                                               << "d=Z p=p3" << qint64(50) << "d=Z p=p3";
        // Without a base nobody can tell which side made a change. The local side wins the tags as
        // well, so the remote q is lost and the starting tag a remains.
        QTest::newRow("no base, local later") << "none"
                                              << "d=Y"
                                              << "g=q" << qint64(150) << "d=Y";
        // The local time is the earlier one, but only differing groups are decided by time.
        QTest::newRow("no base, equal values stay") << "none"
                                                    << "d=Y"
                                                    << "d=Y" << qint64(50) << "d=Y";
        // Times that would cross come from the tie winner together.
        QTest::newRow("crossing times, local wins") << ""
                                                    << "e=1500"
                                                    << "s=1800" << qint64(100) << "e=1500";
        // Taken separately, the remote start 1800 and the local end 1500 would give an entry that
        // ends before it starts. Both times then come from one side: at 100 the local 1000 to
        // 1500, at 99 the remote 1800 to 2000.
        QTest::newRow("crossing times, remote wins") << ""
                                                     << "e=1500"
                                                     << "s=1800" << qint64(99) << "s=1800";
        // The local side is the later writer but is still running as in the base, so it has not
        // changed the end. The remote stop at 1900 stands.
        QTest::newRow("running local vs stopped remote: end decided alone") << "e=-"
                                                                            << "e=-"
                                                                            << "e=1900" << qint64(150) << "e=1900";
        // A start of 1200 and an end of 3000 do not cross, so each side keeps its change although
        // the local edit is far older.
        QTest::newRow("local stops, remote moves start") << "e=-"
                                                         << "e=3000"
                                                         << "s=1200 e=-" << qint64(1) << "s=1200 e=3000";
        // The new start lies past the old end of 2000, but the local side removed that end, so
        // there is nothing to cross.
        QTest::newRow("absent end never crosses") << ""
                                                  << "e=-"
                                                  << "s=5000" << qint64(150) << "s=5000 e=-";
    }

    void groups()
    {
        QFETCH(QString, base);
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(qint64, editedAt);
        QFETCH(QString, expected);

        // An empty base string is the starting entry, which is not the same as having no base.
        const std::optional<TimeEntry> baseEntry
            = base == u"none" ? std::nullopt : std::optional<TimeEntry>(entryFrom(base));
        TimeEntry remoteEntry = entryFrom(remote);
        remoteEntry.updatedAt = 100;
        TimeEntry want = entryFrom(expected);
        // The merged entry carries the server's time, not editedAt.
        want.updatedAt = 100;
        const TimeEntry merged = SyncEngine::mergeEntry(baseEntry, entryFrom(local), remoteEntry, editedAt);
        want.localDate = merged.localDate; // checked below
        // The whole entry is compared in its encoded form, so a field the row does not mention
        // fails the case if it changes, and so do tags in another order.
        QCOMPARE(encodeJsonBytes(merged), encodeJsonBytes(want));
    }

    void serverFieldsAndDayKey()
    {
        TimeEntry base = entryFrom(QString());
        base.rev = 3;
        // The start differs from the base's 1000, which makes this side the one that changed it.
        TimeEntry local = entryFrom(QStringLiteral("s=900 day=local-day"));
        // This rate and the update time below are there to be ignored: neither 1 nor 40 may turn
        // up in the result.
        local.rateCents = 1;
        local.updatedAt = 40;
        TimeEntry remote = entryFrom(QStringLiteral("d=Z day=remote-day"));
        remote.rev = 9;
        remote.updatedAt = 100;
        remote.rateCents = 7000;
        remote.currency = QStringLiteral("USD");
        remote.invoiceId = QStringLiteral("inv");
        remote.lockedAt = 77;
        remote.deletedAt = std::nullopt;

        // The local start wins: the local day key comes with it.
        TimeEntry merged = SyncEngine::mergeEntry(base, local, remote, 50);
        QCOMPARE(merged.startAt, 900);
        QCOMPARE(merged.localDate, QStringLiteral("local-day"));
        // The description was changed only remotely, so it is taken from there while the start
        // comes from here.
        QCOMPARE(merged.description, QStringLiteral("Z"));
        // Revision, time, rate, currency, invoice and lock are the server's to set. They are
        // copied from the remote entry whatever the local one holds.
        QCOMPARE(merged.rev, 9);
        QCOMPARE(merged.updatedAt, 100);
        QCOMPARE(merged.rateCents, std::optional<qint64>(7000));
        QCOMPARE(merged.currency, QStringLiteral("USD"));
        QCOMPARE(merged.invoiceId, std::optional<QString>(QStringLiteral("inv")));
        QCOMPARE(merged.lockedAt, std::optional<qint64>(77));

        // The server's start: its day key.
        local.startAt = 1000;
        // The start now equals the base again, so the local side no longer owns it. Its day key,
        // still "local-day", must be dropped with it.
        merged = SyncEngine::mergeEntry(base, local, remote, 50);
        QCOMPARE(merged.localDate, QStringLiteral("remote-day"));
    }
};

// Runs without a display. The class is declared in this .cpp, so its moc output has to be included
// after it.
QTEST_GUILESS_MAIN(MergeTest)
#include "tst_sync_merge.moc"
