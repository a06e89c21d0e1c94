// The tray item's tooltip while a timer runs and no window shows seconds (the
// model's clock resting): without an XEmbed tray (a StatusNotifierItem host
// is told of every change) it still follows each second; in an XEmbed tray
// (trayer) nothing follows the clock, and the tooltip a person brings up by
// resting the pointer on the item shows the running time of that moment.

#include "shell/StatusItemController.h"
#include "shell/SystemServices.h"

#include "model/EditFixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <optional>

namespace {

QWidget *trayWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QSystemTrayIconSys"))
            return top;
    }
    return nullptr;
}

// A session whose timer runs while nothing holds the model's clock, with the
// desktop services (the tray item among them) around it.
struct RestingTimer {
    EditSession s;
    std::optional<TimeEntry> running;
    std::unique_ptr<SystemServices> services;

    bool start()
    {
        if (!s.start())
            return false;
        s.model->startTimer(draftFor(QStringLiteral("Write")));
        if (!QTest::qWaitFor([&] { return s.model->running().has_value(); }))
            return false;
        running = s.model->running();
        s.model->setTickOnDemand(true);
        SystemServices::Options options;
        options.watchSleep = false;
        options.idleQuestion = [](const IdleAlert &, std::function<void(IdleAnswer)>) {};
        services = std::make_unique<SystemServices>(s.model.get(), std::move(options));
        return true;
    }
};

} // namespace

class TrayX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void withoutAnXEmbedTrayTheTooltipFollowsTheRestingClock()
    {
        RestingTimer t;
        QVERIFY(t.start());
        EditSession &s = t.s;
        StatusItemController *item = t.services->statusItem();
        QVERIFY(!trayWindow());
        QVERIFY(!item->titleOnRequest());
        QVERIFY(!s.model->ticking());

        s.h.clock->fixedNow = *s.h.clock->fixedNow + 3725;
        QTRY_COMPARE(item->trayIcon()->toolTip(), QStringLiteral("Kestrelmoor 1:02:05"));
        s.h.clock->fixedNow = *s.h.clock->fixedNow + 1;
        QTRY_COMPARE(item->trayIcon()->toolTip(), QStringLiteral("Kestrelmoor 1:02:06"));
        QVERIFY(!s.model->ticking());
    }

    void theTooltipIsMadeWhenItShows()
    {
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty())
            QSKIP("no trayer");
        QProcess tray;
        tray.start(trayer, {QStringLiteral("--edge"), QStringLiteral("bottom")});
        QVERIFY(tray.waitForStarted());
        QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());

        RestingTimer t;
        QVERIFY(t.start());
        EditSession &s = t.s;
        StatusItemController *item = t.services->statusItem();
        QTRY_VERIFY(trayWindow());
        QTRY_VERIFY(item->titleOnRequest());
        QVERIFY(!s.model->ticking());

        s.h.clock->fixedNow = *s.h.clock->fixedNow + 3725;
        QWidget *window = trayWindow();
        QHelpEvent rest(QEvent::ToolTip, QPoint(4, 4), window->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(window, &rest);
        const QString expected
            = QStringLiteral("Kestrelmoor") + StatusItem::title(*t.running, qint64(*s.h.clock->fixedNow));
        QCOMPARE(expected, QStringLiteral("Kestrelmoor 1:02:05"));
        QCOMPARE(item->trayIcon()->toolTip(), expected);
        QTRY_COMPARE(QToolTip::text(), expected);
        QVERIFY(!s.model->ticking());

        // Stopped, the tooltip says so without being asked.
        s.model->stopTimer();
        QTRY_VERIFY(!s.model->running());
        QVERIFY(item->trayIcon()->toolTip().startsWith(QStringLiteral("Kestrelmoor \u2013 ")));
        tray.kill();
        tray.waitForFinished();
    }
};

QTEST_MAIN(TrayX11Test)
#include "tst_tray_x11.moc"
