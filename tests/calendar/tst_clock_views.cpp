// The calendar views as the clock moves, against a signed-in model on a real
// database: the week grid's figures turn at the second their sum turns (not
// the running entry's own), its current-time line and the day timeline's
// follow the clock, and a hidden view catches up once it is shown again.
#include "calendar/DayTimelineView.h"
#include "calendar/WeekCalendarView.h"
#include "model/EditFixture.h"

#include <QTest>

namespace {

// Tuesday 2024-03-05 is today; the week starts on Monday the 4th.
const QString thisWeek = QStringLiteral("2024-03-04");
const QString today = QStringLiteral("2024-03-05");

bool showActive(QWidget &widget)
{
    widget.show();
    widget.activateWindow();
    return QTest::qWaitForWindowActive(&widget);
}

} // namespace

class ClockViewsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void theWeekGridFollowsTheSumsSecond()
    {
        EditSession s;
        QVERIFY(s.start());
        s.model->setClockFrozen(true);
        s.model->setNow(noon);
        // Half a minute this morning, and a timer running for ten minutes.
        s.put(QStringLiteral("w1"), noon - 3 * 3600, noon - 3 * 3600 + 30);
        s.model->startTimer(draftFor(QStringLiteral("Write")), noon - 600);
        WeekCalendarView view(*s.model, &s.undo);
        view.setWeekStart(thisWeek);
        view.resize(1000, 700);
        QVERIFY(showActive(view));
        QTRY_COMPARE(view.entries().size(), size_t(2));
        WeekGridCanvas *grid = view.grid();
        const auto todaysSeconds = [&] { return grid->columns().at(1).seconds; };
        QTRY_COMPARE(todaysSeconds(), qint64(630));

        // Seconds in which nothing drawn moves still move the figures.
        s.model->setNow(noon + 29);
        QCOMPARE(todaysSeconds(), qint64(659));
        s.model->setNow(noon + 30);
        QCOMPARE(todaysSeconds(), qint64(660));
        QCOMPARE(WeekCalendar::totals(grid->columns()).seconds, qint64(660));

        // The current time's line, at 12:00:29 since the first tick, moves
        // on the minute with its label, though 30 s would move it by more
        // than a quarter of a pixel.
        QVERIFY(grid->today());
        const double before = grid->today()->minute;
        QVERIFY(std::abs(before - (12 * 60 + 29 / 60.0)) < 0.2);
        s.model->setNow(noon + 59);
        QCOMPARE(grid->today()->minute, before);
        s.model->setNow(noon + 60);
        QVERIFY(std::abs(grid->today()->minute - (12 * 60 + 1)) < 0.2);

        // Ten minutes on, it is ten minutes lower.
        s.model->setNow(noon + 630);
        QCOMPARE(todaysSeconds(), qint64(1260));
        QVERIFY(std::abs(grid->today()->minute - before - 10) < 0.5);

        // Hidden, it leaves the clock alone; shown again, it has caught up.
        view.hide();
        s.model->setNow(noon + 750);
        QVERIFY(showActive(view));
        QCOMPARE(todaysSeconds(), qint64(1380));
        QVERIFY(std::abs(grid->today()->minute - before - 12) < 0.5);
    }

    void theDayTimelinesLineFollowsTheClock()
    {
        EditSession s;
        QVERIFY(s.start());
        s.model->setClockFrozen(true);
        s.model->setNow(noon);
        DayTimelineView view(*s.model, &s.undo);
        view.setDay(today);
        view.resize(300, 600);
        QVERIFY(showActive(view));
        DayTimelineCanvas *canvas = view.canvas();
        const double perMinute = canvas->hourHeight() / 60;
        // The first tick lays the line out at 12:00:01.
        s.model->setNow(noon + 1);
        const double at = canvas->nowLineY();

        // It moves on the minute, with its label, though most of a minute
        // would move it by more than a quarter of a pixel.
        QVERIFY(perMinute * 50 / 60 > 0.5);
        s.model->setNow(noon + 50);
        QCOMPARE(canvas->nowLineY(), at);
        s.model->setNow(noon + 60);
        QVERIFY(std::abs(canvas->nowLineY() - at - perMinute) <= 0.25);
        s.model->setNow(noon + 600);
        QVERIFY(std::abs(canvas->nowLineY() - at - 10 * perMinute) <= 0.25);

        view.hide();
        s.model->setNow(noon + 1200);
        QVERIFY(showActive(view));
        QVERIFY(std::abs(canvas->nowLineY() - at - 20 * perMinute) <= 0.25);
    }
};

QTEST_MAIN(ClockViewsTest)
#include "tst_clock_views.moc"
