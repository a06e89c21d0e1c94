// The tray item and the timer panel without their widgets: the title, where
// the panel opens, how it follows its content, when losing the focus closes
// it, and the pause in which a tray click does not reopen it.

#include "shell/StatusItem.h"

#include <QTest>

using Focus = PanelPlacement::FocusChange::Focus;

// Checks the tray title and icon, the panel's geometry and its closing rules as plain
// calculations, with every screen, time and focus state passed in as a value. Qt Test runs titles,
// placement and losingTheFocus once for each row of the matching _data slot, while the other slots
// hold their cases inline. No state is shared between slots, so they can run in any order.
class StatusItemTest : public QObject {
    Q_OBJECT

private slots:
    void titles_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<qint64>("startAgo");
        QTest::addColumn<QString>("title");
        // startAgo has no effect in this row: with running false the entry stays empty.
        QTest::newRow("no timer") << false << qint64(0) << "";
        // 247 s is 4 × 60 + 7. The leading space is part of the expected title, and the hours are
        // not padded to two digits.
        QTest::newRow("4 minutes 7 seconds") << true << qint64(247) << " 0:04:07";
        QTest::newRow("10:05:09") << true << qint64(10 * 3600 + 5 * 60 + 9) << " 10:05:09";
        // A start 30 s in the future must count as zero elapsed, not as a negative time.
        QTest::newRow("a start after now") << true << qint64(-30) << " 0:00:00";
        QTest::newRow("started this second") << true << qint64(0) << " 0:00:00";
    }
    void titles()
    {
        QFETCH(bool, running);
        QFETCH(qint64, startAgo);
        QFETCH(QString, title);
        // A fixed clock keeps the elapsed time exact, however long the test takes.
        const qint64 now = 1709640000;
        std::optional<TimeEntry> entry;
        if (running) {
            entry.emplace();
            entry->startAt = now - startAgo;
        }
        QCOMPARE(StatusItem::title(entry, now), title);
        QCOMPARE(StatusItem::icon(running).accessibleText,
            running ? QStringLiteral("Timer running") : QStringLiteral("No timer running"));
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("at");
        const QRect screen(0, 0, 1280, 800);
        Q_UNUSED(screen);
        // The item's centre is 600 + 12 = 612, less half the width, 186, gives 426. The top is the
        // item's bottom, 24, plus a gap of 6.
        QTest::newRow("centred under the item") << QRect(600, 0, 24, 24) << QSize(372, 400) << QPoint(426, 30);
        QTest::newRow("kept off the left edge") << QRect(10, 0, 24, 24) << QSize(372, 400) << QPoint(8, 30);
        // The right limit is 1280 - 8 - 372 = 900.
        QTest::newRow("kept off the right edge") << QRect(1260, 0, 20, 24) << QSize(372, 400) << QPoint(900, 30);
        // Both margins cannot hold here, so x is 1280 - 8 - 1300 = -28 and the left part runs off
        // the screen.
        QTest::newRow("too wide: the right edge wins") << QRect(600, 0, 24, 24) << QSize(1300, 400) << QPoint(-28, 30);
        // The top is 776 - 6 - 400 = 370. Centring would give x = 1026, so the right limit of 900
        // applies as well.
        QTest::newRow("a tray at the bottom opens it above")
            << QRect(1200, 776, 24, 24) << QSize(372, 400) << QPoint(900, 370);
    }
    void placement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, size);
        QFETCH(QPoint, at);
        QCOMPARE(PanelPlacement::position(anchor, size, QRect(0, 0, 1280, 800)), at);
    }

    void withoutATrayItTopsTheRightCorner()
    {
        // This screen does not start at the origin: x is 1280 + 1920 - 8 - 372 = 2820 and y is 30
        // + 8 = 38.
        QCOMPARE(PanelPlacement::fallbackPosition(QSize(372, 400), QRect(1280, 30, 1920, 1050)), QPoint(2820, 38));
    }

    void followingTheContentKeepsTheTop()
    {
        const QRect frame(900, 30, 372, 400);
        // A difference of less than half a pixel gives no new frame.
        QCOMPARE(PanelPlacement::fit(frame, QSizeF(372, 400.4)), std::nullopt);
        QCOMPARE(PanelPlacement::fit(frame, QSizeF(372.3, 399.6)), std::nullopt);
        QCOMPARE(PanelPlacement::fit(frame, QSizeF(372, 460)), std::optional<QRect>(QRect(900, 30, 372, 460)));
        // Exactly half a pixel off already yields a frame, even though rounding makes it equal to
        // the old one.
        QCOMPARE(PanelPlacement::fit(frame, QSizeF(372, 399.5)), std::optional<QRect>(QRect(900, 30, 372, 400)));
        // An empty content size leaves the frame alone.
        QCOMPARE(PanelPlacement::fit(frame, QSizeF(0, 300)), std::nullopt);
    }

    void aboveABottomTrayTheBottomStays()
    {
        const QRect screen(0, 0, 1280, 800);
        QVERIFY(PanelPlacement::opensAbove(QRect(1200, 776, 24, 24), screen));
        QVERIFY(!PanelPlacement::opensAbove(QRect(1200, 0, 24, 24), screen));
        // Opened above the tray item: its bottom edge 6 over the item at 776.
        const QRect frame(900, 370, 372, 400);
        using PanelPlacement::KeptEdge;
        // The bottom edge stays at 370 + 400 = 770, so the new top is 770 - 460 = 310.
        QCOMPARE(PanelPlacement::fit(frame, QSizeF(372, 460), KeptEdge::bottom),
            std::optional<QRect>(QRect(900, 310, 372, 460)));
        QCOMPARE(PanelPlacement::fit(frame, QSizeF(372, 300), KeptEdge::bottom),
            std::optional<QRect>(QRect(900, 470, 372, 300)));
        QCOMPARE(PanelPlacement::fit(frame, QSizeF(372, 400.3), KeptEdge::bottom), std::nullopt);
    }

    void losingTheFocus_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("appActive");
        // The focus travels as an int and is cast back to the enum in losingTheFocus.
        QTest::addColumn<int>("focus");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("the panel itself") << true << true << int(Focus::Panel) << true;
        QTest::newRow("its menu or popover") << true << true << int(Focus::PanelChild) << true;
        QTest::newRow("the main window") << true << true << int(Focus::OtherOwnWindow) << false;
        QTest::newRow("another application") << true << false << int(Focus::None) << false;
        // Focus on none of our windows closes the panel only when the application is inactive too.
        QTest::newRow("nothing of ours, still active") << true << true << int(Focus::None) << true;
        // A hidden panel has nothing to close, so the answer is true whatever has the focus.
        QTest::newRow("already closed") << false << false << int(Focus::OtherOwnWindow) << true;
    }
    void losingTheFocus()
    {
        QFETCH(bool, visible);
        QFETCH(bool, appActive);
        QFETCH(int, focus);
        QFETCH(bool, staysOpen);
        QCOMPARE(PanelPlacement::staysOpen({visible, appActive, Focus(focus)}), staysOpen);
    }

    void aTrayClickRightAfterAFocusCloseIsIgnored()
    {
        PanelPlacement::ToggleDebounce debounce;
        // Before any close by focus loss, no toggle is ignored.
        QVERIFY(!debounce.ignoresToggle(1000));
        debounce.closedByFocusLoss(1000);
        QVERIFY(debounce.ignoresToggle(1000));
        QVERIFY(debounce.ignoresToggle(1249));
        // The pause is 250 long and excludes its end: 1249 is still ignored, 1250 is not.
        QVERIFY(!debounce.ignoresToggle(1250));
    }
};

// The guiless main creates a QCoreApplication, so no display is needed and the tests here must not
// create widgets.
QTEST_GUILESS_MAIN(StatusItemTest)
#include "tst_status_item.moc"
