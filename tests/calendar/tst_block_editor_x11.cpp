// A block's editor popover in the week calendar under a real X display,
// with real pointer and key events (XTest): what is typed into the card is
// stored when the popover closes, whatever closes it (a click on another
// block, on an empty slot, the section hiding), and the click that closed
// it then does what it would have done (opens the other block's editor,
// clears the selection); Delete deletes the selected block while its
// editor is open and after Escape closed it; a press whose release never
// came holds no later click.
#include "calendar/EntryRowView.h"
#include "calendar/WeekCalendarView.h"
#include "controls/CommitField.h"
#include "model/EditFixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include "support/XTestInput.h"

namespace {

// The week of Monday 2024-03-04; today is Tuesday the 5th, noon UTC.
const QString thisWeek = QStringLiteral("2024-03-04");
constexpr qint64 monday = noon - 36 * 3600;
constexpr qint64 at(int day, int hour, int minute = 0)
{
    return monday + day * 86400 + hour * 3600 + minute * 60;
}

} // namespace

class BlockEditorX11Test : public QObject {
    Q_OBJECT

private:
    EditSession s;
    std::unique_ptr<QWidget> window;
    WeekCalendarView *view = nullptr;
    QPushButton *sidebar = nullptr; // something else in the window that takes the keyboard

    WeekGridCanvas *grid() const { return view->grid(); }
    QPoint globalOf(const QPointF &local) const { return grid()->mapToGlobal(local).toPoint(); }
    bool editorOpen() const { return grid()->editorPopover() && grid()->editorPopover()->isVisible(); }
    EntryRowView *card() const
    {
        return grid()->editorPopover() ? grid()->editorPopover()->findChild<EntryRowView *>() : nullptr;
    }

    QPoint blockCentre(const QString &id) const
    {
        const std::optional<QRectF> rect = grid()->blockRectOf(id);
        return rect ? globalOf(rect->center()) : QPoint();
    }

    // The middle of a day column at an hour, where no entry lies.
    QPoint slot(int col, int hour) const
    {
        const double columnWidth = (grid()->width() - WeekCalendar::gutter) / 7;
        return globalOf(grid()->origin() + QPointF(columnWidth * (col + 0.5), hour * 46.0 + 10));
    }

    // A click on the block opens its editor; no field of the card has the keyboard.
    bool openEditorOf(const QString &id)
    {
        if (editorOpen()) {
            grid()->editorPopover()->close();
            if (!QTest::qWaitFor([this] { return !editorOpen(); }))
                return false;
        }
        xtest::click(blockCentre(id));
        return QTest::qWaitFor([&] { return editorOpen() && card() && card()->entryId() == id; });
    }

    // Clicks into a field of the open card and types `text` over what it shows.
    bool typeInto(CommitField *field, const QString &text)
    {
        xtest::click(field->mapToGlobal(field->rect().center()));
        if (!QTest::qWaitFor([field] { return field->hasFocus(); }))
            return false;
        field->selectAll();
        xtest::type(text);
        return QTest::qWaitFor([&] { return field->text() == text; });
    }

