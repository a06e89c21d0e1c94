// The X screen-saver extension's idle time on a real X server: it grows while
// nothing happens and starts again when the pointer moves.

#include "shell/IdleSource.h"

#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

class IdleX11Test : public QObject {
    Q_OBJECT

private slots:
    void movingThePointerResetsTheIdleTime()
    {
        QVERIFY(XssIdleSource::isAvailable());
        XssIdleSource source;
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);

        // Other programs on this display may move the pointer too: wait for a
        // quiet moment rather than a fixed time.
        double before = 0;
        QTRY_VERIFY_WITH_TIMEOUT((before = source.idleSeconds().value_or(0)) >= 0.5, 30000);

        XTestFakeRelativeMotionEvent(display, 5, 5, CurrentTime);
        XSync(display, False);
        const std::optional<double> after = source.idleSeconds();
        XCloseDisplay(display);
        QVERIFY(after);
        QVERIFY2(*after < before, qPrintable(QStringLiteral("%1 then %2").arg(before).arg(*after)));
        QVERIFY(*after < 0.5);
    }
};

QTEST_MAIN(IdleX11Test)
#include "tst_idle_x11.moc"
