// The theme: the appearance setting, the palette's variants, the scheme the
// theme resolves and the repaint when it changes, the background's glow
// radii and the project dot.

#include "controls/Background.h"
#include "controls/ProjectDot.h"
#include "controls/Theme.h"

#include <QApplication>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counts its paints; a palette of its own keeps it out of the application palette's reach.
class PaintCounter : public QWidget {
public:
    PaintCounter()
    {
        QPalette own = palette();
        own.setColor(QPalette::Window, Qt::red);
        setPalette(own);
    }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

bool near(float a, float b)
{
    return qAbs(a - b) < 0.001f;
}

QImage dotImage(bool filled, qreal size, const QColor &color)
{
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintProjectDot(p, QRectF(0, 0, 12, 12), color, filled, size);
    return image;
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void appearanceValues()
    {
        QCOMPARE(appearanceFromRawValue(u"system"), Appearance::system);
        QCOMPARE(appearanceFromRawValue(u"dark"), Appearance::dark);
        QCOMPARE(appearanceFromRawValue(u"light"), Appearance::light);
        QCOMPARE(appearanceFromRawValue(u"Dark"), std::nullopt);
        QCOMPARE(appearanceFromRawValue(u""), std::nullopt);
        for (Appearance a : {Appearance::system, Appearance::dark, Appearance::light})
            QCOMPARE(appearanceFromRawValue(rawValue(a)), a);

        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        QCOMPARE(appearanceSetting(settings), Appearance::system);
        settings.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
        QCOMPARE(appearanceSetting(settings), Appearance::dark);
        settings.setValue(QStringLiteral("appearance"), QStringLiteral("sepia"));
        QCOMPARE(appearanceSetting(settings), Appearance::system);
    }

    void variants()
    {
        QCOMPARE(colorOf(palette::textPrimary, ColorScheme::Dark), QColor(243, 244, 246));
        QCOMPARE(colorOf(palette::textPrimary, ColorScheme::Light), QColor(20, 22, 27));
        // Washes: white over dark, a dark blue-grey over light, faint.
        QCOMPARE(colorOf(palette::wash7, ColorScheme::Dark).rgb(), QColor(255, 255, 255).rgb());
        QVERIFY(near(colorOf(palette::wash7, ColorScheme::Dark).alphaF(), 0.11f));
        QCOMPARE(colorOf(palette::wash7, ColorScheme::Light).rgb(), QColor(20, 24, 40).rgb());
        QVERIFY(near(colorOf(palette::wash7, ColorScheme::Light).alphaF(), 0.13f));
        // The grey is the domain's and the same in both schemes.
        QCOMPARE(colorOf(palette::grey), QColor(139, 144, 154));
        QVERIFY(near(withOpacity(colorOf(palette::blue, ColorScheme::Light), 0.6).alphaF(), 0.6f));
        QVERIFY(near(withOpacity(colorOf(palette::glowTeal, ColorScheme::Dark), 0.5).alphaF(), 0.19f));
    }

    void schemeFollowsAppearance()
    {
        Theme &theme = Theme::instance();
        QCOMPARE(Theme::schemeOf(Theme::widgetPalette(ColorScheme::Dark)), ColorScheme::Dark);
        QCOMPARE(Theme::schemeOf(Theme::widgetPalette(ColorScheme::Light)), ColorScheme::Light);
        // The offscreen platform's palette is light.
        QCOMPARE(theme.systemScheme(), ColorScheme::Light);

        PaintCounter window;
        window.resize(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy changed(&theme, &Theme::schemeChanged);

        theme.setAppearance(Appearance::dark);
        QCOMPARE(theme.scheme(), ColorScheme::Dark);
        QCOMPARE(currentScheme(), ColorScheme::Dark);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(8, 9, 12));
        QCOMPARE(QApplication::palette().color(QPalette::PlaceholderText), QColor(108, 113, 123));
        QCOMPARE(colorOf(palette::canvas), QColor(8, 9, 12));
        QCOMPARE(changed.size(), 1);
        // Even a widget with a palette of its own is drawn again.
        const int before = window.paints;
        QTRY_VERIFY(window.paints > before);

        theme.setAppearance(Appearance::dark);
        QCOMPARE(changed.size(), 1); // no change, no signal

        theme.setAppearance(Appearance::system);
        QCOMPARE(theme.scheme(), ColorScheme::Light);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(theme.systemScheme(), ColorScheme::Light); // our palette does not pass for the system's
        // The desktop's theme changed: the system's scheme is read again under our palette, which comes back.
        QEvent themeChange(QEvent::ThemeChange);
        QCoreApplication::sendEvent(&window, &themeChange);
        const int paintsBefore = window.paints;
        QTRY_VERIFY(window.paints > paintsBefore);
        QCOMPARE(theme.systemScheme(), ColorScheme::Light);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(236, 238, 243));
        QCOMPARE(changed.size(), 2);
        theme.setAppearance(Appearance::light);
        QCOMPARE(theme.scheme(), ColorScheme::Light);
        QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(236, 238, 243));
    }

    void glowRadii_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("blue");
        QTest::addColumn<qreal>("teal");
        QTest::addColumn<qreal>("amber");
        QTest::newRow("narrow window: as at 700") << 500.0 << 350.0 << 385.0 << 266.0;
        QTest::newRow("700") << 700.0 << 350.0 << 385.0 << 266.0;
        QTest::newRow("1400") << 1400.0 << 700.0 << 770.0 << 532.0;
    }

    void glowRadii()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, blue);
        QFETCH(qreal, teal);
        QFETCH(qreal, amber);
        const GlowRadii r = ::glowRadii(width);
        QVERIFY(qFuzzyCompare(r.blue, blue));
        QVERIFY(qFuzzyCompare(r.teal, teal));
        QVERIFY(qFuzzyCompare(r.amber, amber));
    }

    void backgroundGlowsFadeToTheirOwnColour()
    {
        // Far from every glow only the canvas shows; close to the blue one it tints it.
        QImage image(2000, 2000, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        paintQuorvaneBackground(p, image.rect(), ColorScheme::Dark);
        p.end();
        QCOMPARE(image.pixelColor(400, 1999), QColor(8, 9, 12));
        const QColor nearBlue = image.pixelColor(120, 0);
        QVERIFY(nearBlue.blue() > 60 && nearBlue.red() < nearBlue.blue());
    }

    void projectDot()
    {
        const QColor color(31, 111, 235);
        // Filled: a solid disc of the size, centred.
        const QImage filled = dotImage(true, 8, color);
        QCOMPARE(filled.pixelColor(6, 6), color);
        QCOMPARE(filled.pixelColor(3, 6), color);
        QCOMPARE(filled.pixelColor(1, 6).alpha(), 0); // outside the 8-pixel circle
        // Unfilled: a 1.5-pixel ring inside the circle's edge, clear within.
        const QImage ring = dotImage(false, 8, color);
        QCOMPARE(ring.pixelColor(6, 6).alpha(), 0);
        QCOMPARE(ring.pixelColor(4, 6).alpha(), 0);
        QVERIFY(ring.pixelColor(2, 6).alpha() > 200);
        QCOMPARE(ring.pixelColor(1, 6).alpha(), 0);

        ProjectDot dot(color, false, 10);
        QCOMPARE(dot.sizeHint(), QSize(10, 10));
    }
};

QTEST_MAIN(ThemeTest)
#include "tst_theme.moc"
