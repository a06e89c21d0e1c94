// What the week grid keeps between paints draws exactly what painting
// afresh draws: a day ribbon from its picture, painted once, again, moved,
// recoloured and with a running block grown; a line of text laid out once,
// in every alignment, elided, clipped and in the cases drawn as text() draws.
#include "SheetTesting.h"

#include "timesheet/DayRibbon.h"
#include "timesheet/SheetPaint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTest>

// Each test draws the same content by two routes and requires equal images. The kept route goes
// through one object, a DayRibbon::Memo or a sheetPaint::Line, that lives for the whole test; the
// fresh route begins with nothing on each call. Both run inside painted(), which supplies a new
// background and the transform. Because the kept object carries state from one draw to the next,
// the order of the comparisons matters: repeats exercise reuse, and a change of position, colour,
// clock or text checks that nothing stale is drawn.
Q_DECLARE_METATYPE(QTransform)

namespace {

// A background that is not one colour, so that a blend over the wrong pixel shows.
QImage canvas()
{
    // QImage leaves these pixels uninitialised. The opaque gradient below covers the whole
    // rectangle, so two canvases are equal before anything is painted on them.
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient wash(0, 0, 120, 40);
    wash.setColorAt(0, QColor(239, 239, 239));
    wash.setColorAt(1, QColor(40, 60, 90));
    p.fillRect(image.rect(), wash);
    return image;
}

QImage painted(const QTransform &transform, const std::function<void(QPainter &)> &paint)
{
    QImage image = canvas();
    QPainter p(&image);
    // Set only after the background is finished, so the transform moves the tested content and not
    // the gradient. A ribbon drawn at another place therefore blends over other colours.
    p.setTransform(transform);
    paint(p);
    return image;
}

// Monday's entries: billable and not, overlapping, one past the window's
// end, one running.
std::vector<TimeEntry> entries()
{
    // From 10:10 to 10:30 the first three entries overlap, billable and not, so the order in which
    // their blocks are painted can show in the pixels.
    return {
        Make("a", at(0, 9), at(0, 10, 30)).project("p").billable(),
        Make("b", at(0, 10), at(0, 11)).project("p"),
        Make("c", at(0, 10, 10), at(0, 10, 40)).project("p").billable(),
        Make("d", at(0, 21), at(0, 22)).project("p"),
        Make("e", at(0, 13), std::nullopt).project("p").billable(),
    };
}

} // namespace

class SheetPaintTest : public QObject {
    Q_OBJECT

private slots:
    void keptRibbons_data()
    {
        QTest::addColumn<QTransform>("transform");
        QTest::newRow("in place") << QTransform();
        // The ribbon's corner goes from (3.3, 4.6) to (3.55, 5.1), so its edges cover different
        // fractions of the pixels.
        QTest::newRow("a fraction of a pixel along") << QTransform::fromTranslate(0.25, 0.5);
        QTest::newRow("twice the pixels") << QTransform::fromScale(2, 2);
        // The ribbon's height of 3 becomes 4.5 device pixels, so its top and bottom cannot both
        // fall on pixel edges.
        QTest::newRow("one and a half times") << QTransform::fromScale(1.5, 1.5);
    }
    void keptRibbons()
    {
        QFETCH(QTransform, transform);
        const QRectF rect(3.3, 4.6, 42, 3);
        const DayRibbon::Window window {480, 1200};
        // The clock and the colour are variables that the lambdas capture by reference. Changing
        // one below changes what both routes draw from then on.
        qint64 now = at(0, 14);
        QColor color(30, 120, 200);
        const auto colour = [&color](const DayRibbon::Block &) { return color; };
        const auto afresh = [&](const QTransform &t) {
            return painted(t, [&](QPainter &p) {
                DayRibbon::paint(p, rect, DayRibbon::blocks(entries(), window, 42, now, utc()), colour);
            });
        };
        DayRibbon::Memo memo;
        const auto kept = [&](const QTransform &t) {
            return painted(t, [&](QPainter &p) {
                // The blocks must be handed over before each paint, since paint() takes only the
                // place and the colours. The entries are built anew here, so the memo meets equal
                // values and not the same vector.
                memo.blocks(entries(), window, 42, now, utc());
                memo.paint(p, rect, colour);
            });
        };

        // Painted directly, then made into a picture, then drawn from it.
        for (int time = 0; time < 3; ++time)
            QCOMPARE(kept(transform), afresh(transform));
        // Moved by whole pixels, as by scrolling.
        const QTransform scrolled = transform * QTransform::fromTranslate(7, 13);
        // The translation stands on the right of the product, so it applies after any scaling and
        // is 7 by 13 device pixels in every row.
        QCOMPARE(kept(scrolled), afresh(scrolled));
        QCOMPARE(kept(scrolled), afresh(scrolled));
        // Another colour, as after a change of scheme.
        color = QColor(200, 90, 40, 200);
        // The new colour has an alpha of 200, so the gradient shows through, and blending twice or
        // over the wrong background would change the result.
        QCOMPARE(kept(transform), afresh(transform));
        QCOMPARE(kept(transform), afresh(transform));
        // The running entry's block grows with the clock.
        now += 45 * 60;
        // Guards the two comparisons that follow: if 45 more minutes changed no pixel, a stale
        // picture would pass them. The running entry now spans 13:00 to 14:45 where it spanned
        // 13:00 to 14:00.
        QVERIFY(afresh(transform) != painted(transform, [&](QPainter &p) {
            DayRibbon::paint(p, rect, DayRibbon::blocks(entries(), window, 42, at(0, 14), utc()), colour);
        }));
        QCOMPARE(kept(transform), afresh(transform));
        QCOMPARE(kept(transform), afresh(transform));
    }

