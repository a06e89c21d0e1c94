// The main window comes back with the size and place it was closed or quit
// with, fitted to the display when that place is no longer on it.

#include "shell/MainWindow.h"

#include "model/ModelFixture.h"

#include <QApplication>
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
};

QTEST_MAIN(WindowGeometryTest)
#include "tst_window_geometry_x11.moc"
