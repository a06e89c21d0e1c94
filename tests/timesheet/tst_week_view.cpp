// The Week section in a window, against a real database through the model:
// keys reach the grid (Tab too), a click selects and a double-click edits,
// typed totals are written, a cleared cell asks before deleting, the clock
// updates values without rebuilding what holds typed text (and turns a
// figure's minute at the second it turns), the entries
// popover, the add-row picker and the empty week.
#include "model/EditFixture.h"

#include "controls/Popover.h"
#include "timesheet/AddRowPicker.h"
#include "timesheet/CellEntries.h"
#include "timesheet/GlassButton.h"
#include "timesheet/SheetCell.h"
#include "timesheet/SheetGrid.h"
#include "timesheet/SheetLook.h"
#include "timesheet/SheetRow.h"
#include "timesheet/WeekHeader.h"
#include "timesheet/WeekView.h"

#include "support/HeldKey.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

using W = WeekViewController;

namespace {

// Tuesday 2024-03-05 is today (`noon`); the week starts on Monday.
const QString monday = QStringLiteral("2024-03-04");
const QString tuesday = QStringLiteral("2024-03-05");
constexpr qint64 mondayStart = noon - 86400 - 12 * 3600;

constexpr qint64 at(int day, int hour, int minute = 0)
{
    return mondayStart + qint64(day) * 86400 + qint64(hour) * 3600 + qint64(minute) * 60;
}

struct Screen {
    EditSession s;
    QString shownDay = tuesday;
    QStringList opened;
    std::unique_ptr<WeekView> view;

    bool start(const QString &weekStart = monday)
    {
        if (!s.start())
            return false;
        s.model->setClockFrozen(true);
        s.model->setNow(noon);
        W::Window window;
        window.focusDay = [this] { return shownDay; };
        window.pin = [this](const QString &day) { shownDay = day; };
        window.openDay = [this](const QString &day) { opened << day; };
        window.undoManager = &s.undo;
        view = std::make_unique<WeekView>(*s.model, weekStart, window);
        view->resize(1000, 700);
        view->show();
        view->activateWindow();
        return QTest::qWaitForWindowActive(view.get()) && QTest::qWaitFor([&] { return c().loaded(); });
    }

    W &c() { return view->controller(); }
    SheetGrid *grid() { return view->grid(); }

    QString add(const std::optional<QString> &project, qint64 start, qint64 end, const QString &description = {})
    {
        return s.model->addEntry(draftFor(description, project), start, end);
    }
    bool shows(size_t count)
    {
        return QTest::qWaitFor([&] { return c().entries().size() == count; });
    }
    int rowOf(const QString &key) { return int(grid()->order().indexOf(key)); }

    // Keys as the window gets them: through the focus widget, Tab handling and shortcuts included.
    void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(view->windowHandle(), Qt::Key(key), modifiers);
    }
    void type(const QString &text)
    {
        for (const QChar ch : text)
            QTest::keyClick(view->windowHandle(), ch.toLatin1());
    }
    // Focuses the grid on a cell, with the key catcher holding the keyboard.
    bool focus(int row, int col)
    {
        c().focusCell(row, col);
        view->activateWindow();
        return QTest::qWaitFor([&] { return view->focusWidget() == grid()->catcher(); });
    }
    QMessageBox *question()
    {
        QMessageBox *box = view->deleteQuestion();
        return box && box->isVisible() ? box : nullptr;
    }
    QAbstractButton *button(QMessageBox *box, const QString &text)
    {
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
};

} // namespace

class WeekViewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void keysReachTheGridTabIncluded()
    {
        Screen t;
        QVERIFY(t.start());
        t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        t.add(QStringLiteral("p-int"), at(2, 9), at(2, 10));
        QVERIFY(t.shows(2));
        // The screen offers itself the keys once shown.
        QTRY_VERIFY(t.grid()->catcher()->hasFocus());
        QVERIFY(t.c().gridFocused());
        QVERIFY(t.focus(0, 5));

        t.press(Qt::Key_Tab);
        QCOMPARE(t.c().focus(), (GridMove::Cell {0, 6}));
        t.press(Qt::Key_Tab);
        QCOMPARE(t.c().focus(), (GridMove::Cell {1, 0}));
        QVERIFY(t.grid()->catcher()->hasFocus()); // not moved on by Qt's focus chain
        t.press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(t.c().focus(), (GridMove::Cell {0, 6}));
        t.press(Qt::Key_Left);
        t.press(Qt::Key_Down);
        QCOMPARE(t.c().focus(), (GridMove::Cell {1, 5}));
        QCOMPARE(t.shownDay, QStringLiteral("2024-03-09"));
        // The focused cell shows its ring; the one that was focused no longer does.
        QVERIFY(t.grid()->cell(t.grid()->order()[1], 5)->look().focused);
        QVERIFY(!t.grid()->cell(t.grid()->order()[0], 6)->look().focused);
        // The day header follows the shown day.
        QVERIFY(t.grid()->dayHeader(5)->state().look.focused);

        // A click on a day header shows that day in the window.
        QTest::mouseClick(t.grid()->dayHeader(2), Qt::LeftButton);
        QCOMPARE(t.shownDay, QStringLiteral("2024-03-06"));
        QVERIFY(t.grid()->dayHeader(2)->state().look.focused);
        QVERIFY(!t.grid()->dayHeader(5)->state().look.focused);
    }

    void aClickSelectsAndADoubleClickEdits()
    {
        Screen t;
        QVERIFY(t.start());
        t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        QVERIFY(t.shows(1));
        SheetCell *cell = t.grid()->cell(QStringLiteral("p-web|"), 3);
        QStringList order;
        connect(cell, &SheetCell::selectRequested, this, [&] { order << "select"; });
        connect(cell, &SheetCell::editRequested, this, [&] { order << "edit"; });

        QTest::mouseClick(cell, Qt::LeftButton);
        QCOMPARE(t.c().focus(), (GridMove::Cell {0, 3}));
        QVERIFY(!t.c().edit());
        QVERIFY(t.grid()->catcher()->hasFocus());
        QTest::mouseDClick(cell, Qt::LeftButton);
        QVERIFY(t.c().edit());
        QCOMPARE(order.first(), QStringLiteral("select"));
        QCOMPARE(order.last(), QStringLiteral("edit"));
        QCOMPARE(order.indexOf("edit"), order.lastIndexOf("edit"));
        QVERIFY(cell->editing());
        // While it is edited, clicks on the cell open nothing more.
        order.clear();
        QTest::mouseClick(cell, Qt::LeftButton);
        QVERIFY(order.isEmpty());
        QTRY_VERIFY(cell->field()->hasFocus());
    }

    void aScreenReaderFindsTheCellAndItsEditHoursAction()
    {
        Screen t;
        QVERIFY(t.start());
        t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        QVERIFY(t.shows(1));
        SheetCell *cell = t.grid()->cell(QStringLiteral("p-web|"), 3);
        QAccessibleInterface *element = QAccessible::queryAccessibleInterface(cell);
        QVERIFY(element);
        QCOMPARE(element->text(QAccessible::Name), cell->accessibleName());
        QCOMPARE(element->text(QAccessible::Description), QStringLiteral("Double-click to enter hours"));
        QAccessibleActionInterface *actions = element->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QStringLiteral("Edit Hours")));
        actions->doAction(QStringLiteral("Edit Hours"));
        QVERIFY(t.c().edit());
        QVERIFY(cell->editing());
    }

    void typedHoursAreWrittenOnReturn()
    {
        Screen t;
        QVERIFY(t.start());
        t.c().addRow(QStringLiteral("p-web|"));
        QTRY_VERIFY(t.grid()->row(QStringLiteral("p-web|")));
        QVERIFY(t.focus(0, 2));

        // The first key opens the cell; the rest go into its field, even before it takes the keyboard.
        t.type(QStringLiteral("1:30"));
        QTRY_VERIFY(t.grid()->editingCell());
        SheetCell *cell = t.grid()->editingCell();
        QTRY_COMPARE(cell->field()->text(), QStringLiteral("1:30"));
        QCOMPARE(t.c().editText(), QStringLiteral("1:30"));

        // The tip hangs under the cell, over the rows, and takes no clicks.
        TipBubble *tip = t.grid()->tipBubble();
        QVERIFY(tip->isVisible());
        QCOMPARE(tip->parentWidget(), t.grid());
        QVERIFY(tip->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(t.grid()->children().last(), tip);
        QCOMPARE(tip->tip(), (CellTip {QStringLiteral("New entry, 1:30 \u00b7 adds $150.00"), CellTip::Tone::ok}));
        QVERIFY(tip->geometry().top() > cell->mapTo(t.grid(), QPoint(0, 0)).y());

        t.press(Qt::Key_Return);
        QVERIFY(!t.c().edit());
        QVERIFY(t.shows(1));
        const TimeEntry written = t.c().entries().front();
        QCOMPARE(written.localDate, QStringLiteral("2024-03-06"));
        QCOMPARE(written.endAt.value_or(0) - written.startAt, qint64(5400));
        QVERIFY(!tip->isVisible());
        QTRY_VERIFY(!cell->editing());
        QTRY_VERIFY(t.grid()->catcher()->hasFocus());
        QCOMPARE(t.grid()->cell(QStringLiteral("p-web|"), 2)->cell().seconds, qint64(5400));
    }

    void aHeldReturnWritesOnceAndOpensNothing()
    {
        Screen t;
        QVERIFY(t.start());
        t.c().addRow(QStringLiteral("p-web|"));
        QTRY_VERIFY(t.grid()->row(QStringLiteral("p-web|")));
        QVERIFY(t.focus(0, 2));
        t.type(QStringLiteral("1:30"));
        QTRY_VERIFY(t.grid()->editingCell());
        QTRY_VERIFY(t.grid()->editingCell()->field()->hasFocus());

        // Return held: the hours are written, and the repeats neither open
        // the cell again nor end another edit.
        heldKey::press(t.view.get(), Qt::Key_Return);
        QVERIFY(!t.c().edit());
        QVERIFY(t.shows(1));
        heldKey::repeatAndRelease(t.view.get(), Qt::Key_Return, Qt::NoModifier, 3);
        QVERIFY(!t.c().edit());
        QTRY_VERIFY(t.grid()->catcher()->hasFocus());
        QVERIFY(!t.c().edit());
        QCOMPARE(t.c().entries().size(), size_t(1));

        // Return held on a cell: one edit opens, and stays open.
        heldKey::press(t.view.get(), Qt::Key_Return);
        QVERIFY(t.c().edit());
        heldKey::repeatAndRelease(t.view.get(), Qt::Key_Return, Qt::NoModifier, 3);
        QVERIFY(t.c().edit());
    }

    void theClockUpdatesInPlace()
    {
        Screen t;
        QVERIFY(t.start());
        t.add(QStringLiteral("p-int"), at(1, 9), at(1, 10));
        t.s.model->startTimer(draftFor(QString(), QStringLiteral("p-web")), noon - 600);
        QTRY_COMPARE(t.c().entries().size(), size_t(2));
        QTRY_VERIFY(t.grid()->row(QStringLiteral("p-web|")));
        SheetRow *running = t.grid()->row(QStringLiteral("p-web|"));
        SheetRow *other = t.grid()->row(QStringLiteral("p-int|"));
        QVERIFY(running->state().look.running);
        QCOMPARE(running->cell(1)->cell().seconds, qint64(600));

        // An edit open with typed text in another row.
        QVERIFY(t.focus(t.rowOf(QStringLiteral("p-int|")), 1));
        t.press(Qt::Key_Return);
        QTRY_VERIFY(t.grid()->editingCell());
        CellField *field = t.grid()->editingCell()->field();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("2:1"));
        QCOMPARE(field->text(), QStringLiteral("2:1"));

        // The running cell's tooltip is up.
        SheetCell *runningCell = running->cell(1);
        QTest::mouseMove(runningCell, QPoint(20, 20));
        QTRY_VERIFY(runningCell->underMouse());
        QHelpEvent help(QEvent::ToolTip, QPoint(20, 20), runningCell->mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(runningCell, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(QToolTip::text().contains(QStringLiteral("now")));
        QVERIFY(QToolTip::text().contains(QStringLiteral("0:10")));

        t.s.model->setNow(noon + 61);
        QCOMPARE(running->cell(1)->cell().seconds, qint64(661));
        // The tooltip follows the clock.
        QVERIFY(QToolTip::text().contains(QStringLiteral("0:11")));
        QCOMPARE(running->state().look.total, QStringLiteral("0:11"));
        QCOMPARE(t.view->header()->state().total, QStringLiteral("1:11"));
        // Nothing was rebuilt: the rows, the field and its text are the same.
        QCOMPARE(t.grid()->row(QStringLiteral("p-web|")), running);
        QCOMPARE(t.grid()->row(QStringLiteral("p-int|")), other);
        QCOMPARE(t.grid()->editingCell()->field(), field);
        QCOMPARE(field->text(), QStringLiteral("2:1"));
        QVERIFY(field->hasFocus());
        QCOMPARE(t.c().editText(), QStringLiteral("2:1"));
    }

    void aRunningCellTurnsItsMinuteAtItsOwnSecond()
    {
        // The cell sums a stopped half minute and a running entry: it reads
        // the next minute 30 seconds before the running entry alone does.
        Screen t;
        QVERIFY(t.start());
        t.add(QStringLiteral("p-web"), at(1, 9), at(1, 9) + 30);
        t.s.model->startTimer(draftFor(QString(), QStringLiteral("p-web")), noon - 600);
        QTRY_COMPARE(t.c().entries().size(), size_t(2));
        QTRY_VERIFY(t.grid()->row(QStringLiteral("p-web|")));
        SheetRow *row = t.grid()->row(QStringLiteral("p-web|"));
        const auto shown = [&] { return CellLook::of(row->cell(1)->cell()).hours; };
        QCOMPARE(shown(), QStringLiteral("0:10"));
        t.s.model->setNow(noon + 29);
        QCOMPARE(shown(), QStringLiteral("0:10"));
        t.s.model->setNow(noon + 30);
        QCOMPARE(shown(), QStringLiteral("0:11"));
        QCOMPARE(row->state().look.total, QStringLiteral("0:11"));
        QCOMPARE(t.view->header()->state().total, QStringLiteral("0:11"));
        t.s.model->setNow(noon + 90);
        QCOMPARE(shown(), QStringLiteral("0:12"));
        QCOMPARE(t.view->header()->state().total, QStringLiteral("0:12"));
    }

    void theShareBarFollowsTheRunningTime()
    {
        // A long week with a project's running entry and a stopped one of
        // 50 s: the project's share reads the next minute 10 s past noon,
        // while no figure of the grid or header does, and long before the
        // bar could have moved a pixel. Its tooltip reads it.
        Screen t;
        QVERIFY(t.start());
        t.add(std::nullopt, at(0, 0), at(0, 0) + 86000);
        t.s.model->addEntry(
            draftFor(QString(), QStringLiteral("p-int"), QStringLiteral("t-ops")), at(0, 9), at(0, 9) + 50);
        t.s.model->startTimer(draftFor(QString(), QStringLiteral("p-int")), noon - 600);
        QTRY_COMPARE(t.c().entries().size(), size_t(3));
        WeekHeader *header = t.view->header();
        QTRY_COMPARE(header->state().shares.size(), size_t(2));
        QCOMPARE(header->state().shares[1].id, QStringLiteral("p-int"));
        QCOMPARE(header->state().shares[1].seconds, qint64(650));
        // The hour the timeline's window ends at moves past noon: everything is drawn anew.
        t.s.model->setNow(noon + 1);
        QCOMPARE(header->state().shares[1].seconds, qint64(651));
        t.s.model->setNow(noon + 10);
        const QRectF segment = header->segmentRects()[1];
        const QPoint inside = segment.center().toPoint();
        QHelpEvent help(QEvent::ToolTip, inside, header->mapToGlobal(inside));
        QCoreApplication::sendEvent(header, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().contains(QStringLiteral("0:11")), qPrintable(QToolTip::text()));
        QToolTip::hideText();

        // Five minutes could move an edge by a pixel: the bar follows.
        const std::vector<QRectF> rects = header->segmentRects();
        QVERIFY((rects.back().right() - rects.front().left()) * 300 >= 86950);
        t.s.model->setNow(noon + 300);
        QCOMPARE(header->state().shares[1].seconds, qint64(950));
        QCOMPARE(header->state().total, QStringLiteral("24:09"));
    }

    void aClearedCellAsksBeforeDeleting()
    {
        Screen t;
        QVERIFY(t.start());
        const QString id = t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10), QStringLiteral("<b>Review</b> & merge"));
        QVERIFY(t.shows(1));
        QVERIFY(t.focus(0, 1));

        t.press(Qt::Key_Backspace);
        QTRY_VERIFY(t.grid()->editingCell());
        QCOMPARE(t.grid()->tipBubble()->tip().tone, CellTip::Tone::warn);
        t.press(Qt::Key_Return);
        QTRY_VERIFY(t.question());
        QMessageBox *box = t.question();
        // Shown without a loop of its own: the test goes on while it is open.
        QVERIFY(!box->isModal() || box->windowModality() == Qt::WindowModal);
        QCOMPARE(box->windowTitle(), QStringLiteral("Delete the 1:00 entry on Tuesday?"));
        QCOMPARE(box->text(), QStringLiteral("Delete the 1:00 entry on Tuesday?"));
        QCOMPARE(
            box->informativeText(), QStringLiteral("Clearing the cell deletes \u201C<b>Review</b> & merge\u201D."));
        for (QLabel *label : box->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QCOMPARE(box->buttons().size(), 2);
        QVERIFY(t.button(box, "Delete Entry") && t.button(box, "Cancel"));

        // Cancel keeps the entry.
        t.button(box, "Cancel")->click();
        QTRY_VERIFY(!t.question());
        QVERIFY(!t.c().confirmDelete());
        QVERIFY(!t.s.stored(id)->isDeleted());
        // The grid has the keys again (once its window is active again).
        QTRY_COMPARE(t.view->focusWidget(), t.grid()->catcher());

        // Closed any other way: nothing is deleted either.
        t.press(Qt::Key_Backspace);
        QTRY_VERIFY(t.grid()->editingCell());
        t.press(Qt::Key_Return);
        QTRY_VERIFY(t.question());
        t.question()->close();
        QTRY_VERIFY(!t.c().confirmDelete());
        QVERIFY(!t.s.stored(id)->isDeleted());

        // "Delete Entry" deletes.
        QVERIFY(t.focus(0, 1));
        t.press(Qt::Key_Delete);
        QTRY_VERIFY(t.grid()->editingCell());
        t.press(Qt::Key_Return);
        QTRY_VERIFY(t.question());
        t.button(t.question(), "Delete Entry")->click();
        QVERIFY(t.shows(0));
        QVERIFY(!t.s.stored(id) || t.s.stored(id)->isDeleted());
        QCOMPARE(t.s.undo.undoActionName(), QStringLiteral("Delete Entry"));
    }

    void theEntriesPopover()
    {
        Screen t;
        QVERIFY(t.start());
        t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10), QStringLiteral("Homepage"));
        t.add(QStringLiteral("p-web"), at(1, 11), at(1, 11, 30));
        QVERIFY(t.shows(2));
        QVERIFY(t.focus(0, 1));
        t.press(Qt::Key_Space);
        QTRY_VERIFY(t.view->entriesPopover() && t.view->entriesPopover()->isVisible());
        CellEntries *entries = t.view->entries();
        QCOMPARE(entries->cell().entries.size(), size_t(2));
        QStringList texts;
        for (QLabel *label : entries->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("(no description)")));
        QVERIFY(texts.contains(QStringLiteral("9:00 AM \u2013 10:00 AM")));
        QVERIFY(texts.contains(QStringLiteral("Tuesday, Mar 5")));

        // "Open Day" closes the list and opens the day.
        entries->openDayButton()->click();
        QTRY_VERIFY(!t.view->entriesPopover());
        QVERIFY(!t.c().listing());
        QCOMPARE(t.opened, QStringList {tuesday});

        // Escape closes it and clears the listing.
        t.c().setListing(W::listingKey(QStringLiteral("p-web|"), tuesday));
        QTRY_VERIFY(t.view->entriesPopover() && t.view->entriesPopover()->isVisible());
        QTest::keyClick(t.view->entriesPopover(), Qt::Key_Escape);
        QTRY_VERIFY(!t.c().listing());
    }

    void rowsAreAddedThroughThePicker()
    {
        Screen t;
        QVERIFY(t.start());
        t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        QVERIFY(t.shows(1));

        // "No project" goes on the sheet at once.
        t.grid()->addRowButton()->click();
        QTRY_VERIFY(t.view->addRowPopover() && t.view->addRowPopover()->isVisible());
        auto *search = t.view->addRowPicker()->projectPage()->findChild<QLineEdit *>();
        QVERIFY(search);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_VERIFY(!t.view->addRowPopover());
        QVERIFY(!t.c().addingRow());
        QTRY_VERIFY(t.grid()->row(QStringLiteral("|")));
        QTRY_COMPARE(t.c().focus(), (GridMove::Cell {t.rowOf(QStringLiteral("|")), 1}));

        // A project with open tasks leads to its tasks; the row on the sheet cannot be chosen.
        t.grid()->addRowButton()->click();
        QTRY_VERIFY(t.view->addRowPopover() && t.view->addRowPopover()->isVisible());
        search = t.view->addRowPicker()->projectPage()->findChild<QLineEdit *>();
        QTest::keyClicks(search, QStringLiteral("website"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(t.view->addRowPicker()->project(), std::optional<QString>(QStringLiteral("p-web")));
        QVERIFY(t.view->addRowPicker()->taskPage()->isVisible());
        std::vector<TaskRowButton *> rows = t.view->addRowPicker()->taskRows();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows[0]->label(), QStringLiteral("No task"));
        QVERIFY(rows[0]->onSheet() && !rows[0]->isEnabled());
        QCOMPARE(rows[1]->label(), QStringLiteral("Design"));
        QVERIFY(rows[1]->isEnabled());
        // Back returns to the projects with nothing added.
        t.view->addRowPicker()->backButton()->click();
        QVERIFY(!t.view->addRowPicker()->project());
        QVERIFY(t.view->addRowPicker()->projectPage()->isVisible());
        QTest::keyClick(search, Qt::Key_Return);
        QTest::mouseClick(t.view->addRowPicker()->taskRows()[1], Qt::LeftButton);
        QTRY_VERIFY(t.grid()->row(QStringLiteral("p-web|t-design")));
        QTRY_VERIFY(!t.view->addRowPopover());

        // Escape on the first page cancels.
        t.grid()->addRowButton()->click();
        QTRY_VERIFY(t.view->addRowPopover() && t.view->addRowPopover()->isVisible());
        QTest::keyClick(t.view->addRowPicker()->projectPage()->findChild<QLineEdit *>(), Qt::Key_Escape);
        QTRY_VERIFY(!t.c().addingRow());
        QTRY_VERIFY(!t.view->addRowPopover());
    }

    void anEmptyWeek()
    {
        EditSession s;
        QVERIFY(s.start());
        s.model->setClockFrozen(true);
        s.model->setNow(noon);
        WeekView view(*s.model, QStringLiteral("2024-03-11"), W::Window {});
        // Still loading: no empty-state texts yet.
        QVERIFY(view.grid()->emptyState()->isHidden());
        view.resize(1000, 600);
        view.show();
        QTRY_VERIFY(view.controller().loaded());
        QTRY_VERIFY(!view.grid()->emptyState()->isHidden());
        QStringList texts;
        for (QLabel *label : view.grid()->emptyState()->findChildren<QLabel *>())
            texts << label->text();
        QCOMPARE(texts,
            (QStringList {QStringLiteral("Nothing planned this week yet."),
                QStringLiteral("Add a row below, then type hours into a day, like 3h, 1.5 or 90m.")}));
        QCOMPARE(view.header()->state().title, QStringLiteral("Week of Mar 11"));
        QCOMPARE(view.header()->state().total, QStringLiteral("0:00"));
        // Keys go on to the window.
        QVERIFY(!view.controller().handleKey(Qt::Key_Return, {}, QStringLiteral("\r")));

        view.setWeekStart(monday);
        QTRY_COMPARE(view.header()->state().title, QStringLiteral("This week"));
        QTRY_COMPARE(view.grid()->emptyState()->findChildren<QLabel *>().first()->text(),
            QStringLiteral("No time tracked this week yet."));
    }
};

QTEST_MAIN(WeekViewTest)
#include "tst_week_view.moc"
