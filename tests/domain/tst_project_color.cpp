/*
 * Checks how a hex text and a color scheme become a color: the text is read or replaced by a
 * fallback grey, and very dark colors are blended toward the scheme's ink. The rows give
 * components from 0 to 255, fractions included; rgb() brings them to the 0 to 1 of Rgba and near()
 * compares them with what projectColor() returns. A last test holds the fallback to the shared
 * palette constant.
 */
#include "domain/ProjectColor.h"

#include <QTest>

#include <cmath>

class ProjectColorTest : public QObject {
    Q_OBJECT

    static bool near(const Rgba &a, const Rgba &b)
    {
        // The two sides are reached by different floating-point steps, so they may differ in the
        // last bits; 1e-9 forgives that and still sees a blended component that was rounded to
        // whole 255ths.
        const auto close = [](double x, double y) { return std::abs(x - y) < 1e-9; };
        return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue) && close(a.alpha, b.alpha);
    }

    // Alpha is fixed at 1, so a row also fails if the color is not opaque.
    static Rgba rgb(double r, double g, double b) { return {r / 255, g / 255, b / 255, 1}; }

private slots:
    void colors_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("red"); // 0...255
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");

        QTest::newRow("plain") << "1f6feb" << false << 31.0 << 111.0 << 235.0;
        QTest::newRow("hash and upper case") << "#FF8000" << true << 255.0 << 128.0 << 0.0;
        // Two hashes in front and one behind are dropped; one in the middle, as in "12#456" below,
        // makes the text unreadable.
        QTest::newRow("hashes at both ends") << "##00ff00#" << false << 0.0 << 255.0 << 0.0;
        // Black is very dark: blended 0.38 toward the scheme's ink.
        QTest::newRow("black, dark") << "000000" << true << 0.38 * 243 << 0.38 * 244 << 0.38 * 246;
        QTest::newRow("black, light") << "000000" << false << 0.38 * 20 << 0.38 * 22 << 0.38 * 27;
        // Luminance is taken on linear light: a grey of 28 (0.0116) is lightened,
        // one of 29 (0.0123) is not; so for a dark blue of 51 and a navy of 128.
        QTest::newRow("grey 28, dark") << "1C1C1C" << true << 28 + 0.38 * (243 - 28) << 28 + 0.38 * (244 - 28)
                                       << 28 + 0.38 * (246 - 28);
        // The light scheme's ink is darker than this grey, so here the blend lowers it: red is 28
        // - 0.38 * 8 = 24.96.
        QTest::newRow("grey 28, light") << "1c1c1c" << false << 28 + 0.38 * (20 - 28) << 28 + 0.38 * (22 - 28)
                                        << 28 + 0.38 * (27 - 28);
        QTest::newRow("grey 29, dark") << "1D1D1D" << true << 29.0 << 29.0 << 29.0;
        QTest::newRow("grey 29, light") << "1d1d1d" << false << 29.0 << 29.0 << 29.0;
        QTest::newRow("blue 51, dark") << "000033" << true << 0.38 * 243 << 0.38 * 244 << 51 + 0.38 * (246 - 51);
        QTest::newRow("navy 128") << "000080" << true << 0.0 << 0.0 << 128.0;
        // On raw components green 5 would be 0.014; on linear light it is 0.001.
        QTest::newRow("dim green") << "000500" << false << 0.38 * 20 << 5 + 0.38 * (22 - 5) << 0.38 * 27;
        // A leading "+" takes one of the six places, as a sign does for the integer parser.
        QTest::newRow("plus sign") << "+12345" << false << 1.0 << 35.0 << 69.0;
        QTest::newRow("plus sign after a hash") << "#+ABCDE" << true << 10.0 << 188.0 << 222.0;
        // Seven characters with the sign, so this is too long and gives the fallback grey of 139,
        // 144, 154, as do the rows after it.
        QTest::newRow("plus sign and six digits") << "+123456" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("plus sign inside") << "12+456" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("minus sign") << "-12345" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("two plus signs") << "++1234" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("short") << "fff" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("long") << "1234567" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("not hexadecimal") << "12345g" << true << 139.0 << 144.0 << 154.0;
        QTest::newRow("hash inside") << "12#456" << false << 139.0 << 144.0 << 154.0;
        // Six characters that are digits to Unicode, yet they are not read as hexadecimal ones.
        QTest::newRow("fullwidth digits") << "\uff11\uff12\uff13\uff14\uff15\uff16" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("empty") << "" << false << 139.0 << 144.0 << 154.0;
    }

    void colors()
    {
        QFETCH(QString, hex);
        QFETCH(bool, dark);
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        const Rgba color = projectColor(hex, dark ? ColorScheme::Dark : ColorScheme::Light);
        QVERIFY2(near(color, rgb(red, green, blue)),
            qPrintable(QStringLiteral("%1 %2 %3 %4")
                           .arg(color.red * 255)
                           .arg(color.green * 255)
                           .arg(color.blue * 255)
                           .arg(color.alpha)));
    }

    void greyIsShared()
    {
        // Compared exactly and not with near(): unreadable text must give the shared constant
        // itself, in both schemes and without a blend toward the ink.
        QCOMPARE(projectColor("nope", ColorScheme::Dark), palette::grey);
        QCOMPARE(projectColor("nope", ColorScheme::Light), palette::grey);
        QVERIFY(near(palette::grey, rgb(139, 144, 154)));
    }
};

QTEST_GUILESS_MAIN(ProjectColorTest)
#include "tst_project_color.moc"
