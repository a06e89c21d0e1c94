// A shape painted band by band looks as it does painted whole: every row is
// drawn (bands meet without a gap or a seam), a band left out is one wholly
// outside the part asked for, and no pixel is more than a rounding step of
// the blend apart.
#include "controls/PaintBands.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

QImage canvas()
{
    QImage image(120, 230, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 236));
    return image;
}

// The largest difference of a colour channel between the two images, over the rows from `top` to `bottom`.
int largestDifference(const QImage &a, const QImage &b, int top, int bottom)
{
    int most = 0;
    for (int y = top; y <= bottom; ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return most;
}

} // namespace

class PaintBandsTest : public QObject {
    Q_OBJECT

private slots:
    void aBandedShapeMatchesTheWholeOne_data()
    {
        QTest::addColumn<QRectF>("shape");
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("lastRow");
        // A shape shorter than a band, one of many bands starting off the
        // pixel grid, and a part asked for that starts and ends inside bands.
        QTest::newRow("short") << QRectF(10.25, 20.25, 90.5, 15.5) << QRectF() << 0 << 229;
        QTest::newRow("tall") << QRectF(10.25, 3.6, 90.5, 221.5) << QRectF() << 0 << 229;
        QTest::newRow("part") << QRectF(10.25, 3.6, 90.5, 221.5) << QRectF(0, 57, 120, 80) << 57 << 136;
    }

    void aBandedShapeMatchesTheWholeOne()
    {
        QFETCH(QRectF, shape);
        QFETCH(QRectF, visible);
        QFETCH(int, firstRow);
        QFETCH(int, lastRow);
        const auto draw = [&shape](QPainter &p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(120, 120, 140), 0.5));
            p.setBrush(QColor(70, 110, 200, 190));
            p.drawRoundedRect(shape, 14, 14);
        };
        QImage whole = canvas();
        {
            QPainter p(&whole);
            draw(p);
        }
        QImage banded = canvas();
        {
            QPainter p(&banded);
            paintInBands(p, shape, [&] { draw(p); }, visible);
        }
        QVERIFY(whole != canvas());
        QVERIFY2(largestDifference(whole, banded, firstRow, lastRow) <= 3, "a band is missing or drawn apart");
    }

    void aTallFillCoversItsRectangle()
    {
        QImage image = canvas();
        {
            QPainter p(&image);
            fillTall(p, QRectF(5, 2, 50, 225), QColor(10, 20, 30));
        }
        for (int y = 2; y < 227; ++y)
            QCOMPARE(image.pixelColor(30, y), QColor(10, 20, 30));
        QCOMPARE(image.pixelColor(30, 228), QColor(240, 240, 236));
    }
};

QTEST_MAIN(PaintBandsTest)
#include "tst_paint_bands.moc"
