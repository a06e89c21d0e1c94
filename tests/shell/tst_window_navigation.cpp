// The signed-in window's day and week: following today and pinning, steps
// by section, Today's enabling, midnight, reveals, the titles across months
// and years, the help texts and the links into the web application.

#include "shell/WindowNavigation.h"

#include <QTest>

namespace {

// Drives one WindowNavigation per test through steps, opened days, reveals and midnights, then
// checks the texts and links that WindowTexts makes from days and sections. The navigation's state
// is a section and an optional pinned day, where no pin means following today. Calls that depend
// on the time are handed a calendar and a time in seconds, so the tests fix both with a UTC
// calendar and a noon. Each _data method fills the rows that the test of the same name fetches.
const Days utc {QTimeZone::utc()};

// Noon UTC on a day.
qint64 noonOf(const QString &key)
{
    // Times are in seconds, so half a day is 43200. Noon keeps well clear of the midnights on both
    // sides.
    return utc.startOfDay(key) + 12 * 3600;
}

} // namespace

class WindowNavigationTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before the other slots. The expected titles hold English day and month
    // names, so the locale must not come from the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void stepsAndTheWayBackToToday()
    {
        const qint64 now = noonOf(QStringLiteral("2025-03-05")); // a Wednesday
        WindowNavigation nav;
        QCOMPARE(nav.shownDay(utc, now), QStringLiteral("2025-03-05"));
        QVERIFY(!nav.todayEnabled());

        nav.step(-1, utc, now);
        QCOMPARE(nav.pinnedDay, std::optional<QString>(QStringLiteral("2025-03-04")));
        QVERIFY(nav.todayEnabled());
        nav.step(1, utc, now);
        QCOMPARE(nav.pinnedDay, std::nullopt); // back on today: following it again
        QVERIFY(!nav.todayEnabled());

        nav.section = MainSection::Week;
        QVERIFY(nav.todayEnabled()); // enabled in the other sections
        // In the week section n counts weeks and the weekday is kept: Wednesday the 5th plus 7
        // days is the 12th, and 14 days back from there is February 26.
        nav.step(1, utc, now);
        QCOMPARE(nav.shownDay(utc, now), QStringLiteral("2025-03-12"));
        nav.step(-2, utc, now);
        QCOMPARE(nav.shownDay(utc, now), QStringLiteral("2025-02-26"));
        nav.goToToday();
        QCOMPARE(nav.pinnedDay, std::nullopt);

        // Opening today from the week, or a reveal on today, follows today.
        nav.openDay(QStringLiteral("2025-03-05"), utc, now);
        QCOMPARE(nav.section, MainSection::Day);
        QCOMPARE(nav.pinnedDay, std::nullopt);
        nav.openDay(QStringLiteral("2025-03-01"), utc, now);
        QCOMPARE(nav.pinnedDay, std::optional<QString>(QStringLiteral("2025-03-01")));
        nav.section = MainSection::Week;
        nav.reveal(CalendarReveal {QStringLiteral("e1"), QStringLiteral("2025-03-05")}, utc, now);
        QCOMPARE(nav.section, MainSection::Calendar);
        QCOMPARE(nav.pinnedDay, std::nullopt);
        nav.reveal(std::nullopt, utc, now);
        QCOMPARE(nav.section, MainSection::Calendar);
    }

    // A week start of 1 is Monday and 0 is Sunday. The first day lies 0 to 6 days back: Wednesday
    // March 5 goes back two to Monday the 3rd or three to Sunday the 2nd, and Sunday the 9th goes
    // back six when weeks start on Monday.
    void weekStarts_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("weekStart");
        QTest::addColumn<QString>("first");
        QTest::newRow("Wednesday, Monday weeks") << "2025-03-05" << 1 << "2025-03-03";
        QTest::newRow("Wednesday, Sunday weeks") << "2025-03-05" << 0 << "2025-03-02";
        QTest::newRow("Sunday, Monday weeks") << "2025-03-09" << 1 << "2025-03-03";
        QTest::newRow("Monday itself") << "2025-03-03" << 1 << "2025-03-03";
        QTest::newRow("across a year") << "2025-01-01" << 1 << "2024-12-30";
    }
    void weekStarts()
    {
        QFETCH(QString, day);
        QFETCH(int, weekStart);
        QFETCH(QString, first);
        WindowNavigation nav;
        nav.pinnedDay = day;
        // The time is in June, far from each row's day, so a week reckoned from today instead of
        // the pin would fail.
        QCOMPARE(nav.weekStartDay(utc, noonOf(QStringLiteral("2025-06-01")), weekStart), first);
    }

    // todayChanged gets the day that ended and the day that began. The pin goes when it equals the
    // day that ended, so a pin on the 6th survives the change from 5th to 6th and is dropped from
    // 6th to 7th.
    void midnight()
    {
        WindowNavigation nav;
        // Following today: nothing to drop.
        nav.todayChanged(QStringLiteral("2025-03-05"), QStringLiteral("2025-03-06"));
        QCOMPARE(nav.pinnedDay, std::nullopt);

        // Pinned to tomorrow: once it is today the pin stays (Today stays
        // enabled), and goes at the next midnight.
        nav.pinnedDay = QStringLiteral("2025-03-06");
        nav.todayChanged(QStringLiteral("2025-03-05"), QStringLiteral("2025-03-06"));
        QCOMPARE(nav.pinnedDay, std::optional<QString>(QStringLiteral("2025-03-06")));
        // todayEnabled is given no time, so it cannot see that the pinned day has become today;
        // the pin alone keeps it enabled.
        QVERIFY(nav.todayEnabled());
        nav.todayChanged(QStringLiteral("2025-03-06"), QStringLiteral("2025-03-07"));
        QCOMPARE(nav.pinnedDay, std::nullopt);

        // Pinned to another day: it stays.
        nav.pinnedDay = QStringLiteral("2025-02-01");
        nav.todayChanged(QStringLiteral("2025-03-07"), QStringLiteral("2025-03-08"));
        QCOMPARE(nav.pinnedDay, std::optional<QString>(QStringLiteral("2025-02-01")));
    }

    // The steps stop at the last day and the last week that have a title;
    // a day beyond the ends (a week that reaches past them) is named by its key.
    void theCalendarsEnds_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("weekStart");
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("landsOn"); // the shown day after the step, unchanged at an end
        QTest::addColumn<bool>("canStep");
        const int day = int(MainSection::Day);
        const int week = int(MainSection::Week);
        const int calendar = int(MainSection::Calendar);
        QTest::newRow("the last day") << day << 1 << "9999-12-31" << 1 << "9999-12-31" << false;
        // In the day section only the day itself has to stay in range: December 30 is allowed
        // though its Monday week runs into year 10000.
        QTest::newRow("back from the last day") << day << 1 << "9999-12-31" << -1 << "9999-12-30" << true;
        QTest::newRow("the first day") << day << 1 << "0001-01-01" << -1 << "0001-01-01" << false;
        QTest::newRow("on from the first day") << day << 1 << "0001-01-01" << 1 << "0001-01-02" << true;
        // 9999-12-31 is a Friday: its week reaches into year 10000.
        QTest::newRow("the last whole week") << week << 1 << "9999-12-24" << 1 << "9999-12-24" << false;
        QTest::newRow("the week before it") << week << 1 << "9999-12-17" << 1 << "9999-12-24" << true;
        QTest::newRow("the last calendar week") << calendar << 1 << "9999-12-26" << 1 << "9999-12-26" << false;
        // 0001-01-01 is a Monday: a Monday week starts on it, a Sunday week before it.
        QTest::newRow("the first Monday week") << week << 1 << "0001-01-03" << -1 << "0001-01-03" << false;
        // January 10 lies in the Sunday week from the 7th. A week earlier is the 3rd, a valid day,
        // but its week starts on December 31 of the year before, so the step is refused.
        QTest::newRow("the first Sunday week") << calendar << 0 << "0001-01-10" << -1 << "0001-01-10" << false;
        QTest::newRow("the second Sunday week") << calendar << 0 << "0001-01-17" << -1 << "0001-01-10" << true;
    }
    void theCalendarsEnds()
    {
        QFETCH(int, section);
        QFETCH(int, weekStart);
        QFETCH(QString, from);
        QFETCH(int, n);
        QFETCH(QString, landsOn);
        QFETCH(bool, canStep);
        const qint64 now = noonOf(QStringLiteral("2025-03-05"));
        WindowNavigation nav;
        nav.section = MainSection(section);
        nav.pin(from, utc, now);
        QCOMPARE(nav.canStep(n, utc, now, weekStart), canStep);
        // step is not told the week start, so it cannot weigh where a week begins. A refused step
        // is therefore tried only in the day section; for weeks, canStep has to be asked first.
        if (canStep)
            nav.step(n, utc, now);
        else if (nav.section == MainSection::Day)
            nav.step(n, utc, now); // refused by the step itself too
        QCOMPARE(nav.shownDay(utc, now), landsOn);
        // Wherever it stands, the title names its days.
        const QString first = nav.weekStartDay(utc, now, weekStart);
        // An end of the week without a name would leave a bare space beside the dash. The rows
        // that land on December 30 and 31 test this with the week from the 27th, which ends in
        // year 10000.
        QVERIFY(!WindowTexts::weekTitle(first, utc).startsWith(u' '));
        QVERIFY(!WindowTexts::weekTitle(first, utc).endsWith(u' '));
        QVERIFY(!WindowTexts::dayTitle(nav.shownDay(utc, now), 0, false, [](const QString &) { return 0; }).isEmpty());
    }

    // One day beyond the ends turns the whole week title into keys: December 27, 9999 is still in
    // range but is written as a key beside 10000-01-02. The week from the 20th ends on the 26th
    // and keeps its month name.
    void titlesPastTheEnds()
    {
        const auto measure = [](const QString &) { return 0; };
        QCOMPARE(WindowTexts::weekTitle(QStringLiteral("9999-12-20"), utc), QStringLiteral("Dec 20 \u2013 26"));
        QCOMPARE(WindowTexts::weekTitle(QStringLiteral("9999-12-27"), utc),
            QStringLiteral("9999-12-27 \u2013 10000-01-02"));
        QCOMPARE(WindowTexts::weekTitle(QStringLiteral("0000-12-31"), utc),
            QStringLiteral("0000-12-31 \u2013 0001-01-06"));
        QCOMPARE(WindowTexts::dayTitle(QStringLiteral("9999-12-31"), 0, false, measure),
            QStringLiteral("Friday, December 31"));
        QCOMPARE(WindowTexts::dayTitle(QStringLiteral("10000-01-01"), 0, false, measure), QStringLiteral("10000-01-01"));
    }

    // The title runs from the first day to the sixth after it and names the month again only when
    // it changes: March 31 plus 6 is April 6, while March 3 to 9 names March once.
    void weekTitles_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("title");
        QTest::newRow("one month") << "2025-03-03"
                                   << "Mar 3 \u2013 9";
        QTest::newRow("two months") << "2025-03-31"
                                    << "Mar 31 \u2013 Apr 6";
        QTest::newRow("two years, no year shown") << "2024-12-30"
                                                  << "Dec 30 \u2013 Jan 5";
        QTest::newRow("a leap day") << "2024-02-26"
                                    << "Feb 26 \u2013 Mar 3";
    }
    void weekTitles()
    {
        QFETCH(QString, first);
        QFETCH(QString, title);
        QCOMPARE(WindowTexts::weekTitle(first, utc), title);
    }

    // The long title needs room beyond its own width: at 150 wide it is kept at 450, which leaves
    // 300, and shortened at 449. With the flag set the limit is 730, 280 more. A width of 0 still
    // gives the long title.
    void dayTitles()
    {
        const auto measure = [](const QString &text) { return int(text.size() * 10); }; // "Monday, March 3": 150
        const QString day = QStringLiteral("2025-03-03");
        QCOMPARE(WindowTexts::dayTitle(day, 0, false, measure), QStringLiteral("Monday, March 3"));
        QCOMPARE(WindowTexts::dayTitle(day, 450, false, measure), QStringLiteral("Monday, March 3"));
        QCOMPARE(WindowTexts::dayTitle(day, 449, false, measure), QStringLiteral("Mon, Mar 3"));
        QCOMPARE(WindowTexts::dayTitle(day, 730, true, measure), QStringLiteral("Monday, March 3"));
        QCOMPARE(WindowTexts::dayTitle(day, 729, true, measure), QStringLiteral("Mon, Mar 3"));
    }

    void helpTexts()
    {
        QCOMPARE(WindowTexts::previousHelp(MainSection::Day), QStringLiteral("Previous day (Ctrl+[)"));
        QCOMPARE(WindowTexts::nextHelp(MainSection::Day), QStringLiteral("Next day (Ctrl+])"));
        QCOMPARE(WindowTexts::previousHelp(MainSection::Calendar), QStringLiteral("Previous week (Ctrl+[)"));
        QCOMPARE(WindowTexts::nextHelp(MainSection::Week), QStringLiteral("Next week (Ctrl+])"));
        QCOMPARE(WindowTexts::todayHelp(), QStringLiteral("Go to today (Ctrl+T)"));
    }

    // Each section has its own path, put after the server's address. A port or a path of the
    // server is kept, and a slash at its end is not doubled.
    void webAppLinks_data()
    {
        QTest::addColumn<QString>("server"); // "-": no credentials
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("url"); // "" none
        QTest::newRow("day") << "https://time.example.com" << int(MainSection::Day) << "https://time.example.com/time";
        QTest::newRow("week") << "https://time.example.com" << int(MainSection::Week)
                              << "https://time.example.com/timesheet";
        QTest::newRow("calendar under a path")
            << "https://example.com/kestrel/" << int(MainSection::Calendar) << "https://example.com/kestrel/calendar";
        QTest::newRow("a port") << "http://192.168.1.5:8080" << int(MainSection::Week)
                                << "http://192.168.1.5:8080/timesheet";
        QTest::newRow("not a URL") << "::not a url" << int(MainSection::Day) << "";
        QTest::newRow("signed out") << "-" << int(MainSection::Day) << "";
    }
    void webAppLinks()
    {
        QFETCH(QString, server);
        QFETCH(int, section);
        QFETCH(QString, url);
        std::optional<Credentials> credentials;
        if (server != QStringLiteral("-")) {
            credentials.emplace();
            credentials->server = server;
        }
        const auto link = WindowTexts::webAppURL(credentials, MainSection(section));
        // A missing link becomes an empty QUrl, whose text is the empty string the table uses for
        // none.
        QCOMPARE(link.value_or(QUrl()).toString(), url);
    }

    void openInBrowserHelp()
    {
        Credentials c;
        c.server = QStringLiteral("https://time.example.com");
        const QUrl url = *WindowTexts::webAppURL(c, MainSection::Week);
        QCOMPARE(WindowTexts::openInBrowserHelp(MainSection::Week, url),
            QStringLiteral("Open Timesheet in the web app (Ctrl+Shift+O)\nhttps://time.example.com/timesheet"));
    }

    void sectionsByRawValue()
    {
        for (const MainSection s : allMainSections)
            QCOMPARE(mainSectionFrom(rawValue(s)), std::optional<MainSection>(s));
        // The enumerator's name is not a raw value, and a null string finds no section either.
        QCOMPARE(mainSectionFrom(QStringLiteral("Day")), std::nullopt);
        QCOMPARE(mainSectionFrom(QString()), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(WindowNavigationTest)
#include "tst_window_navigation.moc"
