// Where a saved window comes back on the screens present now.

#include "shell/WindowPlacement.h"

#include <QTest>

// Checks fitToScreens as a plain calculation on rectangles, with no window or display needed. Each
// row gives a saved rectangle, the screens' areas in order and the rectangle expected back. Size
// is settled along with place: a window too large for its screen shrinks, but not below the
// minimum, and is then moved inside.
class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void fitToScreens_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("expected");

        const QRect wide(0, 0, 1920, 1080);
        const QRect laptop(0, 0, 1280, 770);
        const QRect right(1920, 0, 1280, 770);
        QTest::newRow("fits as it was") << QRect(100, 80, 1600, 975) << QList<QRect>{wide} << QRect(100, 80, 1600, 975);
        // 500 plus 1600 is 2100, which is 180 past the edge at 1920, so the left side moves back
        // to 320.
        QTest::newRow("pushed in from the right edge")
            << QRect(500, 80, 1600, 975) << QList<QRect>{wide} << QRect(320, 80, 1600, 975);
        QTest::newRow("shrunk to a smaller screen")
            << QRect(100, 80, 1600, 975) << QList<QRect>{laptop} << QRect(0, 0, 1280, 770);
        QTest::newRow("on the screen it overlaps most")
            << QRect(2000, 50, 1100, 700) << QList<QRect>{wide, right} << QRect(2000, 50, 1100, 700);
        QTest::newRow("its screen unplugged: onto the first")
            << QRect(2000, 50, 1100, 700) << QList<QRect>{laptop} << QRect(180, 50, 1100, 700);
        // It overlaps neither screen, so the first in the list takes it, not the one at the
        // origin.
        QTest::newRow("above and left of every screen")
            << QRect(-3000, -2000, 1000, 640) << QList<QRect>{right, wide} << QRect(1920, 0, 1000, 640);
        QTest::newRow("never below the minimum")
            << QRect(10, 10, 1100, 700) << QList<QRect>{QRect(0, 0, 800, 600)} << QRect(0, 0, 980, 620);
        QTest::newRow("screen with a panel on top")
            << QRect(0, 0, 1000, 700) << QList<QRect>{QRect(0, 30, 1280, 770)} << QRect(0, 30, 1000, 700);
        QTest::newRow("no screens") << QRect(5, 5, 1000, 700) << QList<QRect>{} << QRect(5, 5, 1000, 700);
    }

    void fitToScreens()
    {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, expected);
        // The leading :: reaches the free function, which this slot's own name hides.
        QCOMPARE(::fitToScreens(saved, screens, QSize(980, 620)), expected);
    }
};

QTEST_GUILESS_MAIN(WindowPlacementTest)
#include "tst_window_placement.moc"
