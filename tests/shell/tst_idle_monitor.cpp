// The idle monitor on a signed-in model: polls through the model's clock
// with an idle reading the test sets, the question answered by the test, and
// what each answer does to the stored entries, also when the entry asked
// about was replaced while the question was up. Sleep comes from a stand-in
// logind on a private bus, or, where logind does not answer, from the time
// spent suspended as the polls read it.

#include "shell/IdleMonitor.h"
#include "shell/SleepWatcher.h"
#include "shell/SystemServices.h"

#include "domain/ClockTexts.h"
#include "model/EditFixture.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QProcess>
#include <QSignalSpy>

#include <unistd.h>

namespace {

struct FakeIdle : IdleSource {
    std::shared_ptr<std::optional<double>> reading = std::make_shared<std::optional<double>>();
    std::optional<double> idleSeconds() override { return *reading; }
};

struct Asked {
    IdleAlert alert;
    std::function<void(IdleAnswer)> answer;
};

// A bus of the test's own: nothing else on the machine owns a name on it.
class PrivateBus {
public:
    ~PrivateBus()
    {
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }

    bool start()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted())
            return false;
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(10000))
                return false;
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        return !m_address.isEmpty();
    }

    QDBusConnection connect(const QString &name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// logind's manager: it hands out the delay lock (a pipe's write end) when
// its Inhibit is exported, and sends PrepareForSleep.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    std::vector<int> readEnds;

    ~FakeLogind() override
    {
        for (int fd : readEnds)
            ::close(fd);
    }

    // On `bus` as org.freedesktop.login1; without `grantsLock` a call of
    // Inhibit fails, as when logind refuses the lock.
    bool serve(QDBusConnection bus, bool grantsLock)
    {
        const QDBusConnection::RegisterOptions exported = grantsLock
            ? QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
            : QDBusConnection::ExportAllSignals;
        return bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this, exported)
            && bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &, const QString &, const QString &, const QString &)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        readEnds.push_back(fds[0]);
        QDBusUnixFileDescriptor lock(fds[1]);
        ::close(fds[1]);
        return lock;
    }

signals:
    void PrepareForSleep(bool start);
};

struct IdleSession : EditSession {
    std::shared_ptr<std::optional<double>> idle;
    std::vector<Asked> asked;
    std::unique_ptr<IdleMonitor> ownMonitor;
    std::unique_ptr<SystemServices> services;
    IdleMonitor *monitor = nullptr;
    // The seconds spent suspended, as the polls read them.
    std::shared_ptr<double> suspended = std::make_shared<double>(100.0);

    IdleMonitor::Ask recordQuestions()
    {
        return [this](const IdleAlert &alert, std::function<void(IdleAnswer)> answer) {
            asked.push_back({alert, std::move(answer)});
        };
    }

    bool begin()
    {
        if (!start())
            return false;
        // Polls every 10 s of the clock take 10 ms here.
        h.clock->speedupFor[Wait::IdlePoll] = 1000;
        auto source = std::make_unique<FakeIdle>();
        idle = source->reading;
        ownMonitor = std::make_unique<IdleMonitor>(model.get(), std::move(source), recordQuestions());
        monitor = ownMonitor.get();
        return true;
    }

    // The application's services, with sleep from `bus`.
    bool beginWithServices(QDBusConnection bus)
    {
        if (!start())
            return false;
        h.clock->speedupFor[Wait::IdlePoll] = 1000;
        auto source = std::make_unique<FakeIdle>();
        idle = source->reading;
        SystemServices::Options options;
        options.idleSource = std::move(source);
        options.idleQuestion = recordQuestions();
        options.sleepBus = bus;
        options.suspendedSeconds = [reading = suspended] { return std::optional<double>(*reading); };
        services = std::make_unique<SystemServices>(model.get(), std::move(options));
        monitor = services->idleMonitor();
        return true;
    }

    void setNow(qint64 second) { h.clock->fixedNow = double(second) + 0.25; }

    // Waits for a few polls: what they would have asked, they have.
    bool somePolls()
    {
        const int before = h.clock->count(Wait::IdlePoll);
        return QTest::qWaitFor([&] { return h.clock->count(Wait::IdlePoll) > before + 2; });
    }

    // Starts a timer with a task and tags at `start` and waits until it runs.
    TimeEntry startWork(qint64 start, const QString &description = QStringLiteral("Design review"))
    {
        EntryDraft draft = draftFor(description, QStringLiteral("p-web"), QStringLiteral("t-design"));
        draft.tagIds = {QStringLiteral("tag-urgent")};
        draft.billable = false;
        model->startTimer(draft, start);
        [&] { QTRY_VERIFY(model->running() && model->running()->description == description); }();
        return *model->running();
    }

