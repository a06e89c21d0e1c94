// The toast bar: what it shows, Undo and Dismiss, and the hover that holds
// a toast.

#include "controls/PlainButton.h"
#include "controls/PlainText.h"
#include "controls/ToastBar.h"

#include "model/EditFixture.h"

#include <QEnterEvent>
#include <QTest>

namespace {

// The window owns the bar through Qt's parent link, so the bar goes with the window and is not
// deleted by hand. The bar works on the session's model through a plain pointer, so the
// EditSession must outlive the Stage. The tests get this by declaring the session first, since
// locals are destroyed in reverse order.
struct Stage {
    QWidget window;
    ToastBar *bar;

    explicit Stage(EditSession &s)
        : bar(new ToastBar(s.model.get(), &window))
    {
        window.resize(400, 120);
        bar->setGeometry(20, 20, 360, 60);
        window.show();
    }
    // False means the window did not appear before the wait ran out. Tests check this first,
    // because isVisible() on the bar also depends on its window being shown.
    bool ready() { return QTest::qWaitForWindowExposed(&window); }
};

// Events are sent straight to the widget, so the result does not depend on where the real pointer
// is. sendEvent() returns after the widget has handled the event and does not take ownership, so
// the events can live on the stack.
void hover(QWidget *widget, bool entering)
{
    if (entering) {
        // Qt wants the same point three times: in the widget, in its window and on the screen.
        QEnterEvent enter(
            QPointF(5, 5), widget->mapTo(widget->window(), QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

} // namespace

class ToastBarTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void noticeHasNoUndo()
    {
        EditSession s;
        QVERIFY(s.start());
        Stage stage(s);
        QVERIFY(stage.ready());
        QVERIFY(!stage.bar->isVisible());
        // The tag and the ampersand are there to show up literally; a label that guessed at rich
        // text would swallow the tag and print "disk" in bold.
        s.model->showNotice(QStringLiteral("Couldn't save: <b>disk</b> & more"));
        QVERIFY(stage.bar->isVisible());
        QCOMPARE(stage.bar->messageLabel()->text(), QStringLiteral("Couldn't save: <b>disk</b> & more"));
        QCOMPARE(stage.bar->messageLabel()->textFormat(), Qt::PlainText);
        QVERIFY(!stage.bar->undoButton()->isVisible());
        QVERIFY(stage.bar->dismissButton()->isVisible());
        QCOMPARE(stage.bar->dismissButton()->accessibleName(), QStringLiteral("Dismiss"));

        // Dismiss has to clear the toast in the model as well as hide the bar, so both are
        // checked.
        QTest::mouseClick(stage.bar->dismissButton(), Qt::LeftButton);
        QVERIFY(!s.model->toast());
        QVERIFY(!stage.bar->isVisible());
    }

    void undoRunsOnceAndTheToastGoes()
    {
        EditSession s;
        QVERIFY(s.start());
        const TimeEntry entry = s.put(QStringLiteral("e-1"), noon - 3600, noon - 1800, QStringLiteral("Standup"));
        Stage stage(s);
        QVERIFY(stage.ready());
        s.model->deleteEntry(entry, &s.undo);
        QCOMPARE(s.toastMessage(), QStringLiteral("Deleted “Standup”."));
        QVERIFY(stage.bar->undoButton()->isVisible());
        // The store must be empty here, or finding one entry after the undo would prove nothing.
        QVERIFY(s.liveStored().empty());

        QTest::mouseClick(stage.bar->undoButton(), Qt::LeftButton);
        QVERIFY(!s.model->toast()); // at once, not at the end of its time
        QVERIFY(!stage.bar->isVisible());
        // Called directly because the button is hidden by now. A second run must leave the store
        // at one entry.
        stage.bar->undo(); // nothing left to undo
        QCOMPARE(s.liveStored().size(), size_t(1));
        QCOMPARE(s.liveStored().front().description, QStringLiteral("Standup"));
    }

    void undoKeepsWhatTheUndoHadToSay()
    {
        // An undo that is refused or fails says so in a toast of its own: that one stays.
        EditSession s;
        QVERIFY(s.start());
        Stage stage(s);
        QVERIFY(stage.ready());
        int undos = 0;
        Toast toast = Toast::notice(QStringLiteral("Moved “Standup” to Thursday."));
        // The count is captured by reference and the model as a plain pointer, so the closure does
        // not own the model.
        toast.undo = [&, model = s.model.get()] {
            ++undos;
            model->showNotice(QStringLiteral("That entry was deleted, so there's nothing to change."));
        };
        s.model->setToast(toast);
        QTest::mouseClick(stage.bar->undoButton(), Qt::LeftButton);
        // One click runs the undo once, and its own notice is what remains. A bar that cleared the
        // toast after running the undo would wipe that message.
        QCOMPARE(undos, 1);
        QCOMPARE(s.toastMessage(), QStringLiteral("That entry was deleted, so there's nothing to change."));
        QVERIFY(stage.bar->isVisible());
        QVERIFY(!stage.bar->undoButton()->isVisible());
    }

    void hoverHoldsTheToast()
    {
        EditSession s;
        QVERIFY(s.start());
        Stage stage(s);
        QVERIFY(stage.ready());
        s.model->showNotice(QStringLiteral("Saved."));
        hover(stage.bar, true);
        // Past the notice's 4 seconds (0.4 s on the test clock) it is still there.
        QTest::qWait(700);
        QCOMPARE(s.toastMessage(), QStringLiteral("Saved."));
        hover(stage.bar, false);
        // Keeps the event loop turning until the toast has gone, so the dismissal timer can fire.
        QTRY_VERIFY(!s.model->toast());
        // The last dismissal wait asked of the clock is 3000, not the notice's own 4 seconds:
        // leaving starts a new, shorter wait.
        QCOMPARE(s.h.clock->durations(Wait::ToastDismissal).back(), 3000);
    }

    void longMessageIsCutAfterTwoLines()
    {
        EditSession s;
        QVERIFY(s.start());
        Stage stage(s);
        QVERIFY(stage.ready());
        // Some 350 characters, far more than two lines hold at these widths.
        s.model->showNotice(QStringLiteral("Couldn't save: ") + QStringLiteral("the disk is full ").repeated(20));
        PlainLabel *label = stage.bar->messageLabel();
        // The line height may be fractional. Rounding up happens once, after doubling: 16.5 gives
        // 33, not 34.
        const qreal line = QFontMetricsF(label->font()).lineSpacing();
        QCOMPARE(label->maximumLines(), 2);
        QCOMPARE(label->heightForWidth(280), int(std::ceil(2 * line)));
        // The bar grows for the second line and no more: 8 above and below.
        QCOMPARE(stage.bar->heightForWidth(360), int(std::ceil(2 * line)) + 16);
    }
};

QTEST_MAIN(ToastBarTest)
#include "tst_toast_bar.moc"
