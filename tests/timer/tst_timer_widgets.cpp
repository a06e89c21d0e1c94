// The timer controls in a window: the start/stop shortcut in each state,
// Return on the quick-entry line, the dock's items and popover following the
// timer, and typing in the composer surviving the clock.
#include "TimerWindows.h"
#include "support/HeldKey.h"
#include "timer/DraftCommit.h"
#include "timer/QuickEntryField.h"
#include "timer/StartStopButton.h"
#include "timer/TimerComposer.h"
#include "timer/TimerDock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QShortcut>

using namespace timerTest;

class TimerWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void theShortcutStartsAndStopsInEachState()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerDock dock(s.model.get(), &s.undo);
        dock.resize(960, TimerDock::dockHeight);
        QVERIFY(showActive(dock));
        StartStopButton *button = dock.startStopButton();
        QLineEdit *line = dock.quickEntry()->lineEdit();
        QCOMPARE(button->shortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_Return));
        QCOMPARE(button->toolTip(), QStringLiteral("Start timer (Ctrl+Return)"));

        // Idle: the stop key does nothing, the start key starts from the
        // line, which is the draft's description.
        line->setFocus();
        QTest::keyClicks(line, QStringLiteral("Write report"));
        QCOMPARE(s.model->draft().description, QStringLiteral("Write report"));
        QTest::keyClick(line, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!DraftCommit::of(s.model.get())->busy());
        QTest::keyClick(line, Qt::Key_Return, Qt::ControlModifier);
        QTRY_VERIFY(s.model->running());
        QCOMPARE(s.model->running()->description, QStringLiteral("Write report"));
        QTRY_COMPARE(line->text(), QString());
        QCOMPARE(s.liveStored().size(), size_t(1));
        const QString id = s.model->running()->id;

        // Running: only the stop key is live.
        QCOMPARE(button->shortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(button->toolTip(), QStringLiteral("Stop timer (Ctrl+S)"));
        QTest::keyClick(line, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClick(&dock, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!DraftCommit::of(s.model.get())->busy());
        QCOMPARE(s.model->running()->id, id);
        QTest::keyClick(&dock, Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!s.model->running());
        QVERIFY(s.stored(id)->endAt);
        QCOMPARE(s.liveStored().size(), size_t(1));
        QCOMPARE(button->shortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_Return));

        // A hidden dock has no live shortcut.
        dock.hide();
        QWidget other;
        QVERIFY(showActive(other));
        QTest::keyClick(&other, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY(!DraftCommit::of(s.model.get())->busy());
        QVERIFY(!s.model->running());
    }

    void aHeldReturnLogsOnceAndStartsNothing()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerDock dock(s.model.get(), &s.undo);
        dock.resize(960, TimerDock::dockHeight);
        QVERIFY(showActive(dock));
        QLineEdit *line = dock.quickEntry()->lineEdit();
        line->setFocus();

        // Ctrl+Return, then Return alone, held on a line that logs time: the
        // time is logged once, and the repeats on the emptied line start no timer.
        size_t entries = 0;
        for (const Qt::KeyboardModifiers modifiers :
            {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers()}) {
            QTest::keyClicks(line, QStringLiteral("Call with Globex 1h"));
            heldKey::press(line, Qt::Key_Return, modifiers);
            ++entries;
            QTRY_COMPARE(s.liveStored().size(), entries);
            QTRY_COMPARE(line->text(), QString());
            QTRY_VERIFY(!DraftCommit::of(s.model.get())->busy());
            heldKey::repeatAndRelease(line, Qt::Key_Return, modifiers);
            QVERIFY(!DraftCommit::of(s.model.get())->busy());
            QVERIFY(s.settle());
            QVERIFY(!s.model->running());
            QCOMPARE(s.liveStored().size(), entries);
        }
    }

    void aSecondReturnWhileACommitWaitsLogsNothingTwice()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerDock dock(s.model.get(), &s.undo);
        dock.resize(960, TimerDock::dockHeight);
        QVERIFY(showActive(dock));
        QLineEdit *line = dock.quickEntry()->lineEdit();
        line->setFocus();
        QTest::keyClicks(line, QStringLiteral("Ship it #launch 1h"));
        s.h.server.stallNext(Route::CreateTag);
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(s.h.server.waitForStalled(1));
        QTest::keyClick(line, Qt::Key_Return);
        QTest::keyClick(line, Qt::Key_Return, Qt::ControlModifier);
        QTest::mouseClick(dock.startStopButton(), Qt::LeftButton, {}, dock.startStopButton()->rect().center());
        // Typed during the wait: it stays after the commit.
        QTest::keyClicks(line, QStringLiteral(" soon"));

        s.h.server.releaseStalled();
        QTRY_VERIFY(!DraftCommit::of(s.model.get())->busy());
        QTRY_COMPARE(s.liveStored().size(), size_t(1));
        QCOMPARE(s.liveStored().front().startAt, noon - 3600);
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
        QVERIFY(!s.model->running());
        QCOMPARE(line->text(), QStringLiteral("Ship it #launch 1h soon"));
    }

    // A pasted line past QLineEdit's default maximum of 32,767 is read
    // whole: its closing duration logs the time, no timer starts.
    void aLongPastedLineLogsItsDuration()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerDock dock(s.model.get(), &s.undo);
        dock.resize(960, TimerDock::dockHeight);
        QVERIFY(showActive(dock));
        QLineEdit *line = dock.quickEntry()->lineEdit();
        line->setFocus();
        const QString notes = QStringLiteral("Notes ").repeated(6667) + QStringLiteral("tail");
        QCOMPARE(notes.size(), 40006);
        QGuiApplication::clipboard()->setText(notes + QStringLiteral(" 30m"));
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(line->text().size(), 40010);
        QTest::keyClick(line, Qt::Key_Return);
        QTRY_COMPARE(s.liveStored().size(), size_t(1));
        QVERIFY(s.settle());
        const TimeEntry logged = s.liveStored().front();
        QVERIFY(!s.model->running());
        QCOMPARE(logged.endAt.value_or(0) - logged.startAt, 1800);
        QCOMPARE(logged.description, notes);
    }

    void theDockFollowsTheTimer()
    {
        EditSession s;
        QVERIFY(s.start());
        TimerDock dock(s.model.get(), &s.undo);
        dock.resize(960, TimerDock::dockHeight);
        QVERIFY(showActive(dock));
        QVERIFY(!dock.summaryButton()->isVisible());
        QVERIFY(!dock.earnedView()->isVisible());
        QCOMPARE(dock.quickEntry()->lineEdit()->placeholderText(),
            QStringLiteral("What are you working on? @project #tag 1h30"));

        // Billable with a rate: the summary and the money so far, with cents from the first second.
        EntryDraft draft = draftFor(QString(), QStringLiteral("p-web"));
        s.model->startTimer(draft, noon);
        QTRY_VERIFY(dock.summaryButton()->isVisible());
        QCOMPARE(dock.summaryButton()->summary().title, QStringLiteral("(no description)"));
        QCOMPARE(dock.summaryButton()->summary().projectLabel, QStringLiteral("Website \u00B7 Globex"));
        QVERIFY(dock.earnedView()->isVisible());
        // Two decimals from the first second (the currency is the server's business).
        QVERIFY(dock.earnedView()->amount().endsWith(QStringLiteral("0.00")));
        QCOMPARE(dock.quickEntry()->lineEdit()->placeholderText(),
            QStringLiteral("Start something else: fix webhook @project #tag"));
        QVERIFY(tick(s, 36));
        QVERIFY(dock.earnedView()->amount().endsWith(QStringLiteral("1.00")));

        // The summary opens the editor: an empty composer 380 wide, padding included.
        QTest::mouseClick(dock.summaryButton(), Qt::LeftButton);
        QTRY_VERIFY(dock.isEditing());
        QVERIFY(dock.editorComposer());
        QCOMPARE(dock.editor()->content()->width(), 380);
        QCOMPARE(dock.editorComposer()->lineEdit()->text(), QString());
        // The timer stops: the editor, the summary and the money go with it.
        s.model->stopTimer();
        QTRY_VERIFY(!dock.isEditing());
        QTRY_VERIFY(!dock.summaryButton()->isVisible());
        QVERIFY(!dock.earnedView()->isVisible());

        // Not billable: no money.
        s.model->startTimer(draftFor(QStringLiteral("Ops"), QStringLiteral("p-int")), noon);
        QTRY_VERIFY(dock.summaryButton()->isVisible());
        QVERIFY(!dock.earnedView()->isVisible());
    }

    void typingInTheComposerSurvivesTheClock()
    {
        EditSession s;
        QVERIFY(s.start());
        s.model->startTimer(draftFor(QStringLiteral("Old notes"), QStringLiteral("p-web")), noon - 600);
        QTRY_VERIFY(s.model->running());
        TimerComposer composer(s.model.get(), {.large = true});
        composer.resize(340, composer.sizeHint().height());
        QVERIFY(showActive(composer));
        QLineEdit *field = composer.lineEdit();
        QCOMPARE(field->text(), QStringLiteral("Old notes"));
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, QStringLiteral(", and more"));
        const QString caption = composer.controller()->caption().text;

        QVERIFY(tick(s, 3));
        QVERIFY(tick(s, 2));
        QCOMPARE(composer.lineEdit(), field);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("Old notes, and more"));
        QCOMPARE(field->cursorPosition(), field->text().size());
        QCOMPARE(composer.controller()->caption().text, caption);
        // Nothing was saved while typing.
        QCOMPARE(s.model->running()->description, QStringLiteral("Old notes"));

        // Return applies the line and gives the keyboard up.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE(s.model->running()->description, QStringLiteral("Old notes, and more"));
        QVERIFY(!field->hasFocus());
    }
};

QTEST_MAIN(TimerWidgetsTest)
#include "tst_timer_widgets.moc"
