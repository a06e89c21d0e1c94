// The standard widgets follow the theme in the dark scheme too: a check box
// stands out from its window, a palette a platform theme gives a class of
// widgets (a message box's text) does not keep the desktop's colours, and
// the date picker starts its weeks on the given day, without week numbers
// or red weekends.
#include "controls/DatePicker.h"
#include "controls/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextCharFormat>

#include <memory>

namespace {

// The largest difference in lightness between a pixel of `image` and `background`.
int contrast(const QImage &image, const QColor &background)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, std::abs(QColor(image.pixel(x, y)).lightness() - background.lightness()));
    }
    return most;
}

} // namespace

class StandardLookTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Theme::instance().setAppearance(Appearance::light); }

    void checkBoxesStandOutInBothSchemes_data()
    {
        QTest::addColumn<int>("appearance");
        QTest::addColumn<bool>("checked");
        QTest::newRow("dark, off") << int(Appearance::dark) << false;
        QTest::newRow("dark, on") << int(Appearance::dark) << true;
        QTest::newRow("light, off") << int(Appearance::light) << false;
    }

    void checkBoxesStandOutInBothSchemes()
    {
        QFETCH(int, appearance);
        QFETCH(bool, checked);
        Theme::instance().setAppearance(Appearance(appearance));
        QCheckBox box;
        box.setChecked(checked);
        box.resize(box.sizeHint());
        // The indicator alone, on the window's colour.
        QStyleOptionButton option;
        option.initFrom(&box);
        option.state |= checked ? QStyle::State_On : QStyle::State_Off;
        option.rect = QRect(0, 0, 16, 16);
        QImage image(16, 16, QImage::Format_ARGB32);
        const QColor window = QApplication::palette().color(QPalette::Window);
        image.fill(window);
        QPainter p(&image);
        box.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, &box);
        p.end();
        QVERIFY2(contrast(image, window) >= 60, qPrintable(QString::number(contrast(image, window))));
    }

    // The outlines of buttons and fields are drawn from a copy of the style
    // option with another palette: the copy must be of the option's own type
    // (a button's text and icon, a field's frame width), and show on the
    // dark window.
    void buttonsAndFieldsShowTheirEdgesInTheDarkScheme_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("button") << QStringLiteral("button");
        QTest::newRow("field") << QStringLiteral("field");
    }

    void buttonsAndFieldsShowTheirEdgesInTheDarkScheme()
    {
        QFETCH(QString, kind);
        Theme::instance().setAppearance(Appearance::dark);
        std::unique_ptr<QWidget> widget;
        if (kind == QStringLiteral("button"))
            widget = std::make_unique<QPushButton>(QStringLiteral("Sign In with Your Browser"));
        else
            widget = std::make_unique<QLineEdit>(QStringLiteral("https://time.example.com"));
        widget->resize(240, 30);
        const QImage image = widget->grab().toImage();
        const QColor window = QApplication::palette().color(QPalette::Window);
        // The left edge, half way down: the outline, whatever is inside.
        QImage edge = image.copy(0, image.height() / 4, 3, image.height() / 2);
        QVERIFY2(contrast(edge, window) >= 20, qPrintable(QString::number(contrast(edge, window))));
    }

    void aPlatformsClassPaletteGivesWayToTheTheme()
    {
        // A desktop's theme whose message-box text is for a light window.
        QPalette desktop;
        desktop.setColor(QPalette::WindowText, Qt::black);
        desktop.setColor(QPalette::Window, Qt::white);
        QApplication::setPalette(desktop, "QMessageBoxLabel");
        Theme::instance().setAppearance(Appearance::dark);

        QMessageBox box;
        box.setText(QStringLiteral("1 change hasn't synced yet"));
        auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(label->palette().color(QPalette::WindowText), colorOf(palette::textPrimary, ColorScheme::Dark));
        QCOMPARE(box.palette().color(QPalette::Window), colorOf(palette::canvas, ColorScheme::Dark));
    }

    void theDatePickersWeek_data()
    {
        QTest::addColumn<int>("weekStart");
        QTest::addColumn<int>("firstDay");
        QTest::newRow("Sunday") << 0 << int(Qt::Sunday);
        QTest::newRow("Monday") << 1 << int(Qt::Monday);
        QTest::newRow("Saturday") << 6 << int(Qt::Saturday);
        QTest::newRow("out of range") << 9 << int(Qt::Monday);
    }

    void theDatePickersWeek()
    {
        QFETCH(int, weekStart);
        QFETCH(int, firstDay);
        DatePicker picker;
        picker.setWeekStart(weekStart);
        QCOMPARE(int(picker.firstDayOfWeek()), firstDay);
        QCOMPARE(picker.verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
        // Weekends look like every other day.
        QCOMPARE(
            picker.weekdayTextFormat(Qt::Sunday).foreground(), picker.weekdayTextFormat(Qt::Wednesday).foreground());
        QCOMPARE(picker.weekdayTextFormat(Qt::Sunday).foreground().color(), colorOf(palette::textPrimary));
    }
};

QTEST_MAIN(StandardLookTest)
#include "tst_standard_look.moc"