    // Away from `since` until the poll at `back`, then back with 3 s of idle time.
    bool awayAndBack(qint64 since, qint64 back)
    {
        const size_t questions = asked.size();
        setNow(back - 10);
        *idle = double(back - 10 - since);
        if (!QTest::qWaitFor([&] { return monitor->tracker().idleSince.has_value(); }))
            return false;
        setNow(back);
        *idle = 3.0;
        return QTest::qWaitFor([&] { return asked.size() > questions; });
    }
};

} // namespace

class IdleMonitorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void discardAndContinueStartsACopyAtTheAnswer()
    {
        IdleSession s;
        QVERIFY(s.begin());
        const TimeEntry work = s.startWork(noon - 3600);
        QVERIFY(s.awayAndBack(noon - 700, noon + 60));
        QCOMPARE(s.asked.size(), size_t(1));
        QCOMPARE(s.asked[0].alert.message, QStringLiteral("You were away for 0:12")); // to the input 3 s ago
        QVERIFY(s.monitor->isAsking());

        // Answered a minute later.
        s.setNow(noon + 120);
        s.asked[0].answer(IdleAnswer::DiscardAndContinue);
        QTRY_VERIFY(s.model->running() && s.model->running()->id != work.id);
        QCOMPARE(s.stored(work.id)->endAt, std::optional<qint64>(noon - 700));
        const TimeEntry again = *s.model->running();
        QCOMPARE(again.startAt, noon + 120);
        QCOMPARE(again.description, work.description);
        QCOMPARE(again.projectId, work.projectId);
        QCOMPARE(again.taskId, work.taskId);
        QCOMPARE(again.tagIds, work.tagIds);
        QCOMPARE(again.billable, false);
        QVERIFY(!s.monitor->isAsking());

        // Every poll waited the poll interval on the model's clock.
        for (const qint64 ms : s.h.clock->durations(Wait::IdlePoll))
            QCOMPARE(ms, qint64(10000));
    }

    void keepAndStop()
    {
        IdleSession s;
        QVERIFY(s.begin());
        const TimeEntry work = s.startWork(noon - 3600);
        QVERIFY(s.awayAndBack(noon - 900, noon));
        s.asked[0].answer(IdleAnswer::KeepIt);
        s.asked[0].answer(IdleAnswer::DiscardAndStop); // a second answer is ignored
        QVERIFY(s.settle());
        QCOMPARE(s.model->running()->id, work.id);
        QVERIFY(!s.monitor->isAsking());

        QVERIFY(s.awayAndBack(noon + 60, noon + 1200));
        QCOMPARE(s.asked.size(), size_t(2));
        s.asked[1].answer(IdleAnswer::DiscardAndStop);
        QTRY_VERIFY(!s.model->running());
        QCOMPARE(s.stored(work.id)->endAt, std::optional<qint64>(noon + 60));
    }

    void anAnswerLeavesAnEntryThatReplacedTheOneAskedAbout()
    {
        IdleSession s;
        QVERIFY(s.begin());
        const TimeEntry work = s.startWork(noon - 3600);
        QVERIFY(s.awayAndBack(noon - 900, noon));

        // While the question is up another timer starts (here, or synced from elsewhere).
        s.setNow(noon + 30);
        const TimeEntry other = s.startWork(noon + 30, QStringLiteral("Support call"));
        QCOMPARE(s.stored(work.id)->endAt, std::optional<qint64>(noon + 30));

        s.asked[0].answer(IdleAnswer::DiscardAndContinue);
        QVERIFY(s.settle());
        QCOMPARE(s.model->running()->id, other.id);
        QCOMPARE(s.stored(other.id)->startAt, noon + 30);
        QCOMPARE(s.stored(work.id)->endAt, std::optional<qint64>(noon + 30));
        QCOMPARE(s.liveStored().size(), size_t(2));
    }

    void anAnswerLeavesAStoppedTimerStopped()
    {
        IdleSession s;
        QVERIFY(s.begin());
        const TimeEntry work = s.startWork(noon - 3600);
        QVERIFY(s.awayAndBack(noon - 900, noon));
        s.model->stopTimerAt(noon - 100);
        QTRY_VERIFY(!s.model->running());
        s.asked[0].answer(IdleAnswer::DiscardAndStop);
        QVERIFY(s.settle());
        QCOMPARE(s.stored(work.id)->endAt, std::optional<qint64>(noon - 100));
    }

    void aLongSleepIsAskedAboutOnWaking()
    {
        IdleSession s;
        QVERIFY(s.begin());
        const TimeEntry work = s.startWork(noon - 3600);
        s.monitor->willSleep();
        s.setNow(noon + 7200);
        *s.idle = 1.0;
        s.monitor->didWake();
        QCOMPARE(s.asked.size(), size_t(1));
        QCOMPARE(s.asked[0].alert.message, QStringLiteral("You were away for 2:00"));
        s.asked[0].answer(IdleAnswer::DiscardAndStop);
        QTRY_VERIFY(!s.model->running());
        QCOMPARE(s.stored(work.id)->endAt, std::optional<qint64>(noon));
    }

    void idleTimeBeforeASleepIsPartOfTheWakesQuestion()
    {
        IdleSession s;
        QVERIFY(s.begin());
        const TimeEntry work = s.startWork(noon - 3600);
        // Last input at noon, noted by a poll at 12:10; asleep from 12:20 to 14:20.
        s.setNow(noon + 600);
        *s.idle = 600.0;
        QTRY_VERIFY(s.monitor->tracker().idleSince.has_value());
        s.setNow(noon + 1200);
        s.monitor->willSleep();
        s.setNow(noon + 8400);
        s.monitor->didWake();
        QCOMPARE(s.asked.size(), size_t(1));
        QCOMPARE(s.asked[0].alert.message, QStringLiteral("You were away for 2:20"));
        QVERIFY(s.asked[0].alert.informativeText.startsWith(
            QStringLiteral("Since ") + clockTime(noon, s.model->days().timeZone()) + u','));

        // Kept, and back at the keyboard: the polls have nothing more to ask.
        s.asked[0].answer(IdleAnswer::KeepIt);
        QVERIFY(!s.monitor->tracker().idleSince);
        *s.idle = 3.0;
        const int polls = s.h.clock->count(Wait::IdlePoll);
        QTRY_VERIFY(s.h.clock->count(Wait::IdlePoll) > polls + 2);
        QCOMPARE(s.asked.size(), size_t(1));
        QCOMPARE(s.model->running()->id, work.id);
    }

    void discardingAWakesQuestionDropsTheIdleTimeBeforeTheSleep()
    {
        IdleSession s;
        QVERIFY(s.begin());
        const TimeEntry work = s.startWork(noon - 3600);
        s.setNow(noon + 600);
        *s.idle = 600.0;
        QTRY_VERIFY(s.monitor->tracker().idleSince.has_value());
        s.setNow(noon + 1200);
        s.monitor->willSleep();
        s.setNow(noon + 8400);
        s.monitor->didWake();
        QCOMPARE(s.asked.size(), size_t(1));
        s.asked[0].answer(IdleAnswer::DiscardAndStop);
        QTRY_VERIFY(!s.model->running());
        QCOMPARE(s.stored(work.id)->endAt, std::optional<qint64>(noon));
    }

    void withoutLogindThePollsNoticeASleep()
    {
        IdleSession s;
        QVERIFY(s.begin());
        const TimeEntry work = s.startWork(noon - 3600);
        auto suspended = std::make_shared<double>(100.0);
        s.monitor->watchSuspension([suspended] { return std::optional<double>(*suspended); });
        QSignalSpy woke(s.monitor, &IdleMonitor::wokeUp);
        const auto polls = [&] { return s.h.clock->count(Wait::IdlePoll); };

        // Clock noise is no sleep.
        *suspended += 0.5;
        const int before = polls();
        QTRY_VERIFY(polls() >= before + 2);
        QCOMPARE(woke.count(), 0);
        QVERIFY(s.asked.empty());

        // Two hours asleep, seen by the next poll after waking.
        s.setNow(noon + 7200);
        *s.idle = 1.0;
        *suspended += 7200;
        QTRY_COMPARE(s.asked.size(), size_t(1));
        QCOMPARE(woke.count(), 1);
        QCOMPARE(s.asked[0].alert.message, QStringLiteral("You were away for 2:00"));
        s.asked[0].answer(IdleAnswer::DiscardAndStop);
        QTRY_VERIFY(!s.model->running());
        QCOMPARE(s.stored(work.id)->endAt, std::optional<qint64>(noon));
    }

    void withoutLogindOnTheBusThePollsNoticeASleep()
    {
        PrivateBus bus;
        QVERIFY(bus.start());
        IdleSession s;
        QVERIFY(s.beginWithServices(bus.connect(QStringLiteral("app"))));
        // The bus takes the match rule, but nobody there will ever send the signal.
        QVERIFY(s.services->sleepWatcher()->isWatching());
        QVERIFY(!s.services->sleepWatcher()->isAnswering());
        QVERIFY(s.monitor->watchesSuspension());
        s.startWork(noon - 3600);

        s.setNow(noon + 7200);
        *s.idle = 1.0;
        *s.suspended += 7200;
        QTRY_COMPARE(s.asked.size(), size_t(1));
        QCOMPARE(s.asked[0].alert.message, QStringLiteral("You were away for 2:00"));
        QVERIFY(!s.services->sleepWatcher()->isAnswering());
        QVERIFY(s.monitor->watchesSuspension());
    }

    void logindThatGrantsTheLockTakesOverFromThePolls()
    {
        PrivateBus bus;
        QVERIFY(bus.start());
        FakeLogind logind;
        QVERIFY(logind.serve(bus.connect(QStringLiteral("logind")), true));
        IdleSession s;
        QVERIFY(s.beginWithServices(bus.connect(QStringLiteral("app"))));
        QTRY_VERIFY(s.services->sleepWatcher()->holdsLock());
        QVERIFY(s.services->sleepWatcher()->isAnswering());
        QVERIFY(!s.monitor->watchesSuspension());
        s.startWork(noon - 3600);

        // Two hours asleep: logind's word, and the suspended time the polls no longer read.
        emit logind.PrepareForSleep(true);
        QTRY_VERIFY(s.monitor->tracker().sleptAt);
        s.setNow(noon + 7200);
        *s.idle = 1.0;
        *s.suspended += 7200;
        emit logind.PrepareForSleep(false);
        QTRY_COMPARE(s.asked.size(), size_t(1));
        QCOMPARE(s.asked[0].alert.message, QStringLiteral("You were away for 2:00"));
        QVERIFY(s.somePolls());
        QCOMPARE(s.asked.size(), size_t(1));
    }

    void aSleepLogindTellsOfOnlyAfterTheWakeIsAskedOnce()
    {
        PrivateBus bus;
        QVERIFY(bus.start());
        FakeLogind logind;
        QVERIFY(logind.serve(bus.connect(QStringLiteral("logind")), false));
        IdleSession s;
        QVERIFY(s.beginWithServices(bus.connect(QStringLiteral("app"))));
        // The lock is refused: the polls go on reading the suspended time.
        QVERIFY(s.somePolls());
        QVERIFY(!s.services->sleepWatcher()->holdsLock());
        QVERIFY(!s.services->sleepWatcher()->isAnswering());
        QVERIFY(s.monitor->watchesSuspension());
        const TimeEntry work = s.startWork(noon - 3600);

        // Frozen before it heard of the sleep, the app hears both signals on waking.
        s.setNow(noon + 7200);
        *s.idle = 1.0;
        *s.suspended += 7200;
        emit logind.PrepareForSleep(true);
        emit logind.PrepareForSleep(false);
        QTRY_VERIFY(s.services->sleepWatcher()->isAnswering());
        QTRY_COMPARE(s.asked.size(), size_t(1));
        QVERIFY(!s.monitor->watchesSuspension());
        QVERIFY(s.somePolls());
        QCOMPARE(s.asked.size(), size_t(1));
        QCOMPARE(s.asked[0].alert.message, QStringLiteral("You were away for 2:00"));
        s.asked[0].answer(IdleAnswer::DiscardAndStop);
        QTRY_VERIFY(!s.model->running());
        QCOMPARE(s.stored(work.id)->endAt, std::optional<qint64>(noon));
    }

    void switchedOffNothingIsAsked()
    {
        IdleSession s;
        QVERIFY(s.begin());
        s.model->environment().settings->setValue(QStringLiteral("idleEnabled"), false);
        s.startWork(noon - 3600);
        s.setNow(noon);
        *s.idle = 900.0;
        const int polls = s.h.clock->count(Wait::IdlePoll);
        QTRY_VERIFY(s.h.clock->count(Wait::IdlePoll) > polls + 2);
        QVERIFY(!s.monitor->tracker().idleSince);
        s.monitor->willSleep();
        s.setNow(noon + 7200);
        s.monitor->didWake();
        QVERIFY(s.asked.empty());
        QVERIFY(!s.monitor->tracker().sleptAt);
    }
};

QTEST_MAIN(IdleMonitorTest)
#include "tst_idle_monitor.moc"
