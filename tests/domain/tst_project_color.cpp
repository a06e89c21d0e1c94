#include "domain/ProjectColor.h"

#include <QTest>

#include <cmath>

class ProjectColorTest : public QObject {
    Q_OBJECT

    static bool near(const Rgba &a, const Rgba &b)
    {
        const auto close = [](double x, double y) { return std::abs(x - y) < 1e-9; };
        return close(a.red, b.red) && close(a.green, b.green) && close(a.blue, b.blue) && close(a.alpha, b.alpha);
    }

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
        QTest::newRow("hashes at both ends") << "##00ff00#" << false << 0.0 << 255.0 << 0.0;
        // Black is very dark: blended 0.38 toward the scheme's ink.
        QTest::newRow("black, dark") << "000000" << true << 0.38 * 243 << 0.38 * 244 << 0.38 * 246;
        QTest::newRow("black, light") << "000000" << false << 0.38 * 20 << 0.38 * 22 << 0.38 * 27;
        // Luminance 0.0722 × 40/255 ≈ 0.011: still very dark.
        QTest::newRow("dark blue, dark") << "000028" << true << 0.38 * 243 << 0.38 * 244 << 40 + 0.38 * (246 - 40);
        // 0.7152 × 5/255 ≈ 0.014: dark enough to keep as it is.
        QTest::newRow("just above the line") << "000500" << true << 0.0 << 5.0 << 0.0;
        QTest::newRow("short") << "fff" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("long") << "1234567" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("not hexadecimal") << "12345g" << true << 139.0 << 144.0 << 154.0;
        QTest::newRow("signed") << "+12345" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("hash inside") << "12#456" << false << 139.0 << 144.0 << 154.0;
        QTest::newRow("fullwidth digits") << "\uff11\uff12\uff13\uff14\uff15\uff16" << false << 139.0 << 144.0
                                          << 154.0;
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
        QCOMPARE(projectColor("nope", ColorScheme::Dark), palette::grey);
        QCOMPARE(projectColor("nope", ColorScheme::Light), palette::grey);
        QVERIFY(near(palette::grey, rgb(139, 144, 154)));
    }
};

QTEST_GUILESS_MAIN(ProjectColorTest)
#include "tst_project_color.moc"
