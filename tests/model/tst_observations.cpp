// The database reaching the model: the six mirrored fields and the entry
// range of a view, each announced only when its value changed.
#include "ModelFixture.h"

#include "model/EntryRange.h"

#include <QSignalSpy>

namespace {

// A signed-in session whose catalog has already arrived. The wait runs the event loop until the
// organization is set, for at most 5000 ms, so a test body starts from a model that its first sync
// has filled.
struct Session : SyncedSession {
    Session() { QVERIFY(QTest::qWaitFor([this] { return model->catalog().organization.has_value(); }, 5000)); }

    // Lets every observation deliver what the last commit changed.
    void drain()
    {
        // The flag and the context are declared before the observation and so are destroyed after
        // it. The callback's reference therefore stays valid for as long as the observation
        // exists.
        bool arrived = false;
        QObject context;
        Observation barrier = model->db()->observe([](Db &) { return 0; }, &context, [&](int) { arrived = true; });
        QVERIFY(QTest::qWaitFor([&] { return arrived; }, 5000));
        // Runs the event loop a little longer, so that deliveries queued behind the barrier's own
        // also get their turn.
        QTest::qWait(5);
    }
};

} // namespace

class ModelObservationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void writesReachTheMirroredFields()
    {
        Session s;
        Project project;
        project.id = QStringLiteral("p1");
        project.name = QStringLiteral("Website");
        project.color = QStringLiteral("#3366ff");
        s.h.server.putProject(s.account.orgId, project);
        Tag tag;
        tag.id = QStringLiteral("t1");
        tag.name = QStringLiteral("urgent");
        s.h.server.putTag(s.account.orgId, tag);
        s.model->requestSync();
        QTRY_VERIFY(s.model->catalog().projects.contains(QStringLiteral("p1")));
        QVERIFY(s.model->catalog().tags.contains(QStringLiteral("t1")));

        // The spies are made after the catalog has arrived, so their counts start with the write
        // below and not with the first sync.
        QSignalSpy running(s.model.get(), &AppModel::runningChanged);
        QSignalSpy pending(s.model.get(), &AppModel::pendingIdsChanged);
        QSignalSpy recents(s.model.get(), &AppModel::recentsChanged);
        QSignalSpy recentUse(s.model.get(), &AppModel::recentUseChanged);
        // One commit that touches four mirrors at once: without an end the entry is running, the
        // local write queues a change, and its project and tag feed the recent use.
        TimeEntry timer = localEntry(QStringLiteral("timer"), s.account.memberId);
        timer.endAt.reset();
        timer.projectId = QStringLiteral("p1");
        timer.tagIds = {QStringLiteral("t1")};
        writeLocally(*s.model, timer);
        // The mirrors are filled from the event loop after the commit returns, hence the retrying
        // checks.
        QTRY_VERIFY(s.model->running().has_value());
        QCOMPARE(s.model->running()->id, QStringLiteral("timer"));
        QTRY_VERIFY(s.model->pendingIds().contains(QStringLiteral("timer")));
        QTRY_COMPARE(s.model->recentUse().projectIds, QStringList({QStringLiteral("p1")}));
        QCOMPARE(s.model->recentUse().tagIds, QStringList({QStringLiteral("t1")}));
        QCOMPARE(s.model->recents().size(), size_t(1));
        // The values are right already, but a second signal for the same change could still be on
        // its way. Draining first makes the counts below mean exactly one signal and not at least
        // one.
        s.drain();
        QCOMPARE(running.count(), 1);
        QCOMPARE(pending.count(), 1);
        QCOMPARE(recents.count(), 1);
        QCOMPARE(recentUse.count(), 1);

        // A commit that changes none of the results delivers nothing.
        s.model->db()->write([](Db &db) { LocalDatabase::setMeta(db, QStringLiteral("unrelated"), 1); });
        // Another member's row changes the entries table without changing a result of this member.
        // It is saved through saveRows, which leaves the pending ids as they were, so that count
        // must stay at 1 as well.
        TimeEntry someoneElse = localEntry(QStringLiteral("other"), QStringLiteral("another-member"));
        s.model->db()->write([&](Db &db) { EntryStore::saveRows(db, {someoneElse}); });
        s.drain();
        QCOMPARE(running.count(), 1);
        QCOMPARE(recents.count(), 1);
        QCOMPARE(recentUse.count(), 1);
        QCOMPARE(pending.count(), 1);

        // Pushed: the queue empties.
        s.model->requestSync();
        QTRY_VERIFY(s.model->pendingIds().isEmpty());
    }

    void aRefusedChangeIsInBothPendingAndRefused()
    {
        Session s;
        s.h.server.refuseChangesOf(QStringLiteral("bad"), QStringLiteral("Outside the period."));
        writeLocally(*s.model, localEntry(QStringLiteral("bad"), s.account.memberId));
        s.model->requestSync();
        QTRY_COMPARE(s.model->refused().value(QStringLiteral("bad")), QStringLiteral("Outside the period."));
        // A refusal does not take the change off the queue: the entry stays pending until it is
        // reverted.
        QVERIFY(s.model->pendingIds().contains(QStringLiteral("bad")));

        // Reverted: gone from both.
        s.model->db()->write([](Db &db) { EntryStore::revert(db, QStringLiteral("bad")); });
        QTRY_VERIFY(s.model->refused().isEmpty());
        QTRY_VERIFY(s.model->pendingIds().isEmpty());
    }

    void teardownEmptiesTheMirrorsAndStopsTheObservations()
    {
        Session s;
        writeLocally(*s.model, localEntry(QStringLiteral("e1"), s.account.memberId));
        QTRY_COMPARE(s.model->recents().size(), size_t(1));
        // Copied before the teardown, so the database can still be asked whether it is open
        // without going through the model. Closing it shows in this copy too.
        const LocalDatabase db = *s.model->db();
        s.model->teardown();
        QVERIFY(s.model->catalog() == Catalog());
        QVERIFY(s.model->recents().empty());
        QVERIFY(s.model->pendingIds().isEmpty());
        QVERIFY(s.model->recentUse().projectIds.isEmpty());
        // The session's database is closed: nothing more can reach the model.
        QVERIFY(!db.isOpen());
        // Gives a delivery that was already queued the time to run; the list must still be empty
        // afterwards.
        QTest::qWait(20);
        QVERIFY(s.model->recents().empty());
    }

    void anEntryRangeFollowsTheWritesOfItsDays()
    {
        Session s;
        EntryRange range;
        // Gives an empty string for an empty list, so the retrying comparison below can poll it
        // without reading the front of an empty vector.
        const auto firstId = [&range] { return range.entries().empty() ? QString() : range.entries().front().id; };
        QSignalSpy entries(&range, &EntryRange::entriesChanged);
        QSignalSpy loaded(&range, &EntryRange::loadedChanged);

        // Without a session nothing starts.
        ModelHarness signedOut;
        auto nobody = signedOut.makeModel();
        range.observe(*nobody, QStringLiteral("2024-03-04"), QStringLiteral("2024-03-10"));
        QTest::qWait(20);
        QVERIFY(!range.loaded());
        QVERIFY(!range.isObserving());

        // An empty week: loaded, with nothing to announce about the list.
        range.observe(*s.model, QStringLiteral("2024-03-04"), QStringLiteral("2024-03-10"));
        QTRY_VERIFY(range.loaded());
        // The first result is empty, like the list before it. Only the loaded state changes, so
        // that signal comes alone.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(entries.count(), 0);

        writeLocally(*s.model, localEntry(QStringLiteral("in"), s.account.memberId, QStringLiteral("2024-03-05")));
        QTRY_COMPARE(entries.count(), 1);
        QCOMPARE(range.entries().size(), size_t(1));
        // Started on its day too: the server files an entry under the day it starts.
        writeLocally(*s.model,
            localEntry(
                QStringLiteral("out"), s.account.memberId, QStringLiteral("2024-03-11"), 1709629200 + 6 * 86400));
        TimeEntry edited = range.entries().front();
        edited.description = QStringLiteral("Changed");
        writeLocally(*s.model, edited);
        QTRY_COMPARE(range.entries().front().description, QStringLiteral("Changed"));
        s.drain();
        // Two signals for three writes: "in" appearing and its new description. "out" starts six
        // days after 2024-03-05, on 2024-03-11, one day past the range, and adds none.
        QCOMPARE(entries.count(), 2);
        QCOMPARE(loaded.count(), 1);

        // Another range keeps the old list until its first result.
        range.observe(*s.model, QStringLiteral("2024-03-11"), QStringLiteral("2024-03-17"));
        // No event loop runs between observe and this line, so the old list must still be there.
        // The next check lets the first result of the new week replace it.
        QCOMPARE(firstId(), QStringLiteral("in"));
        QTRY_COMPARE(firstId(), QStringLiteral("out"));

        // The session ends: the range stops, keeping its last list.
        s.model->teardown();
        QVERIFY(!range.isObserving());
        QCOMPARE(range.entries().size(), size_t(1));
        QVERIFY(range.loaded());
    }
};

QTEST_GUILESS_MAIN(ModelObservationsTest)
#include "tst_observations.moc"
