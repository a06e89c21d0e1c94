// The current-time label of the calendar and the day timeline: its frame is
// as wide as the widest text its locale's clock makes over a day, and a
// clock with seconds too wide for the room drops them.
#include "calendar/WeekCalendar.h"

#include <QTest>

namespace {

// Six units a character, as tabular digits would be.
double sixEach(const QString &text)
{
    return 6.0 * double(text.size());
}

} // namespace

class NowLabelTest : public QObject {
    Q_OBJECT

private slots:
    void formatWithoutSeconds_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("without");
        QTest::newRow("24-hour with seconds") << QStringLiteral("HH:mm:ss") << QStringLiteral("HH:mm");
        QTest::newRow("12-hour with seconds") << QStringLiteral("h:mm:ss AP") << QStringLiteral("h:mm AP");
        QTest::newRow("dots") << QStringLiteral("HH.mm.ss") << QStringLiteral("HH.mm");
        QTest::newRow("no seconds") << QStringLiteral("h:mm AP") << QStringLiteral("h:mm AP");
        QTest::newRow("quoted s stays") << QStringLiteral("HH:mm:ss 'sec'") << QStringLiteral("HH:mm 'sec'");
    }

    void formatWithoutSeconds()
    {
        QFETCH(QString, format);
        QFETCH(QString, without);
        QCOMPARE(WeekCalendar::formatWithoutSeconds(format), without);
    }

    void theFrameFitsTheWidestText_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<double>("most");
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("width");
        // "23:59:59": eight characters, wider than the label's 44-point frame.
        QTest::newRow("C, room for seconds") << QStringLiteral("C") << 52.0 << QStringLiteral("HH:mm:ss") << 48.0;
        QTest::newRow("C, no room for seconds") << QStringLiteral("C") << 46.0 << QStringLiteral("HH:mm") << 44.0;
        // "12:59 PM" (with its narrow space) is the widest of a 12-hour day.
        QTest::newRow("en_US") << QStringLiteral("en_US") << 52.0 << QStringLiteral("h:mm AP") << 48.0;
        // "23:59" needs less than the frame: the frame keeps its width.
        QTest::newRow("de_DE") << QStringLiteral("de_DE") << 52.0 << QStringLiteral("HH:mm") << 44.0;
    }

    void theFrameFitsTheWidestText()
    {
        QFETCH(QString, locale);
        QFETCH(double, most);
        QFETCH(QString, format);
        QFETCH(double, width);
        const WeekCalendar::NowLabelFit fit = WeekCalendar::nowLabelFit(QLocale(locale), sixEach, most);
        QCOMPARE(fit.format, format);
        QCOMPARE(fit.width, width);
    }
};

QTEST_GUILESS_MAIN(NowLabelTest)
#include "tst_now_label.moc"
