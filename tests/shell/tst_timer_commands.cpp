// The Timer menu: its items by state, and what each does to a signed-in
// model's timer and draft.

#include "shell/TimerCommands.h"

#include "model/EditFixture.h"

#include <QSignalSpy>

namespace {

QStringList describe(const std::vector<TimerMenuItem> &items)
{
    QStringList out;
    for (const TimerMenuItem &item : items)
        out << (item.dividerBefore ? QStringLiteral("| ") : QString()) + item.text
                + (item.enabled ? QString() : QStringLiteral(" (off)"));
    return out;
}

} // namespace

class TimerCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void theItemsByState()
    {
        QCOMPARE(describe(timerMenuItems(false, false)), (QStringList {"Start Timer (off)", "| Open Timer Panel"}));
        QCOMPARE(describe(timerMenuItems(false, true)), (QStringList {"Start Timer", "| Open Timer Panel"}));
        QCOMPARE(
            describe(timerMenuItems(true, true)), (QStringList {"Stop Timer", "Start Again", "| Open Timer Panel"}));
        QCOMPARE(
            describe(timerMenuItems(true, false)), (QStringList {"Stop Timer", "Start Again", "| Open Timer Panel"}));
    }

    void startTimerFromTheDraft()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerCommands commands(s.model.get());
        QSignalSpy changed(&commands, &TimerCommands::itemsChanged);

        EntryDraft draft = draftFor(QStringLiteral("Write the docs"), QStringLiteral("p-web"));
        draft.tagIds = {QStringLiteral("tag-urgent")};
        s.model->setDraft(draft);
        commands.trigger(TimerMenuItem::Action::StartTimer);
        QTRY_VERIFY(s.model->running());
        QCOMPARE(s.model->running()->description, QStringLiteral("Write the docs"));
        QCOMPARE(s.model->running()->projectId, std::optional<QString>(QStringLiteral("p-web")));
        QCOMPARE(s.model->running()->tagIds, draft.tagIds);
        QTRY_COMPARE(s.model->draft(), EntryDraft());
        QVERIFY(changed.count() >= 1);
        QCOMPARE(describe(commands.items()), (QStringList {"Stop Timer", "Start Again", "| Open Timer Panel"}));
    }

    void aDraftTheModelRefusesStaysAsItIs()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerCommands commands(s.model.get());
        EntryDraft draft = draftFor(QStringLiteral("Plan"));
        draft.elapsed = QStringLiteral("soon");
        s.model->setDraft(draft);
        commands.trigger(TimerMenuItem::Action::StartTimer);
        QTRY_VERIFY(!commands.isStarting());
        QVERIFY(!s.model->running());
        QCOMPARE(s.model->draft(), draft);
    }

    void aSecondStartWhileTheFirstWaitsIsIgnored()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerCommands commands(s.model.get());
        // A new tag is made on the server first: the start waits for it.
        s.h.server.stallNext(FakeSyncServer::Route::CreateTag);
        s.model->setDraft(draftFor(QStringLiteral("Call the client #newtag")));
        commands.trigger(TimerMenuItem::Action::StartTimer);
        QVERIFY(s.h.server.waitForStalled(1));
        QVERIFY(commands.isStarting());
        commands.trigger(TimerMenuItem::Action::StartTimer);
        s.h.server.releaseStalled();
        QTRY_VERIFY(!commands.isStarting());
        QVERIFY(s.settle());
        QCOMPARE(s.liveStored().size(), size_t(1));
        QCOMPARE(s.model->running()->description, QStringLiteral("Call the client"));
    }

    void stopAndStartAgain()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerCommands commands(s.model.get());
        EntryDraft draft = draftFor(QStringLiteral("Design"), QStringLiteral("p-web"), QStringLiteral("t-design"));
        draft.tagIds = {QStringLiteral("tag-urgent")};
        draft.billable = false;
        s.model->startTimer(draft, noon - 3600);
        QTRY_VERIFY(s.model->running());
        const TimeEntry first = *s.model->running();

        s.h.clock->fixedNow = double(noon + 60);
        commands.trigger(TimerMenuItem::Action::StartAgain);
        QTRY_VERIFY(s.model->running() && s.model->running()->id != first.id);
        const TimeEntry again = *s.model->running();
        QCOMPARE(s.stored(first.id)->endAt, std::optional<qint64>(noon + 60));
        QCOMPARE(again.startAt, noon + 60);
        QCOMPARE(draftOf(first), draftOf(again));
        QCOMPARE(again.billable, false); // set from the entry, not the project's default

        commands.trigger(TimerMenuItem::Action::StopTimer);
        QTRY_VERIFY(!s.model->running());

        QSignalSpy toggle(&commands, &TimerCommands::toggleTimerPanel);
        commands.trigger(TimerMenuItem::Action::OpenTimerPanel);
        commands.trigger(TimerMenuItem::Action::OpenTimerPanel);
        QCOMPARE(toggle.count(), 2);
    }
};

QTEST_MAIN(TimerCommandsTest)
#include "tst_timer_commands.moc"
