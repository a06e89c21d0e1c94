// What a recent group and its entry lines change through the model: start
// again, rename, billable, duration, delete with the toast's Undo; the day
// header's texts; and the live range of the last 14 days across sessions.
#include "model/EditFixture.h"
#include "timer/RecentGroup.h"
#include "timer/RecentList.h"
#include "timer/RecentRange.h"

#include <QSignalSpy>

namespace {

constexpr qint64 day = 86400;

} // namespace

// Most tests start their own EditSession, place entries at offsets from noon, act through
// RecentActions and read the store back. A group is a snapshot of the moment it was built, so
// groupOf() is called again after each change, except where a test needs the older copy.
class RecentActionsTest : public QObject {
    Q_OBJECT

    // The group holding `id` among the stored entries.
    static RecentDays::Group groupOf(const EditSession &s, const QString &id)
    {
        // The id must name a stored entry that falls within the listed days, because both lookups
        // below are dereferenced.
        const std::vector<RecentDays::Day> days
            = RecentDays::days(s.liveStored(), s.model->now(), s.model->roundAmountsDown(), 7);
        return *RecentDays::group(*s.stored(id), days);
    }

    // An invoiced entry as the server sends it (a lock made only locally
    // would be undone by the next sync).
    static TimeEntry invoiced(EditSession &s, const QString &id, qint64 start, qint64 end, const QString &description,
        bool billable = false, std::optional<QString> project = std::nullopt)
    {
        TimeEntry e;
        e.id = id;
        e.memberId = s.account.memberId;
        e.projectId = std::move(project);
        e.description = description;
        e.startAt = start;
        e.endAt = end;
        e.localDate = s.model->days().dayKey(start);
        e.currency = QStringLiteral("EUR");
        e.billable = billable;
        e.invoiceId = QStringLiteral("inv-1");
        s.h.server.putEntry(s.account.orgId, e);
        s.model->requestSync();
        // The entry travels from the server through a sync, so its arrival has to be awaited. On a
        // timeout the result is an empty entry without an invoice id, which is why callers check
        // invoiceId; QVERIFY cannot be used here, as it returns no value.
        if (!QTest::qWaitFor([&] { return s.stored(id) && s.stored(id)->invoiceId; }))
            return TimeEntry();
        return *s.stored(id);
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void whatAGroupRowShowsAndOffers()
    {
        EditSession s;
        QVERIFY(s.start());
        // From 7200 to 5400 seconds before noon is 1800 seconds, the "0:30" expected below. With
        // no description, the accessible name falls back to the project's label.
        TimeEntry a = s.put("a", noon - 7200, noon - 5400, QString());
        a.projectId = QStringLiteral("p-web");
        QVERIFY(s.model->saveEntry(a));
        RecentGroupLook one = RecentGroupLook::of(groupOf(s, "a"), 3, false, *s.model);
        QVERIFY(one.editable && one.deletable);
        QCOMPARE(one.count, 1);
        QCOMPARE(one.countText, QString());
        QCOMPARE(one.durationForm, RecentGroupLook::Duration::Editable);
        QCOMPARE(one.duration, QStringLiteral("0:30"));
        QCOMPARE(one.deleteHelp, QStringLiteral("Delete"));
        QCOMPARE(one.startAccessibleName, QStringLiteral("Start again: Website \u00B7 Globex"));
        QCOMPARE(one.projectHelp, QStringLiteral("Change the project"));
        QCOMPARE(one.shortcutHint, QStringLiteral("Ctrl+3"));
        QCOMPARE(one.billableHelp, QStringLiteral("Not billable: click to make it billable"));

        // Locked alone: plain text, nothing to change or delete.
        QVERIFY(invoiced(s, "l", noon - 9000, noon - 8000, QString()).invoiceId);
        // This entry has no project, so it does not join "a" despite the equally empty
        // description. Without a shortcut number the hint stays empty.
        one = RecentGroupLook::of(groupOf(s, "l"), std::nullopt, false, *s.model);
        QVERIFY(!one.editable && !one.deletable);
        QCOMPARE(one.description, QStringLiteral("(no description)"));
        QVERIFY(one.untitled);
        QCOMPARE(one.durationForm, RecentGroupLook::Duration::Plain);
        QCOMPARE(one.shortcutHint, QString());

        // "Standup", "standup " and the running "Standup" form one group: letter case and outer
        // spaces do not separate them, and neither does the billable flag.
        s.put("b", noon - 3600, noon - 3000, QStringLiteral("Standup"));
        TimeEntry c = s.put("c", noon - 1800, noon - 1500, QStringLiteral("standup "));
        c.billable = true;
        QVERIFY(s.model->saveEntry(c));
        s.model->startTimer(draftFor(QStringLiteral("Standup")));
        QTRY_VERIFY(s.model->running());
        const RecentGroupLook three = RecentGroupLook::of(groupOf(s, "b"), 1, true, *s.model);
        QCOMPARE(three.count, 3);
        QVERIFY(three.anyRunning && three.anyBillable && three.editable);
        // The running entry is what rules out deletion here: none of the three is invoiced, and
        // the group is still editable.
        QVERIFY(!three.deletable);
        QCOMPARE(three.description, QStringLiteral("Standup"));
        QCOMPARE(three.countText, QStringLiteral("3"));
        QCOMPARE(three.countHelp, QStringLiteral("Hide the 3 entries"));
        QCOMPARE(three.countAccessibleName, QStringLiteral("3 entries"));
        QCOMPARE(three.durationForm, RecentGroupLook::Duration::Expander);
        QCOMPARE(three.deleteHelp, QStringLiteral("Delete these 3 entries"));
        QCOMPARE(three.billableHelp, QStringLiteral("Billable: click to make it not billable"));
        QCOMPARE(
            RecentGroupLook::of(groupOf(s, "b"), 1, false, *s.model).countHelp, QStringLiteral("Show the 3 entries"));
    }

    void startAgainCopiesTheEntry()
    {
        EditSession s;
        QVERIFY(s.start());
        TimeEntry e = s.put("a", noon - 7200, noon - 5400, QStringLiteral("Design"));
        e.projectId = QStringLiteral("p-web");
        e.taskId = QStringLiteral("t-design");
        e.tagIds = {QStringLiteral("tag-urgent")};
        e.billable = false; // the project would say billable
        QVERIFY(s.model->saveEntry(e));
        // Another timer is already running, so starting again also has to stop that one.
        s.model->startTimer(draftFor(QStringLiteral("Other")));
        QTRY_VERIFY(s.model->running());
        const QString other = s.model->running()->id;

        RecentActions::startAgain(*s.model, *s.stored("a"));
        // running() is non-null all along, so the description is what tells the new timer from the
        // old one.
        QTRY_COMPARE(s.model->running()->description, QStringLiteral("Design"));
        const TimeEntry again = *s.model->running();
        QVERIFY(again.id != QStringLiteral("a"));
        QCOMPARE(again.projectId, e.projectId);
        QCOMPARE(again.taskId, e.taskId);
        QCOMPARE(again.tagIds, e.tagIds);
        QVERIFY(!again.billable);
        QCOMPARE(again.startAt, noon);
        QVERIFY(s.stored(other)->endAt);
        // The copied fields go straight into the new entry; the model's draft is left at its
        // defaults.
        QCOMPARE(s.model->draft(), EntryDraft());
    }

    void renameReachesOpenEntriesOnly()
    {
        EditSession s;
        QVERIFY(s.start());
        s.put("a", noon - 7200, noon - 5400, QStringLiteral("Review"));
        QVERIFY(invoiced(s, "b", noon - 3600, noon - 3000, QStringLiteral("review")).invoiceId);
        // The two descriptions differ only in case, so the invoiced entry shares the group and the
        // rename meets both kinds.
        const RecentDays::Group before = groupOf(s, "a");
        QCOMPARE(before.entries.size(), size_t(2));

        // The outer spaces and the line break are trimmed before saving. Only "a" takes the new
        // text, which splits the group, and the toast tells how many invoiced entries were left
        // out.
        QVERIFY(RecentActions::rename(*s.model, before, QStringLiteral("  Code review\n")));
        QCOMPARE(s.stored("a")->description, QStringLiteral("Code review"));
        QCOMPARE(s.stored("b")->description, QStringLiteral("review"));
        QVERIFY(s.toastMessage().startsWith(QStringLiteral("1 of these entries is invoiced")));
        // A new key, so a new id: the list shows it collapsed.
        QVERIFY(groupOf(s, "a").id() != before.id());
        QCOMPARE(groupOf(s, "b").id(), before.id());

        // Only locked entries left: refused, the field shows the old text again.
        QVERIFY(!RecentActions::rename(*s.model, groupOf(s, "b"), QStringLiteral("x")));

        // An empty description is a description too.
        QVERIFY(RecentActions::rename(*s.model, groupOf(s, "a"), QStringLiteral(" ")));
        QCOMPARE(s.stored("a")->description, QString());
    }

    // One billable entry is enough to switch the whole group off; only a group with none is
    // switched on. Here "a" on and "b" off become both off, then both on.
    void billableSwitchesTheWholeGroup()
    {
        EditSession s;
        QVERIFY(s.start());
        TimeEntry a = s.put("a", noon - 7200, noon - 5400, QStringLiteral("Ops"));
        a.billable = true;
        QVERIFY(s.model->saveEntry(a));
        s.put("b", noon - 3600, noon - 3000, QStringLiteral("Ops"));

        QVERIFY(RecentActions::switchBillable(*s.model, groupOf(s, "a")));
        QVERIFY(!s.stored("a")->billable && !s.stored("b")->billable);
        QVERIFY(RecentActions::switchBillable(*s.model, groupOf(s, "a")));
        QVERIFY(s.stored("a")->billable && s.stored("b")->billable);

        // A billable invoiced entry counts: the open one is set to not
        // billable, which it already is, so nothing is saved.
        EditSession t;
        QVERIFY(t.start());
        QVERIFY(invoiced(t, "i", noon - 7200, noon - 5400, QStringLiteral("Ops"), true).invoiceId);
        t.put("o", noon - 3600, noon - 3000, QStringLiteral("Ops"));
        // Settled before the copy is taken, so that rev and updatedAt have stopped moving. The
        // second settle gives a needless save time to show up as a changed rev.
        QVERIFY(t.settle());
        const TimeEntry openBefore = *t.stored("o");
        RecentActions::switchBillable(*t.model, groupOf(t, "o"));
        QVERIFY(t.settle());
        QCOMPARE(t.stored("o")->billable, false);
        QCOMPARE(t.stored("o")->rev, openBefore.rev);
        QCOMPARE(t.stored("o")->updatedAt, openBefore.updatedAt);
        QVERIFY(t.stored("i")->billable);
    }

    void durationMovesTheStartOfARunningEntryAndTheEndOfOthers()
    {
        EditSession s;
        QVERIFY(s.start());
        s.put("a", noon - 7200, noon - 5400, QStringLiteral("Stopped"));
        // 45 minutes are 2700 seconds, counted from the unchanged start, so only the end moves.
        QVERIFY(RecentActions::setDuration(*s.model, *s.stored("a"), QStringLiteral("45m")));
        QCOMPARE(s.stored("a")->startAt, noon - 7200);
        QCOMPARE(s.stored("a")->endAt, std::optional<qint64>(noon - 7200 + 2700));

        s.model->startTimer(draftFor(QStringLiteral("Live")), noon - 60);
        QTRY_VERIFY(s.model->running());
        const QString live = s.model->running()->id;
        const RecentDays::Group running = groupOf(s, live);
        // A running entry has no end to move, so its start becomes now less the duration: noon -
        // 1800.
        QVERIFY(RecentActions::setDuration(*s.model, running.latest(), QStringLiteral("0:30")));
        QCOMPARE(s.stored(live)->startAt, noon - 1800);
        QVERIFY(!s.stored(live)->endAt);

        // Past midnight: the entry moves to the day before.
        QVERIFY(RecentActions::setDuration(*s.model, *s.stored(live), QStringLiteral("13h")));
        QCOMPARE(s.stored(live)->localDate, QStringLiteral("2024-03-04"));

        // Not a duration, or longer than the model allows: nothing changes.
        const TimeEntry stopped = *s.stored("a");
        QVERIFY(!RecentActions::setDuration(*s.model, stopped, QStringLiteral("soon")));
        // 800 hours are 33 days and 8 hours, over the limit of 31 days, which is 744 hours.
        QVERIFY(!RecentActions::setDuration(*s.model, stopped, QStringLiteral("800h")));
        QCOMPARE(s.toastMessage(), QStringLiteral("Entries can be at most 31 days long."));
        QCOMPARE(s.stored("a")->endAt, stopped.endAt);
        // An invoiced entry is refused by the model.
        const TimeEntry locked = invoiced(s, "i", noon - 9000, noon - 8000, QStringLiteral("Billed"));
        QVERIFY(!RecentActions::setDuration(*s.model, locked, QStringLiteral("1h")));
        QCOMPARE(s.stored("i")->endAt, locked.endAt);
    }

    void aChangeActsOnTheEntriesAsStored()
    {
        // A row's copy of its group lags the writes of a moment ago (each
        // entry of a group is saved in its own transaction).
        EditSession s;
        QVERIFY(s.start());
        s.put("a", noon - 7200, noon - 5400, QStringLiteral("Ops"));
        s.put("b", noon - 3600, noon - 3000, QStringLiteral("Ops"));
        // Taken before the changes below and used to the end of the test: in this copy both
        // entries are unbillable and still called "Ops".
        const RecentDays::Group stale = groupOf(s, "a");
        TimeEntry b = *s.stored("b");
        b.billable = true;
        QVERIFY(s.model->saveEntry(b));

        // Renaming from the old copy keeps the billable flag saved since.
        QVERIFY(RecentActions::rename(*s.model, stale, QStringLiteral("Ops work")));
        QVERIFY(s.stored("b")->billable);
        QCOMPARE(s.stored("b")->description, QStringLiteral("Ops work"));
        // The switch counts the stored flag: one is billable, so none stays so.
        QVERIFY(RecentActions::switchBillable(*s.model, stale));
        QVERIFY(!s.stored("a")->billable && !s.stored("b")->billable);
        // A duration keeps the description saved since.
        QVERIFY(RecentActions::setDuration(*s.model, stale.entries.front(), QStringLiteral("20m")));
        QCOMPARE(s.stored(stale.entries.front().id)->description, QStringLiteral("Ops work"));

        // An entry deleted meanwhile is neither deleted again nor brought back by the toast's Undo.
        RecentActions::deleteEntry(*s.model, *s.stored("a"));
        // The old group still lists "a", but only "b" is left to delete. The toast therefore names
        // a single entry instead of counting two, and its Undo restores just that one, recognized
        // by its start at noon - 3600.
        RecentActions::deleteGroup(*s.model, stale);
        QCOMPARE(s.toastMessage(), QStringLiteral("Deleted \u201COps work\u201D."));
        s.model->toast()->undo();
        QCOMPARE(s.liveStored().size(), size_t(1));
        QCOMPARE(s.liveStored().front().startAt, noon - 3600);
    }

    // Adding 100 to a start 10 below the maximum would overflow a signed integer, which is
    // undefined in C++, so the end is held at the maximum. With no end the start is computed as
    // now less the duration and is held at the negated maximum, one above the type's minimum.
    void aRetimeSaturatesInsteadOfWrapping()
    {
        TimeEntry e;
        e.startAt = std::numeric_limits<qint64>::max() - 10;
        e.endAt = e.startAt;
        QCOMPARE(RecentActions::retimed(e, 100, noon).endAt, std::optional<qint64>(std::numeric_limits<qint64>::max()));
        e.endAt.reset();
        QCOMPARE(RecentActions::retimed(e, 100, std::numeric_limits<qint64>::min() + 10).startAt,
            -std::numeric_limits<qint64>::max());
    }

    void deleteThenUndoFromTheToast()
    {
        EditSession s;
        QVERIFY(s.start());
        s.put("a", noon - 7200, noon - 5400, QStringLiteral("Ops"));
        s.put("b", noon - 3600, noon - 3000, QStringLiteral("ops"));
        QVERIFY(invoiced(s, "c", noon - 2000, noon - 1900, QStringLiteral("Ops")).invoiceId);

        // Three entries share the group, but the invoiced "c" is passed over: two are deleted and
        // one remains.
        RecentActions::deleteGroup(*s.model, groupOf(s, "a"));
        QCOMPARE(s.liveStored().size(), size_t(1));
        QVERIFY(s.toastMessage().startsWith(QStringLiteral("Deleted 2 entries.")));
        QVERIFY(s.model->toast()->canUndo());
        // Undo for a deletion belongs to the toast; the session's own undo stack gets no entry.
        QVERIFY(!s.undo.canUndo());
        s.model->toast()->undo();
        QCOMPARE(s.liveStored().size(), size_t(3));
        QStringList descriptions;
        for (const TimeEntry &e : s.liveStored())
            descriptions << e.description;
        // The restored entries are back in order of start time, "a", "b" and "c", with their
        // original spelling.
        QCOMPARE(descriptions, QStringList({"Ops", "ops", "Ops"}));

        // One entry line.
        const TimeEntry first = s.liveStored().front();
        RecentActions::deleteEntry(*s.model, first);
        QCOMPARE(s.toastMessage(), QStringLiteral("Deleted \u201COps\u201D."));
        QCOMPARE(s.liveStored().size(), size_t(2));
        s.model->toast()->undo();
        QCOMPARE(s.liveStored().size(), size_t(3));
        QCOMPARE(s.liveStored().front().startAt, first.startAt);
    }

    void theDayHeader()
    {
        EditSession s;
        QVERIFY(s.start());
        QCOMPARE(s.model->currency(), QStringLiteral("EUR"));
        RecentDays::Day d;
        d.date = QStringLiteral("2024-03-05");
        // 5459 seconds show as 1:30: the spare 59 seconds are dropped, where rounding would give
        // 1:31.
        d.seconds = 5400 + 59;
        DayHeaderTexts texts = DayHeaderTexts::of(d, *s.model);
        QCOMPARE(texts.title, QStringLiteral("Today"));
        QCOMPARE(texts.duration, QStringLiteral("1:30"));
        QVERIFY(!texts.amount);

        d.date = QStringLiteral("2024-03-01");
        // Amounts in different currencies are listed side by side and never added up; the
        // account's own currency, EUR, comes first.
        d.amount.cents = {{QStringLiteral("USD"), 1234}, {QStringLiteral("EUR"), 500}};
        texts = DayHeaderTexts::of(d, *s.model);
        QCOMPARE(texts.title, QStringLiteral("Fri, Mar 1"));
        QCOMPARE(texts.amount, std::optional<QString>(QStringLiteral("\u20AC5.00 + $12.34")));
    }

    // The key joins the local date and the member's id, so a new day or a new member gives a new
    // range. Today counts as the first of the 14 days: the entry 13 days back is inside and the
    // one 14 days back is outside.
    void theRangeFollowsTheDayAndTheSession()
    {
        EditSession s;
        QVERIFY(s.start());
        s.put("today", noon - 3600, noon - 3000);
        s.put("13 back", noon - 13 * day, noon - 13 * day + 60);
        s.put("14 back", noon - 14 * day, noon - 14 * day + 60);
        RecentRange range(s.model.get());
        QCOMPARE(range.key(), QStringLiteral("2024-03-05|") + s.account.memberId);
        QTRY_VERIFY(range.loaded());
        QCOMPARE(range.entries().size(), size_t(2));
        QCOMPARE(range.entries().front().id, QStringLiteral("13 back"));

        // Local midnight: the window moves on.
        s.h.clock->fixedNow = double(noon + day);
        QTRY_COMPARE(range.key(), QStringLiteral("2024-03-06|") + s.account.memberId);
        QTRY_COMPARE(range.entries().size(), size_t(1));
        s.h.clock->fixedNow = double(noon);
        QTRY_COMPARE(range.entries().size(), size_t(2));

        // Another session: a fresh range, never the last member's entries.
        QSignalSpy changed(&range, &RecentRange::entriesChanged);
        const auto bob = s.h.server.addAccount(QStringLiteral("Bob"), QStringLiteral("Beta"));
        s.model->activate(s.h.credentialsOf(bob));
        QVERIFY(s.model->isSignedIn());
        QVERIFY(changed.count() >= 1);
        // Checked without waiting: the old entries must be gone as soon as activate() returns, not
        // only once the new range has loaded.
        QVERIFY(range.entries().empty());
        QTRY_VERIFY(range.loaded());
        QVERIFY(range.entries().empty());
        QCOMPARE(range.key(), QStringLiteral("2024-03-05|") + bob.memberId);
        TimeEntry mine = localEntry(QStringLiteral("bob-1"), bob.memberId, QStringLiteral("2024-03-05"), noon - 600);
        // Written straight to the local store, yet the loaded range picks it up by itself, with no
        // reload from the test.
        writeLocally(*s.model, mine);
        QTRY_COMPARE(range.entries().size(), size_t(1));

        // Signed out: nothing to show.
        s.model->teardown();
        // Again no waiting: teardown() must empty the range and clear its loaded state before it
        // returns.
        QVERIFY(range.entries().empty());
        QVERIFY(!range.loaded());
    }
};

QTEST_MAIN(RecentActionsTest)
#include "tst_recent_actions.moc"
