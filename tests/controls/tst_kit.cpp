// The small pieces of the views kit: shortcut texts, plain texts, fonts in
// pixels, deferred steps, the beep seam, the popover's placement and the
// painted glyphs.

#include "controls/Beep.h"
#include "controls/Deferred.h"
#include "controls/Fonts.h"
#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "controls/Popover.h"
#include "controls/Shortcuts.h"

#include <QFontInfo>
#include <QPainter>
#include <QTest>
#include <QTextDocument>

#include <memory>

using Edge = Popover::Edge;
// The placement table keeps its edges in QTest columns, which store values as metatypes; the macro
// has to stand at global scope, with the type's full name.
Q_DECLARE_METATYPE(Popover::Edge)

class KitTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test, so that nothing formatted with the default locale varies
    // with the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void shortcutTexts()
    {
        QCOMPARE(shortcutText(Shortcut::newEntry), QStringLiteral("Ctrl+N"));
        QCOMPARE(shortcutText(Shortcut::undo), QStringLiteral("Ctrl+Z"));
        QCOMPARE(shortcutText(Shortcut::hotKey), QStringLiteral("Ctrl+Alt+T"));
        QCOMPARE(shortcutText(Shortcut::previous), QStringLiteral("Ctrl+["));
        QCOMPARE(shortcutText(Shortcut::startTimer), QStringLiteral("Ctrl+Return"));
        QCOMPARE(shortcutText(Shortcut::toggleTimeline), QStringLiteral("Ctrl+Alt+I"));
        QCOMPARE(shortcutText(Shortcut::openInBrowser), QStringLiteral("Ctrl+Shift+O"));
        QCOMPARE(recentsRangeText(), QStringLiteral("Ctrl+1\u20139"));
        QCOMPARE(recentShortcutText(3), QStringLiteral("Ctrl+3"));
        QCOMPARE(
            withShortcut(QStringLiteral("Add an entry"), Shortcut::newEntry), QStringLiteral("Add an entry (Ctrl+N)"));
        // Compared with the platform's own binding for undo, not with a second spelled-out Ctrl+Z.
        QCOMPARE(keySequence(Shortcut::undo), QKeySequence(QKeySequence::Undo));
    }

    void plainTexts()
    {
        // A menu takes a single & as the mark of a mnemonic and && as one plain &. So each & is
        // doubled: one becomes two, two become four.
        QCOMPARE(menuText(QStringLiteral("R&D && more")), QStringLiteral("R&&D &&&& more"));
        // A tooltip guesses rich text: the escaped text is marked up so it shows as typed.
        const QString tip = toolTipText(QStringLiteral("<b>Launch</b> & <img src=x>"));
        QVERIFY(Qt::mightBeRichText(tip));
        QTextDocument shown;
        shown.setHtml(tip);
        QCOMPARE(shown.toPlainText(), QStringLiteral("<b>Launch</b> & <img src=x>"));

        // A QLabel left at its default format guesses as well, and would show this text in bold
        // without its tags.
        PlainLabel label(QStringLiteral("<b>bold</b>"));
        QCOMPARE(label.textFormat(), Qt::PlainText);
    }

    void labelCutAfterItsLines()
    {
        PlainLabel label;
        label.setMaximumLines(2);
        const int line = int(std::ceil(QFontMetricsF(label.font()).lineSpacing()));
        label.setText(QStringLiteral("Short"));
        QCOMPARE(label.heightForWidth(300), line);
        // 312 characters, far more than two lines of 300 pixels hold, so the limit and not the
        // text sets the height.
        label.setText(QString(QStringLiteral("A long message that wraps ")).repeated(12));
        // Rounded up once, after doubling: a spacing of 14.4 gives 29, where twice the rounded
        // line would give 30.
        QCOMPARE(label.heightForWidth(300), int(std::ceil(QFontMetricsF(label.font()).lineSpacing() * 2)));
        QVERIFY(label.hasHeightForWidth());
    }

    void fontsInPixels()
    {
        for (qreal size : {9.0, 12.0, 13.5, 28.0}) {
            const QFont font = uiFont(size, QFont::DemiBold);
            // QFontInfo tells the size of the font really found, in whole pixels; 13.5 may
            // therefore come out as 13 or 14, half a pixel off either way.
            QVERIFY2(qAbs(QFontInfo(font).pixelSize() - size) <= 0.5, qPrintable(QString::number(size)));
            QCOMPARE(font.weight(), QFont::DemiBold);
        }
        // Ticking figures need digits of one width.
        const QFontMetricsF digits(uiFont(28, QFont::Light, true));
        for (char c = '1'; c <= '9'; ++c)
            QCOMPARE(digits.horizontalAdvance(QLatin1Char(c)), digits.horizontalAdvance(QLatin1Char('0')));
    }

    void deferredStepsNeedTheirContext()
    {
        // Steps that may run add 1, the one that must not adds 100, so a wrong total also tells
        // which kind went wrong.
        int ran = 0;
        auto kept = std::make_unique<QObject>();
        auto gone = std::make_unique<QObject>();
        defer(kept.get(), [&] { ++ran; });
        defer(gone.get(), [&] { ran += 100; });
        defer(std::chrono::milliseconds(5), kept.get(), [&] { ++ran; });
        // Destroyed before the event loop turns again: a step run at once inside defer() would
        // already have added its 100.
        gone.reset();
        QTRY_COMPARE(ran, 2);
        // The check above passes as soon as the total is 2; this leaves time for a late or
        // repeated step to show.
        QTest::qWait(20);
        QCOMPARE(ran, 2);
    }

    void beepSeam()
    {
        int beeps = 0;
        const auto previous = setBeepHandler([&] { ++beeps; });
        beep();
        beep();
        QCOMPARE(beeps, 2);
        // The handler holds a reference to the local counter, so it must be taken out before this
        // function returns. The beep after it goes to the earlier handler and leaves the count at
        // 2.
        setBeepHandler(previous);
        beep();
        QCOMPARE(beeps, 2);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QSize>("content");
        QTest::addColumn<Edge>("preferred");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<Edge>("edge");
        QTest::addColumn<int>("arrowAt");

        // The screen is 0,0 1000×800; 4 pixels are kept free at its edges.
        const QSize card(200, 100);
        // QRect::center() of 400 to 499 is 449, less half the card gives 349. The height is 108
        // because the arrow adds 8 on the side facing the anchor; arrowAt counts from the
        // popover's own left edge, 449 - 349 = 100.
        QTest::newRow("below, centred under the anchor") << QRect(400, 100, 100, 20) << card << Edge::bottom << false
                                                         << QRect(349, 120, 200, 108) << Edge::bottom << 100;
        // Below, the popover would end at 720 + 108 = 828, past 796; above, it starts at 700 - 108
        // = 592.
        QTest::newRow("no room below: above") << QRect(400, 700, 100, 20) << card << Edge::bottom << false
                                              << QRect(349, 592, 200, 108) << Edge::top << 100;
        // It needs 768: 56 are free above and 716 below. It goes below at full size, although it
        // then ends at 848, off the screen.
        QTest::newRow("room on neither side: the roomier one")
            << QRect(400, 60, 100, 20) << QSize(200, 760) << Edge::top << false << QRect(349, 80, 200, 768)
            << Edge::bottom << 100;
        // Centring gives 19 - 100 = -81, moved to 4. The arrow would be at 19 - 4 = 15 but stops
        // at 19, the least distance from a corner; that is 23 on the screen, still over the
        // anchor.
        QTest::newRow("near the left edge: kept inside, arrow still at the anchor")
            << QRect(0, 100, 40, 20) << card << Edge::bottom << false << QRect(4, 120, 200, 108) << Edge::bottom << 19;
        // The card stops at 996 - 200 = 796; the arrow, wanted at 994 - 796 = 198, stops at 200 -
        // 19 = 181.
        QTest::newRow("anchor beyond the card: arrow clear of the corner")
            << QRect(990, 100, 10, 20) << card << Edge::bottom << false << QRect(796, 120, 200, 108) << Edge::bottom
            << 181;
        // Beside the anchor the arrow's 8 go to the width, and arrowAt counts downwards: 319 - 269
        // = 50.
        QTest::newRow("trailing: to the right") << QRect(100, 300, 40, 40) << card << Edge::trailing << false
                                                << QRect(140, 269, 208, 100) << Edge::trailing << 50;
        QTest::newRow("trailing without room: leading") << QRect(900, 300, 40, 40) << card << Edge::trailing << false
                                                        << QRect(692, 269, 208, 100) << Edge::leading << 50;
        // Only the side on the screen is mirrored; the edge reported stays the logical one,
        // leading.
        QTest::newRow("leading, right to left: to the right")
            << QRect(100, 300, 40, 40) << card << Edge::leading << true << QRect(140, 269, 208, 100) << Edge::leading
            << 50;
    }

    void placement()
    {
        QFETCH(QRect, anchor);
        QFETCH(QSize, content);
        QFETCH(Edge, preferred);
        QFETCH(bool, rightToLeft);
        QFETCH(QRect, geometry);
        QFETCH(Edge, edge);
        QFETCH(int, arrowAt);
        const Popover::Placement p = Popover::place(
            anchor, content, preferred, QRect(0, 0, 1000, 800), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QCOMPARE(p.geometry, geometry);
        QCOMPARE(p.edge, edge);
        QCOMPARE(p.arrowAt, arrowAt);
    }

    void everyGlyphPaints()
    {
        // Counts on magnifier being the first glyph, chevronRight the last and the values between
        // having no gaps; a glyph added outside that range would go untested.
        for (int g = int(Glyph::magnifier); g <= int(Glyph::chevronRight); ++g) {
            QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised pixels, which could be counted as ink.
            image.fill(Qt::transparent);
            QPainter p(&image);
            paintGlyph(p, Glyph(g), QRectF(0, 0, 20, 20), Qt::black, 16);
            p.end();
            int inked = 0;
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 20; ++x)
                    inked += image.pixelColor(x, y).alpha() > 128;
            }
            // Only pixels more than about half opaque count, so a faint smear does not pass; the
            // message gives the number of the glyph that failed.
            QVERIFY2(inked > 8, qPrintable(QString::number(g)));
        }
    }
};

QTEST_MAIN(KitTest)
#include "tst_kit.moc"
