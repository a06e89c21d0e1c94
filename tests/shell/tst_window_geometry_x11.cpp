// The main window comes back with the size and place it was closed or quit
// with, fitted to the display when that place is no longer on it. The
// settings window opens centred on the main window, and Escape closes it.

#include "shell/MainWindow.h"
#include "shell/SettingsWindow.h"

#include "model/ModelFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>

class WindowGeometryTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowComesBackWhereItWas_data()
    {
        QTest::addColumn<QRect>("left");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("on the screen") << QRect(60, 50, 1100, 700) << QRect(60, 50, 1100, 700);
        // The display is 1280 by 800: a place saved on a wider one is fitted.
        QTest::newRow("off to the right") << QRect(2500, 50, 1100, 700) << QRect(180, 50, 1100, 700);
        QTest::newRow("larger than the screen") << QRect(40, 30, 1600, 975) << QRect(0, 0, 1280, 800);
    }

    void theWindowComesBackWhereItWas()
    {
        QFETCH(QRect, left);
        QFETCH(QRect, expected);
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 1280, 800));
        ModelHarness h;
        auto model = h.makeModel();
        const std::shared_ptr<QSettings> settings = h.environment().settings;
        {
            MainWindow window(model.get(), settings);
            QCOMPARE(window.size(), MainWindow::defaultSize);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(left);
            QTRY_COMPARE(window.geometry(), left);
            window.close();
        }
        MainWindow again(model.get(), settings);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QTRY_COMPARE(again.geometry(), expected);
    }

    void quittingWithTheWindowOpenKeepsItsPlace()
    {
        ModelHarness h;
        auto model = h.makeModel();
        const std::shared_ptr<QSettings> settings = h.environment().settings;
        const QRect left(30, 40, 1000, 640);
        {
            MainWindow window(model.get(), settings);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(left);
            QTRY_COMPARE(window.geometry(), left);
            QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection);
        }
        MainWindow again(model.get(), settings);
        QCOMPARE(again.geometry(), left);
    }

    void theSettingsWindowOpensOverTheMainWindow_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("centre");
        QTest::newRow("main window shown") << QRect(60, 50, 1100, 700) << QPoint(610, 400);
        // Hidden (opened from the tray): centred on the screen, 1280 by 800.
        QTest::newRow("main window hidden") << QRect() << QPoint(640, 400);
        // Near the screen's edge: as close to its centre as the screen allows.
        QTest::newRow("main window at the edge") << QRect(280, 220, 1000, 620) << QPoint(780, 520);
    }

    void theSettingsWindowOpensOverTheMainWindow()
    {
        QFETCH(QRect, main);
        QFETCH(QPoint, centre);
        ModelHarness h;
        auto model = h.makeModel();
        MainWindow window(model.get(), h.environment().settings);
        if (main.isValid()) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(main);
            QTRY_COMPARE(window.geometry(), main);
        }
        SettingsWindow settings(model.get(), {});
        settings.present(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_VERIFY(screen.contains(settings.frameGeometry()));
        const QPoint at = settings.frameGeometry().center();
        const QPoint wanted(std::clamp(centre.x(), screen.left() + settings.frameGeometry().width() / 2,
                                screen.right() - settings.frameGeometry().width() / 2),
            std::clamp(centre.y(), screen.top() + settings.frameGeometry().height() / 2,
                screen.bottom() - settings.frameGeometry().height() / 2));
        QVERIFY2((at - wanted).manhattanLength() <= 2, qPrintable(QStringLiteral("(%1, %2)").arg(at.x()).arg(at.y())));

        // Opened again while shown, it stays where the person put it.
        settings.move(settings.pos() + QPoint(-40, -30));
        const QPoint moved = settings.pos();
        QTRY_COMPARE(settings.pos(), moved);
        settings.present(&window);
        QCOMPARE(settings.pos(), moved);
    }

    void escapeClosesTheSettingsWindow()
    {
        ModelHarness h;
        auto model = h.makeModel();
        SettingsWindow settings(model.get(), {});
        settings.present();
        QVERIFY(QTest::qWaitForWindowActive(&settings));
        // With the keyboard in one of its controls, as after a choice.
        settings.appearancePicker()->setFocus();
        QTRY_VERIFY(settings.appearancePicker()->hasFocus());
        QTest::keyClick(settings.appearancePicker(), Qt::Key_Escape);
        QTRY_VERIFY(!settings.isVisible());
        // Opened again, it shows as it was.
        settings.present();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        QVERIFY(settings.isVisible());
    }
};

QTEST_MAIN(WindowGeometryTest)
#include "tst_window_geometry_x11.moc"