    void keptLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("whole");

        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        QTest::newRow("left") << "Project number 24" << left << 110.0 << 20.0 << false << false;
        QTest::newRow("elided") << "Project number 24 with a longer name" << left << 70.0 << 20.0 << false << false;
        QTest::newRow("right") << "\u20ac127.50" << int(Qt::AlignRight | Qt::AlignVCenter) << 76.0 << 20.0 << false
                               << false;
        QTest::newRow("centred") << "MON" << int(Qt::AlignCenter) << 60.0 << 20.0 << false << false;
        QTest::newRow("at the top") << "0:12" << int(Qt::AlignLeft | Qt::AlignTop) << 60.0 << 30.0 << false << false;
        QTest::newRow("at the bottom") << "0:12" << int(Qt::AlignRight | Qt::AlignBottom) << 60.0 << 30.0 << false
                                       << false;
        QTest::newRow("taller than its box: clipped") << "Task 6" << left << 110.0 << 4.0 << false << false;
        QTest::newRow("a tab") << "Task\t6" << left << 110.0 << 20.0 << false << false;
        QTest::newRow("a line break") << "Task\n6" << left << 110.0 << 20.0 << false << false;
        QTest::newRow("spaces at the ends")
            << " 1:25 " << int(Qt::AlignRight | Qt::AlignVCenter) << 76.0 << 20.0 << false << false;
        QTest::newRow("an ampersand") << "R&D" << left << 110.0 << 20.0 << false << false;
        QTest::newRow("right-to-left text") << "\u05e9\u05dc\u05d5\u05dd 24" << int(Qt::AlignRight | Qt::AlignVCenter)
                                            << 110.0 << 20.0 << false << false;
        // Without Qt::AlignAbsolute, Qt mirrors left alignment for a right-to-left painter, so
        // this text belongs at the right edge although the flag says left.
        QTest::newRow("right-to-left painter") << "Project number 24" << left << 110.0 << 20.0 << true << false;
        // The second half of the test appends "9", so this row also covers going from no text to
        // some.
        QTest::newRow("empty") << "" << left << 110.0 << 20.0 << false << false;
        QTest::newRow("whole: past its box")
            << "Project number 24 with a longer name" << left << 70.0 << 20.0 << false << true;
        QTest::newRow("whole: a line break") << "Task\n6" << left << 110.0 << 40.0 << false << true;
    }
    void keptLines()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, whole);
        // The origin is off the pixel grid both ways, so a layout placed at a rounded position can
        // differ from the fresh drawing.
        const QRectF rect(3.25, 2.5, width, height);
        const QFont &font = sheetPaint::font(13, QFont::DemiBold);
        const QColor color(20, 20, 30);
        const auto prepared = [rightToLeft](QPainter &p) {
            if (rightToLeft)
                p.setLayoutDirection(Qt::RightToLeft);
        };
        const auto afresh = [&](const QString &shown) {
            return painted({}, [&](QPainter &p) {
                prepared(p);
                // An uncut line is measured against QPainter::drawText itself; the other rows are
                // measured against sheetPaint::text, whose result the elided fit has to match.
                if (whole) {
                    p.setFont(font);
                    p.setPen(color);
                    p.drawText(rect, flags, shown);
                } else {
                    sheetPaint::text(p, rect, flags, font, color, shown);
                }
            });
        };
        sheetPaint::Line line(whole ? sheetPaint::Line::Fit::whole : sheetPaint::Line::Fit::elided);
        const auto kept = [&](const QString &shown) {
            return painted({}, [&](QPainter &p) {
                prepared(p);
                line.draw(p, rect, flags, font, color, shown);
            });
        };

        // Drawn, then laid out, then drawn from its layout.
        for (int time = 0; time < 3; ++time)
            QCOMPARE(kept(text), afresh(text));
        // The same line with another text.
        const QString other = text + QStringLiteral("9");
        // The line still holds what it kept for the first text. The first pass shows whether that
        // is dropped, the later two whether the new text is kept correctly.
        for (int time = 0; time < 3; ++time)
            QCOMPARE(kept(other), afresh(other));
    }
};

// Fonts and text drawing need a GUI application object, which this macro creates before the tests
// run.
QTEST_MAIN(SheetPaintTest)
#include "tst_sheet_paint.moc"
