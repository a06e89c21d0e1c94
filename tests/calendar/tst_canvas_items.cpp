// What a screen reader finds on the week calendar's canvas, without widgets:
// one item per drawn block and gap, in reading order, under keys that stay
// while the clock moves a running entry or today's last gap on.
#include "WeekOfMarch4.h"
#include "calendar/CanvasItems.h"
#include "calendar/WeekCalendar.h"

#include <QTest>

#include <set>

namespace {

QString clock(qint64 epoch)
{
    return QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc()).toString(QStringLiteral("HH:mm"));
}

// "0 a lane 1/2", "0 gap 11:00-13:00"
QStringList described(const std::vector<CanvasItems::Item> &items)
{
    QStringList lines;
    for (const CanvasItems::Item &item : items) {
        const QString col = QString::number(item.key.col);
        if (const CalendarMath::Segment *segment = item.block()) {
            lines << QStringLiteral("%1 %2 lane %3/%4")
                         .arg(col, segment->entry.id)
                         .arg(segment->lane + 1)
                         .arg(segment->lanes);
        } else {
            lines << QStringLiteral("%1 gap %2-%3").arg(col, clock(item.gap()->start), clock(item.gap()->end));
        }
    }
    return lines;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<TimeEntry>)

class CanvasItemsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void readingOrderAndKeys_data()
    {
        QTest::addColumn<std::vector<TimeEntry>>("entries");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("growing");

        QTest::newRow("lanes and a running entry")
            << std::vector<TimeEntry> {
                   // Monday: two overlapping pairs, the second starting together.
                   entry(QStringLiteral("b"), at(0, 9, 30), at(0, 11)),
                   entry(QStringLiteral("a"), at(0, 9), at(0, 10, 30)),
                   entry(QStringLiteral("c"), at(0, 13), at(0, 14)),
                   entry(QStringLiteral("d"), at(0, 13), at(0, 13, 30)),
                   // Tuesday, today: a finished entry and a running one.
                   entry(QStringLiteral("e"), at(1, 8), at(1, 9)),
                   entry(QStringLiteral("r"), at(1, 10), std::nullopt),
                   // An evening entry drawn on Wednesday and Thursday.
                   entry(QStringLiteral("late"), at(2, 23), at(3, 1)),
               }
            << QStringList {
                   QStringLiteral("0 a lane 1/2"),
                   QStringLiteral("0 b lane 2/2"),
                   QStringLiteral("0 gap 11:00-13:00"),
                   QStringLiteral("0 c lane 1/2"),
                   QStringLiteral("0 d lane 2/2"),
                   QStringLiteral("1 e lane 1/1"),
                   QStringLiteral("1 gap 09:00-10:00"),
                   QStringLiteral("1 r lane 1/1"),
                   QStringLiteral("2 late lane 1/1"),
                   QStringLiteral("3 late lane 1/1"),
               }
            << 7;
        QTest::newRow("today's last gap")
            << std::vector<TimeEntry> {
                   entry(QStringLiteral("e"), at(1, 8), at(1, 9)),
                   entry(QStringLiteral("f"), at(1, 10), at(1, 11, 30)),
               }
            << QStringList {
                   QStringLiteral("1 e lane 1/1"),
                   QStringLiteral("1 gap 09:00-10:00"),
                   QStringLiteral("1 f lane 1/1"),
                   QStringLiteral("1 gap 11:30-12:00"),
               }
            << 3;
    }

    void readingOrderAndKeys()
    {
        QFETCH(std::vector<TimeEntry>, entries);
        QFETCH(QStringList, items);
        QFETCH(int, growing);
        const auto gridAt = [&](qint64 now) {
            return WeekCalendar::dragGrid(WeekCalendar::columns(week, entries, now, utc, false), 700, utc);
        };
        const std::vector<CanvasItems::Item> noon = CanvasItems::items(gridAt(at(1, 12)));
        QCOMPARE(described(noon), items);

        // Half an hour on, what grows with the clock is longer under the same key.
        const std::vector<CanvasItems::Item> later = CanvasItems::items(gridAt(at(1, 12, 30)));
        QCOMPARE(later.size(), noon.size());
        for (size_t i = 0; i < noon.size(); ++i) {
            QVERIFY(later[i].key == noon[i].key);
            QCOMPARE(later[i] == noon[i], int(i) != growing);
        }
        // Blocks of one entry on two days, and gaps of other starts, are told apart.
        std::set<CanvasItems::Key> keys;
        for (const CanvasItems::Item &item : noon)
            keys.insert(item.key);
        QCOMPARE(keys.size(), noon.size());
    }

    void emptyGrid() { QVERIFY(CanvasItems::items(BlockDrag::Grid()).empty()); }
};

QTEST_GUILESS_MAIN(CanvasItemsTest)
#include "tst_canvas_items.moc"
