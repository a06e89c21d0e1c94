// When the idle question comes and about what: polls with made-up idle
// readings and instants, sleep and wake, the settings as stored, the texts,
// and whether an answer may still act.

#include "shell/IdleRules.h"
#include "shell/ShellSettings.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// 2024-03-05 12:00:00 UTC.
constexpr qint64 noon = 1709640000;

TimeEntry runningSince(qint64 start, const QString &id = QStringLiteral("e1"))
{
    TimeEntry e;
    e.id = id;
    e.description = QStringLiteral("Write the report");
    e.startAt = start;
    return e;
}

const IdleSettings tenMinutes {true, 600};

} // namespace

class IdleRulesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void awayThenBackAsksAboutTheAbsence()
    {
        IdleTracker t;
        const auto entry = runningSince(noon - 3600);
        QCOMPARE(t.tick(tenMinutes, entry, 30.0, noon - 630), std::nullopt);
        QCOMPARE(t.idleSince, std::nullopt);
        // 11 minutes without input: away since the last input.
        QCOMPARE(t.tick(tenMinutes, entry, 660.4, noon), std::nullopt);
        QCOMPARE(t.idleSince, std::optional<qint64>(noon - 660));
        // Later polls while away keep the start.
        QCOMPARE(t.tick(tenMinutes, entry, 670.0, noon + 10), std::nullopt);
        QCOMPARE(t.idleSince, std::optional<qint64>(noon - 660));
        // Back, but idle again for 20 s between polls: not clearly back yet.
        QCOMPARE(t.tick(tenMinutes, entry, 20.0, noon + 40), std::nullopt);
        QCOMPARE(t.idleSince, std::optional<qint64>(noon - 660));
        // A key press 3 s before the poll: the question covers up to it.
        QCOMPARE(t.tick(tenMinutes, entry, 3.0, noon + 50), (std::optional<IdleSpan>({noon - 660, noon + 47, "e1"})));
        QCOMPARE(t.idleSince, std::nullopt);
        QCOMPARE(t.tick(tenMinutes, entry, 2.0, noon + 60), std::nullopt);
    }

    void whatEndsAnAbsenceWithoutAQuestion()
    {
        const auto entry = runningSince(noon - 3600);
        IdleTracker t;
        t.tick(tenMinutes, entry, 700.0, noon);
        // The timer stopped while away.
        QCOMPARE(t.tick(tenMinutes, std::nullopt, 5.0, noon + 10), std::nullopt);
        QCOMPARE(t.idleSince, std::nullopt);

        t.tick(tenMinutes, entry, 700.0, noon);
        t.asking = true; // a question is up
        QCOMPARE(t.tick(tenMinutes, entry, 5.0, noon + 10), std::nullopt);
        QCOMPARE(t.idleSince, std::nullopt);
        t.asking = false;

        t.tick(tenMinutes, entry, 700.0, noon);
        QCOMPARE(t.tick(IdleSettings {false, 600}, entry, 5.0, noon + 10), std::nullopt);
        QCOMPARE(t.idleSince, std::nullopt);
    }

    void readingsThatCannotBeUsedAreSkipped_data()
    {
        QTest::addColumn<double>("reading");
        QTest::newRow("not a number") << std::nan("");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
        QTest::newRow("negative") << -5.0;
        QTest::newRow("longer than time itself") << 1e30;
    }
    void readingsThatCannotBeUsedAreSkipped()
    {
        QFETCH(double, reading);
        const auto entry = runningSince(noon - 3600);
        IdleTracker t;
        t.tick(tenMinutes, entry, 700.0, noon);
        QCOMPARE(t.tick(tenMinutes, entry, reading, noon + 10), std::nullopt);
        QCOMPARE(t.idleSince, std::optional<qint64>(noon - 700));
        // No source at all: the same.
        QCOMPARE(t.tick(tenMinutes, entry, std::nullopt, noon + 20), std::nullopt);
        QCOMPARE(t.idleSince, std::optional<qint64>(noon - 700));
    }

    void anAbsenceCountsFromTheTimersStart()
    {
        IdleTracker t;
        const auto entry = runningSince(noon - 300);
        t.tick(tenMinutes, entry, 900.0, noon + 400);
        QCOMPARE(t.idleSince, std::optional<qint64>(noon - 300));
        QCOMPARE(t.tick(tenMinutes, entry, 1.0, noon + 500), (std::optional<IdleSpan>({noon - 300, noon + 499, "e1"})));
    }

    void aSpanUnderAMinuteIsNeverAsked()
    {
        const IdleSettings oneMinute {true, 60};
        IdleTracker t;
        // Started 40 s before the poll that finds 70 s of idle time.
        const auto entry = runningSince(noon - 40);
        t.tick(oneMinute, entry, 70.0, noon);
        QCOMPARE(t.idleSince, std::optional<qint64>(noon - 40));
        QCOMPARE(t.tick(oneMinute, entry, 2.0, noon + 20), std::nullopt); // 58 s
        QCOMPARE(t.idleSince, std::nullopt);
        QCOMPARE(IdleTracker::span(entry, noon, noon + 59), std::nullopt);
        QCOMPARE(IdleTracker::span(entry, noon, noon + 60), (std::optional<IdleSpan>({noon, noon + 60, "e1"})));
        // Replaced or moved meanwhile: the span began before it started.
        QCOMPARE(IdleTracker::span(entry, noon - 41, noon + 600), std::nullopt);
    }

    void aWakeAsksAboutTheSleep()
    {
        IdleTracker t;
        const auto entry = runningSince(noon - 3600);
        t.willSleep(noon);
        QCOMPARE(t.didWake(tenMinutes, entry, noon + 7200), (std::optional<IdleSpan>({noon, noon + 7200, "e1"})));
        QCOMPARE(t.sleptAt, std::nullopt);

        // A timer started after the sleep began (on another device): from its start.
        t.willSleep(noon);
        const auto later = runningSince(noon + 600, QStringLiteral("e2"));
        QCOMPARE(t.didWake(tenMinutes, later, noon + 7200), (std::optional<IdleSpan>({noon + 600, noon + 7200, "e2"})));

        // Shorter than the threshold, switched off, or no timer: no question, and the sleep is forgotten.
        t.willSleep(noon);
        QCOMPARE(t.didWake(tenMinutes, entry, noon + 599), std::nullopt);
        QCOMPARE(t.sleptAt, std::nullopt);
        t.willSleep(noon);
        QCOMPARE(t.didWake(IdleSettings {false, 600}, entry, noon + 7200), std::nullopt);
        QCOMPARE(t.sleptAt, std::nullopt);
        t.willSleep(noon);
        QCOMPARE(t.didWake(tenMinutes, std::nullopt, noon + 7200), std::nullopt);
        QCOMPARE(t.sleptAt, std::nullopt);
        // A wake without a sleep seen.
        QCOMPARE(t.didWake(tenMinutes, entry, noon + 7200), std::nullopt);
        // A wake does not wait for a question that is up.
        t.asking = true;
        t.willSleep(noon);
        QVERIFY(t.didWake(tenMinutes, entry, noon + 7200));
    }

    void idleTimeRunningIntoASleepIsOneQuestion()
    {
        // Last input at noon, asleep from 12:20 to 14:20.
        IdleTracker t;
        const auto entry = runningSince(noon - 3600);
        t.tick(tenMinutes, entry, 600.0, noon + 600);
        QCOMPARE(t.idleSince, std::optional<qint64>(noon));
        t.willSleep(noon + 1200);
        QCOMPARE(t.didWake(tenMinutes, entry, noon + 8400), (std::optional<IdleSpan>({noon, noon + 8400, "e1"})));
        QCOMPARE(t.idleSince, std::nullopt);
        // Back at the next poll: that absence has had its question.
        QCOMPARE(t.tick(tenMinutes, entry, 3.0, noon + 8410), std::nullopt);

        // A sleep too short to ask about leaves the noted absence to the poll
        // that sees the person back, which asks about all of it.
        t.tick(tenMinutes, entry, 600.0, noon + 9000);
        t.willSleep(noon + 9100);
        QCOMPARE(t.didWake(tenMinutes, entry, noon + 9400), std::nullopt);
        QCOMPARE(t.tick(tenMinutes, entry, 2.0, noon + 9410), (std::optional<IdleSpan>({noon + 8400, noon + 9408, "e1"})));

        // Noted while a question was up, an absence goes with its answer.
        t.tick(tenMinutes, entry, 600.0, noon + 10000);
        QVERIFY(t.idleSince);
        t.answered();
        QCOMPARE(t.idleSince, std::nullopt);
    }

    void theSettingsAsStored_data()
    {
        QTest::addColumn<QVariant>("enabled");
        QTest::addColumn<QVariant>("minutes");
        QTest::addColumn<bool>("isEnabled");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << true << qint64(600);
        QTest::newRow("as the settings window writes") << QVariant(false) << QVariant(25) << false << qint64(1500);
        QTest::newRow("text true, 1") << QVariant("true") << QVariant("1") << true << qint64(60);
        QTest::newRow("text FALSE") << QVariant("FALSE") << QVariant(120) << false << qint64(7200);
        QTest::newRow("other text") << QVariant("no") << QVariant("ten") << true << qint64(600);
        QTest::newRow("zero minutes") << QVariant() << QVariant(0) << true << qint64(60);
        QTest::newRow("negative minutes") << QVariant() << QVariant(-5) << true << qint64(60);
        QTest::newRow("a fraction") << QVariant() << QVariant("2.5") << true << qint64(600);
        QTest::newRow("a huge number is a week")
            << QVariant() << QVariant("9223372036854775807") << true << qint64(7 * 24 * 3600);
        QTest::newRow("beyond any integer") << QVariant() << QVariant("99999999999999999999999") << true << qint64(600);
    }
    void theSettingsAsStored()
    {
        QFETCH(QVariant, enabled);
        QFETCH(QVariant, minutes);
        QFETCH(bool, isEnabled);
        QFETCH(qint64, seconds);
        QTemporaryDir dir;
        {
            QSettings write(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
            if (enabled.isValid())
                write.setValue(ShellSettings::idleEnabled, enabled);
            if (minutes.isValid())
                write.setValue(ShellSettings::idleMinutes, minutes);
        }
        // Read back from the file, as the next launch would.
        const QSettings read(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        QCOMPARE(ShellSettings::idleIsEnabled(read), isEnabled);
        QCOMPARE(ShellSettings::idleThresholdSeconds(read), seconds);
    }

    void theQuestionsTexts()
    {
        Catalog catalog;
        Project web;
        web.id = QStringLiteral("p-web");
        web.name = QStringLiteral("Website");
        catalog.projects.insert(web.id, web);
        const Days days(QTimeZone("Europe/Berlin"));
        TimeEntry entry = runningSince(noon - 3600);

        const IdleAlert alert = idleAlert({noon - 660, noon + 47, "e1"}, entry, days, catalog);
        QCOMPARE(alert.message, QStringLiteral("You were away for 0:11"));
        QCOMPARE(alert.informativeText,
            QStringLiteral("Since 12:49 PM, while the timer ran on \u201cWrite the report\u201d. "
                           "What should happen to that time?"));

        entry.description.clear();
        entry.projectId = web.id;
        QCOMPARE(idleAlert({noon, noon + 3900, "e1"}, entry, days, catalog).informativeText,
            QStringLiteral(
                "Since 1:00 PM, while the timer ran on \u201cWebsite\u201d. What should happen to that time?"));
        entry.description = QStringLiteral("100% %1 done");
        QVERIFY(idleAlert({noon, noon + 3900, "e1"}, entry, days, catalog).informativeText.contains(u"“100% %1 done”"));
        QCOMPARE(idleAlert({noon, noon + 3900, "e1"}, entry, days, catalog).message,
            QStringLiteral("You were away for 1:05"));
        QCOMPARE(IdleAlert::buttons(), (QStringList {"Keep It", "Discard and Continue", "Discard and Stop"}));
    }

    void anAnswerActsOnlyOnTheEntryAskedAbout()
    {
        const IdleSpan span {noon - 600, noon, "e1"};
        QVERIFY(idleAnswerApplies(span, runningSince(noon - 3600)));
        QVERIFY(!idleAnswerApplies(span, std::nullopt));
        QVERIFY(!idleAnswerApplies(span, runningSince(noon - 3600, QStringLiteral("e2"))));
        // Its start moved past the span's start meanwhile.
        QVERIFY(!idleAnswerApplies(span, runningSince(noon - 300)));
        TimeEntry stopped = runningSince(noon - 3600);
        stopped.endAt = noon - 100;
        QVERIFY(!idleAnswerApplies(span, stopped));
    }
};

QTEST_GUILESS_MAIN(IdleRulesTest)
#include "tst_idle_rules.moc"
