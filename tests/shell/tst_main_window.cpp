// The main window's widgets over a signed-in model: the screen it shows as
// the session comes and goes, the section kept under "section", the toolbar's
// moves and texts, the timeline button and the width fitting, the Edit
// menu's undo texts, the Timer menu, and connect links while signed in;
// shown, the window painted whole once;
// every scroll area's bar the thin one, and the week sheet inside its view
// at the smallest and the default size.

#include "shell/MainWindow.h"
#include "shell/ShellSettings.h"
#include "shell/SignInScreen.h"
#include "shell/SignedInWindow.h"
#include "shell/TimelineInspector.h"

#include "controls/ClockFollower.h"
#include "controls/ElapsedFieldRules.h"
#include "controls/PlainText.h"
#include "controls/ThinScrollBar.h"
#include "model/EditFixture.h"
#include "support/HeldKey.h"
#include "timer/TimerDock.h"
#include "timesheet/SheetGrid.h"
#include "timesheet/SheetLook.h"
#include "timesheet/WeekView.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolBar>

namespace {

QAction *actionNamed(QWidget *in, const QString &text)
{
    for (QAction *action : in->findChildren<QAction *>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QStringList texts(QMenu *menu)
{
    QStringList out;
    for (QAction *action : menu->actions())
        out << (action->isSeparator() ? QStringLiteral("|") : action->text() + (action->isEnabled() ? "" : " (off)"));
    return out;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void screensFollowTheSession()
    {
        EditSession s;
        QVERIFY(s.start());
        auto settings = s.model->environment().settings;
        MainWindow window(s.model.get(), settings);
        QCOMPARE(window.objectName(), QStringLiteral("main"));
        QVERIFY(window.signedInWindow() && !window.signInScreen());

        // The server ends the session: the sign-in screen says so at once.
        s.model->endSessionByServer();
        QVERIFY(window.signInScreen() && !window.signedInWindow());
        QCOMPARE(window.signInScreen()->subtitleLine()->text(),
            QStringLiteral("Your session ended. Sign in again to keep syncing."));

        // A connect link while the session is not live fills the address.
        window.openLink(QStringLiteral("kestrelmoor://connect?server=https%3A%2F%2Fother.example.com"));
        QCOMPARE(window.signInScreen()->serverField()->text(), QStringLiteral("https://other.example.com"));
        QVERIFY(!s.model->pendingServer());
    }

    void closedTheWindowLetsTheClockRest()
    {
        // Closed to the tray nothing shows seconds; shown again, the window
        // shows the running time of that moment before it paints.
        EditSession s;
        QVERIFY(s.start());
        s.model->startTimer(draftFor(QStringLiteral("Write")));
        QTRY_VERIFY(s.model->running());
        MainWindow window(s.model.get(), s.model->environment().settings);
        s.model->setTickOnDemand(true);
        holdClockWhileShown(*s.model, &window);
        QVERIFY(!s.model->ticking());
        window.show();
        QVERIFY(s.model->ticking());
        auto *dock = window.findChild<TimerDock *>();
        QVERIFY(dock);
        const TimeEntry running = *s.model->running();
        QTRY_COMPARE(dock->elapsedField()->shownText(), elapsedText(running, s.model->now()));

        window.close();
        QVERIFY(!s.model->ticking());
        QSignalSpy changed(s.model.get(), &AppModel::nowChanged);
        s.h.clock->fixedNow = *s.h.clock->fixedNow + 3725;
        const qint64 later = qint64(*s.h.clock->fixedNow);
        window.show();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(dock->elapsedField()->shownText(), elapsedText(running, later));
        QCOMPARE(dock->elapsedField()->shownText(), QStringLiteral("1:02:05"));

        window.showMinimized();
        QTRY_VERIFY(!s.model->ticking());
    }

    void shownItIsPaintedWholeOnce()
    {
        // Qt queues a repaint of every widget it shows; left in the queue, it
        // came after the first frame whenever the display exposed the window
        // first (a window shown on the keyring's answer), and painted it all
        // again.
        EditSession s;
        QVERIFY(s.start());
        MainWindow window(s.model.get(), s.model->environment().settings);
        struct Paints : QObject {
            int whole = 0; // of the signed-in window
            int queued = 0; // repaints queued by showing, taken
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::UpdateLater)
                    ++queued;
                if (event->type() == QEvent::Paint && qobject_cast<SignedInWindow *>(watched)
                    && static_cast<QPaintEvent *>(event)->rect() == static_cast<QWidget *>(watched)->rect())
                    ++whole;
                return false;
            }
        } paints;
        qApp->installEventFilter(&paints);
        window.show();
        QVERIFY(paints.queued > 0);
        QCOMPARE(paints.whole, 0);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(paints.whole, 1);
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
        QCOMPARE(paints.whole, 1);
        qApp->removeEventFilter(&paints);
    }

    void aLiveSessionIgnoresConnectLinks()
    {
        EditSession s;
        QVERIFY(s.start());
        MainWindow window(s.model.get(), s.model->environment().settings);
        window.openLink(QStringLiteral("kestrelmoor://connect?server=https%3A%2F%2Fother.example.com"));
        QVERIFY(window.isVisible());
        QVERIFY(!s.model->pendingServer());
        QVERIFY(window.signedInWindow());
    }

    void sectionsToolbarAndTitle()
    {
        EditSession s;
        QVERIFY(s.start());
        auto settings = s.model->environment().settings;
        settings->setValue(ShellSettings::section, QStringLiteral("week"));
        auto window = std::make_unique<MainWindow>(s.model.get(), settings);
        SignedInWindow *content = window->signedInWindow();
        QCOMPARE(content->section(), MainSection::Week);
        // Tuesday 5 March 2024; weeks start on Monday.
        QCOMPARE(window->windowTitle(), QStringLiteral("Mar 4 – 10"));
        QAction *previous = actionNamed(content->toolBar(), QStringLiteral("Previous"));
        QAction *today = actionNamed(content->toolBar(), QStringLiteral("Today"));
        QCOMPARE(previous->toolTip(), QStringLiteral("Previous week (Ctrl+[)"));
        QVERIFY(today->isEnabled());
        previous->trigger();
        QCOMPARE(window->windowTitle(), QStringLiteral("Feb 26 – Mar 3"));
        QCOMPARE(content->navigation().pinnedDay, std::optional<QString>(QStringLiteral("2024-02-27")));

        // The sidebar: picking Day shows it, and stores it.
        auto *sections = content->findChild<QListWidget *>(QStringLiteral("sections"));
        sections->setCurrentRow(0);
        QCOMPARE(content->section(), MainSection::Day);
        QCOMPARE(settings->value(ShellSettings::section).toString(), QStringLiteral("day"));
        QCOMPARE(previous->toolTip(), QStringLiteral("Previous day (Ctrl+[)"));
        // The selection never ends up empty.
        sections->clearSelection();
        sections->setCurrentRow(-1);
        QCOMPARE(sections->currentRow(), 0);

        today->trigger();
        QVERIFY(!today->isEnabled());
        actionNamed(content->toolBar(), QStringLiteral("Next"))->trigger();
        QVERIFY(today->isEnabled());
        previous->trigger();
        QVERIFY(!content->navigation().pinnedDay);
        QVERIFY(!today->isEnabled());

        // A window made again starts in the stored section.
        window = std::make_unique<MainWindow>(s.model.get(), settings);
        QCOMPARE(window->signedInWindow()->section(), MainSection::Day);
    }

    void theTimelineButtonAndTheWidth()
    {
        EditSession s;
        QVERIFY(s.start());
        auto settings = s.model->environment().settings;
        MainWindow window(s.model.get(), settings);
        window.resize(MainWindow::defaultSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SignedInWindow *content = window.signedInWindow();
        TimelineInspector *inspector = content->inspector();
        QAction *timeline = actionNamed(content->toolBar(), QStringLiteral("Hide Timeline"));
        QVERIFY(timeline && inspector->isVisible());

        timeline->trigger();
        QVERIFY(!inspector->isVisible());
        QCOMPARE(timeline->text(), QStringLiteral("Show Timeline"));
        QCOMPARE(settings->value(ShellSettings::timelineHidden).toBool(), true);
        // The detail takes the room; showing it again then fits.
        QTRY_VERIFY(content->fitter().state().contentWidth >= TimelineFitting::showFrom);
        timeline->trigger();
        QVERIFY(inspector->isVisible());

        content->setSection(MainSection::Calendar);
        QVERIFY(!inspector->isVisible());
        QVERIFY(!timeline->isEnabled());
        QCOMPARE(timeline->toolTip(), QStringLiteral("The calendar shows the week's timeline"));
        content->setSection(MainSection::Week);
        QVERIFY(inspector->isVisible());

        // Narrow: the window hides the timeline once the width has settled,
        // and brings it back when wide again.
        window.resize(MainWindow::minimumSize);
        QTRY_VERIFY(!inspector->isVisible());
        QVERIFY(!timeline->isEnabled());
        QCOMPARE(timeline->toolTip(), QStringLiteral("The day timeline comes back when the window is wider"));
        QCOMPARE(settings->value(ShellSettings::timelineHidden).toBool(), false);
        window.resize(1600, 900);
        QTRY_VERIFY(inspector->isVisible());
    }

    // No stock bar with arrows anywhere: every bar a view may show is the thin one.
    void everyScrollBarIsTheThinOne()
    {
        EditSession s;
        QVERIFY(s.start());
        MainWindow window(s.model.get(), s.model->environment().settings);
        window.resize(MainWindow::defaultSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        SignedInWindow *content = window.signedInWindow();
        for (const MainSection section : {MainSection::Day, MainSection::Week, MainSection::Calendar}) {
            content->setSection(section);
            QCoreApplication::processEvents();
            int areas = 0;
            for (QAbstractScrollArea *area : window.findChildren<QAbstractScrollArea *>()) {
                if (!area->isVisibleTo(&window))
                    continue;
                ++areas;
                const QString name = QStringLiteral("%1 %2 in section %3")
                                         .arg(QString::fromLatin1(area->metaObject()->className()), area->objectName(),
                                             QString::number(int(section)));
                if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                    QVERIFY2(isThin(area->verticalScrollBar()), qPrintable(name + QStringLiteral(" (vertical)")));
                if (area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                    QVERIFY2(isThin(area->horizontalScrollBar()), qPrintable(name + QStringLiteral(" (horizontal)")));
            }
            // The section's own view and the sidebar's lists at least.
            QVERIFY(areas >= 3);
        }
    }

    // The week's total column stays inside the view, with no sideways bar,
    // at the smallest window and at the default one (beside the timeline).
    void theWeekSheetFitsItsView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("smallest") << MainWindow::minimumSize;
        QTest::newRow("default") << MainWindow::defaultSize;
    }

    void theWeekSheetFitsItsView()
    {
        QFETCH(QSize, size);
        EditSession s;
        QVERIFY(s.start());
        auto settings = s.model->environment().settings;
        settings->setValue(ShellSettings::section, QStringLiteral("week"));
        MainWindow window(s.model.get(), settings);
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *week = window.signedInWindow()->findChild<WeekView *>();
        QVERIFY(week && week->isVisible());
        // Once the width has settled: the timeline leaves the smallest window.
        if (size == MainWindow::minimumSize)
            QTRY_VERIFY(!window.signedInWindow()->inspector()->isVisible());
        QScrollArea *scroll = week->scrollArea();
        SheetGrid *grid = week->grid();
        QTRY_VERIFY(grid->width() <= scroll->viewport()->width());
        const SheetColumns columns = SheetColumns::of(grid->width(), true);
        const int totalRight = grid->mapTo(scroll->viewport(), QPoint(columns.totalX + columns.totalWidth, 0)).x();
        QVERIFY2(totalRight <= scroll->viewport()->width(),
            qPrintable(QStringLiteral("%1 > %2").arg(totalRight).arg(scroll->viewport()->width())));
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(columns.labelWidth >= SheetColumns::labelLeast);
    }

    void heldShortcutsUndoAndToggleOnceButMoveOn()
    {
        EditSession s;
        QVERIFY(s.start());
        MainWindow window(s.model.get(), s.model->environment().settings);
        window.resize(MainWindow::defaultSize);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Keys for the window, not for a field that has undo of its own.
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        SignedInWindow *content = window.signedInWindow();
        content->setSection(MainSection::Day);
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();

        // Three steps to undo; Ctrl+Z held undoes one.
        UndoManager *undo = window.undoManager();
        const auto target = std::make_shared<int>(0);
        int undone = 0;
        for (int i = 0; i < 3; ++i) {
            undo->registerUndo(target, [&undone] { ++undone; });
            undo->setActionName(QStringLiteral("Move Entry"));
        }
        heldKey::press(&window, Qt::Key_Z, Qt::ControlModifier);
        heldKey::repeatAndRelease(&window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(undone, 1);

        // Ctrl+Alt+I held hides the timeline once (three repeats would show it again).
        QVERIFY(content->inspector()->isVisible());
        heldKey::press(&window, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        heldKey::repeatAndRelease(&window, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier, 3);
        QVERIFY(!content->inspector()->isVisible());

        // Moving through days repeats: one day a press and a repeat.
        const QString shown = content->navigation().shownDay(s.model->days(), s.model->now());
        heldKey::press(&window, Qt::Key_BracketLeft, Qt::ControlModifier);
        heldKey::repeatAndRelease(&window, Qt::Key_BracketLeft, Qt::ControlModifier, 2);
        QCOMPARE(
            content->navigation().shownDay(s.model->days(), s.model->now()), s.model->days().addingDays(shown, -3));
    }

    void editAndTimerMenus()
    {
        EditSession s;
        QVERIFY(s.start());
        MainWindow window(s.model.get(), s.model->environment().settings);
        QMenu *edit = nullptr;
        for (QAction *menu : window.menuBar()->actions()) {
            if (menu->text() == QStringLiteral("Edit"))
                edit = menu->menu();
        }
        QVERIFY(edit);
        QCOMPARE(texts(edit), (QStringList {"Undo (off)", "Redo (off)"}));
        UndoManager *undo = window.undoManager();
        const auto target = std::make_shared<int>(0);
        undo->registerUndo(target, [] {});
        undo->setActionName(QStringLiteral("Move Entry"));
        QCOMPARE(texts(edit), (QStringList {"Undo Move Entry", "Redo (off)"}));
        QVERIFY(!window.checkForUpdatesAction()->isEnabled());
        QVERIFY(!window.settingsAction()->isEnabled());

        QCOMPARE(texts(window.timerMenu()), (QStringList {"Start Timer", "|", "Open Timer Panel"}));
        EntryDraft draft;
        draft.description = QStringLiteral("Plan the week");
        s.model->setDraft(draft);
        window.timerMenu()->actions().first()->trigger();
        QTRY_VERIFY(s.model->running());
        QCOMPARE(s.model->running()->description, QStringLiteral("Plan the week"));
        QTRY_COMPARE(texts(window.timerMenu()), (QStringList {"Stop Timer", "Start Again", "|", "Open Timer Panel"}));

        // A new session drops every undo step of the old one.
        s.model->teardown();
        QVERIFY(!undo->canUndo());
        QVERIFY(window.signInScreen());
        QCOMPARE(texts(window.timerMenu()), (QStringList {"Start Timer (off)", "|", "Open Timer Panel"}));
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