    // Deleted: marked so, or removed outright when its edits never reached the server.
    bool gone(const QString &id) const
    {
        const std::optional<TimeEntry> entry = s.stored(id);
        return !entry || entry->isDeleted();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        if (!xtest::available())
            QSKIP("needs an X display with XTest");
        QVERIFY(s.start());
        s.put(QStringLiteral("mon"), at(0, 13), at(0, 14), QStringLiteral("Planning"));
        s.put(QStringLiteral("tue"), at(1, 9), at(1, 10), QStringLiteral("Design review"));
        s.put(QStringLiteral("wed"), at(2, 11), at(2, 12), QStringLiteral("Support"));

        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        sidebar = new QPushButton(QStringLiteral("Calendar"));
        column->addWidget(sidebar);
        view = new WeekCalendarView(*s.model, &s.undo);
        column->addWidget(view, 1);
        view->setWeekStart(thisWeek);
        window->setGeometry(20, 20, 1000, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(view->loaded());
        QTRY_VERIFY(grid()->blockRectOf(QStringLiteral("wed")).has_value());
        QTRY_COMPARE(view->scrollArea()->verticalScrollBar()->value(),
            int(WeekGridCanvas::topMargin + WeekCalendar::anchorY(7)));
        QTRY_VERIFY(view->keys().view()->hasFocus());
    }

    void cleanupTestCase()
    {
        window.reset();
        s.model.reset();
    }

    void aClickOnAnotherBlockStoresTheTypingAndOpensThatBlock()
    {
        QVERIFY(openEditorOf(QStringLiteral("tue")));
        QVERIFY(typeInto(card()->descriptionField(), QStringLiteral("Kickoff")));
        // No Return: the click on another block is what ends the edit.
        xtest::click(blockCentre(QStringLiteral("wed")));
        QTRY_COMPARE(s.stored(QStringLiteral("tue"))->description, QStringLiteral("Kickoff"));
        // The same click opened the other block's editor.
        QTRY_VERIFY(editorOpen() && card() && card()->entryId() == QStringLiteral("wed"));
        QCOMPARE(grid()->state().selectedId, std::optional(QStringLiteral("wed")));
        QCOMPARE(grid()->state().editingId, std::optional(QStringLiteral("wed")));
    }

    void aClickOnAnEmptySlotStoresTheTypingAndClearsTheSelection()
    {
        QVERIFY(openEditorOf(QStringLiteral("wed")));
        QVERIFY(typeInto(card()->durationField(), QStringLiteral("2h")));
        xtest::click(slot(3, 15)); // Thursday 15:00: nothing there
        QTRY_COMPARE(s.stored(QStringLiteral("wed"))->endAt, std::optional<qint64>(at(2, 13)));
        QTRY_VERIFY(!editorOpen());
        QCOMPARE(grid()->state().selectedId, std::nullopt);
        QCOMPARE(grid()->state().editingId, std::nullopt);
        QTRY_VERIFY(view->keys().view()->hasFocus());
    }

    void theSectionHidingStoresTheTyping()
    {
        QVERIFY(openEditorOf(QStringLiteral("mon")));
        QVERIFY(typeInto(card()->startField(), QStringLiteral("12:30")));
        view->hide(); // another section is shown
        QTRY_VERIFY(!editorOpen());
        QTRY_COMPARE(s.stored(QStringLiteral("mon"))->startAt, at(0, 12, 30));
        QCOMPARE(s.stored(QStringLiteral("mon"))->endAt, std::optional<qint64>(at(0, 14)));
        view->show();
    }

    void escapeInAFieldStillRevertsIt()
    {
        QVERIFY(openEditorOf(QStringLiteral("mon")));
        CommitField *description = card()->descriptionField();
        QVERIFY(typeInto(description, QStringLiteral("Thrown away")));
        xtest::pressEscape();
        QTRY_COMPARE(description->text(), QStringLiteral("Planning"));
        QVERIFY(editorOpen());
        xtest::click(slot(3, 15));
        QTRY_VERIFY(!editorOpen());
        QVERIFY(s.settle());
        QCOMPARE(s.stored(QStringLiteral("mon"))->description, QStringLiteral("Planning"));
    }

    void deleteWhileTheEditorIsOpenDeletesTheBlock()
    {
        QVERIFY(openEditorOf(QStringLiteral("mon")));
        QVERIFY(!QApplication::focusWidget() || !card()->isAncestorOf(QApplication::focusWidget()));
        xtest::type(QStringLiteral("\b")); // Backspace
        QTRY_VERIFY(gone(QStringLiteral("mon")));
        QTRY_VERIFY(!editorOpen());
        QCOMPARE(grid()->state().selectedId, std::nullopt);
    }

    void deleteInAFieldEditsTheField()
    {
        QVERIFY(openEditorOf(QStringLiteral("tue")));
        CommitField *description = card()->descriptionField();
        QVERIFY(typeInto(description, QStringLiteral("Kickoff call")));
        xtest::type(QStringLiteral("\b"));
        QTRY_COMPARE(description->text(), QStringLiteral("Kickoff cal"));
        QVERIFY(editorOpen());
        QVERIFY(!gone(QStringLiteral("tue")));
        xtest::pressEscape();
        xtest::pressEscape();
        QTRY_VERIFY(!editorOpen());
    }

    void deleteAfterEscapeClosedTheEditorDeletesTheBlock()
    {
        // The keyboard was elsewhere in the window before the click.
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        sidebar->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(sidebar->hasFocus());
        QVERIFY(openEditorOf(QStringLiteral("tue")));
        xtest::pressEscape();
        QTRY_VERIFY(!editorOpen());
        QCOMPARE(grid()->state().selectedId, std::optional(QStringLiteral("tue")));
        // Straight on, as a person would: the keyboard went back to the calendar.
        QTRY_VERIFY(view->keys().view()->hasFocus());
        xtest::type(QStringLiteral("\b"));
        QTRY_VERIFY(gone(QStringLiteral("tue")));
        QCOMPARE(grid()->state().selectedId, std::nullopt);
    }

    // A quick click that closes a popover is pressed on the popover, which
    // hands the press on to the window beneath; its release can be lost with
    // the popover's window. The press, handed on as the popover does it, is
    // never released here: the next click still does only what it should.
    void aClickAfterAPressWhoseReleaseNeverCameOpensTheBlock()
    {
        const size_t before = s.liveStored().size();
        QWindow *handle = window->windowHandle();
        const QPoint global = slot(3, 15);
        const QPointF local = handle->mapFromGlobal(QPointF(global));
        QMouseEvent press(
            QEvent::MouseButtonPress, local, local, QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &press);
        QVERIFY(openEditorOf(QStringLiteral("wed")));
        QVERIFY(s.settle());
        QCOMPARE(s.liveStored().size(), before);
    }
};

QTEST_MAIN(BlockEditorX11Test)
#include "tst_block_editor_x11.moc"
