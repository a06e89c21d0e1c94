// Typing in a block's editor that outlives its entry, under a real X
// display with real pointer and key events (XTest): what is typed is stored
// before the card's own delete or move acts, so the delete still deletes and
// the move moves the typed entry; an editor that closes because a sync moved
// its entry out of the week applies the typed field to the entry as stored
// then, and one whose entry a sync deleted drops the typing. The entries are
// ones the server has not seen yet (rev 0), where a stale copy written back
// would make a new entry.
#include "calendar/EntryRowView.h"
#include "calendar/WeekCalendarView.h"
#include "controls/CommitField.h"
#include "controls/PlainButton.h"
#include "model/EditFixture.h"

#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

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

class ClosingEditorX11Test : public QObject {
    Q_OBJECT

private:
    EditSession s;
    std::unique_ptr<QWidget> window;
    WeekCalendarView *view = nullptr;

    WeekGridCanvas *grid() const { return view->grid(); }
    bool editorOpen() const { return grid()->editorPopover() && grid()->editorPopover()->isVisible(); }
    EntryRowView *card() const
    {
        return grid()->editorPopover() ? grid()->editorPopover()->findChild<EntryRowView *>() : nullptr;
    }
    QPoint centreOf(const QWidget *widget) const { return widget->mapToGlobal(widget->rect().center()); }

    // A new entry of the member (rev 0) drawn in the week; false when it is not drawn.
    bool putDrawn(const QString &id, qint64 start, qint64 end)
    {
        s.put(id, start, end, QStringLiteral("Planning"));
        return QTest::qWaitFor([&] { return grid()->blockRectOf(id).has_value(); });
    }

    // A click on the block opens its editor.
    bool openEditorOf(const QString &id)
    {
        const std::optional<QRectF> rect = grid()->blockRectOf(id);
        if (!rect || editorOpen())
            return false;
        xtest::click(grid()->mapToGlobal(rect->center()).toPoint());
        return QTest::qWaitFor([&] { return editorOpen() && card() && card()->entryId() == id; });
    }

    // Clicks into the description of the open card and types `text` over
    // it, without Return: the typing is only held in the field.
    bool typeDescription(const QString &text)
    {
        CommitField *field = card()->descriptionField();
        xtest::click(centreOf(field));
        if (!QTest::qWaitFor([field] { return field->hasFocus(); }))
            return false;
        field->selectAll();
        xtest::type(text);
        return QTest::qWaitFor([&] { return field->text() == text; });
    }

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
        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        view = new WeekCalendarView(*s.model, &s.undo);
        column->addWidget(view, 1);
        view->setWeekStart(thisWeek);
        window->setGeometry(20, 20, 1000, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(view->loaded());
        QTRY_COMPARE(view->scrollArea()->verticalScrollBar()->value(),
            int(WeekGridCanvas::topMargin + WeekCalendar::anchorY(7)));
    }

    void cleanupTestCase()
    {
        window.reset();
        s.model.reset();
    }

    void cleanup()
    {
        // No editor is left open for the next case, and its block is gone.
        if (editorOpen())
            grid()->editorPopover()->close();
        QTRY_VERIFY(!editorOpen());
        QVERIFY(s.settle());
    }

    void theTrashButtonDeletesAnEntryWhoseDescriptionWasBeingTyped()
    {
        QVERIFY(putDrawn(QStringLiteral("trashed"), at(0, 9), at(0, 10)));
        QCOMPARE(s.stored(QStringLiteral("trashed"))->rev, qint64(0));
        QVERIFY(openEditorOf(QStringLiteral("trashed")));
        QVERIFY(typeDescription(QStringLiteral("Half typed")));
        xtest::click(centreOf(card()->trashButton()));
        QTRY_VERIFY(!editorOpen());
        QVERIFY(s.settle());
        QVERIFY(gone(QStringLiteral("trashed")));
        QVERIFY(!grid()->blockRectOf(QStringLiteral("trashed")));
        // Its own delete tells of no other deletion.
        QCOMPARE(s.toastMessage(), QStringLiteral("Deleted \u201CHalf typed\u201D."));
        // Undo brings back the entry as it was when deleted: renamed.
        s.undo.undo();
        QTRY_COMPARE(s.liveStored().size(), size_t(1));
        QCOMPARE(s.liveStored().front().description, QStringLiteral("Half typed"));
        s.model->deleteEntry(s.liveStored().front(), nullptr);
    }

    void moveToNextDayMovesTheTypedEntryOutOfTheWeek()
    {
        // Sunday: the next day is in the next week, out of the view.
        QVERIFY(putDrawn(QStringLiteral("moved"), at(6, 9), at(6, 10)));
        QVERIFY(openEditorOf(QStringLiteral("moved")));
        QVERIFY(typeDescription(QStringLiteral("Half typed")));
        xtest::click(centreOf(card()->moreButton()));
        QTRY_VERIFY(card()->openMenu() && card()->openMenu()->isVisible());
        QMenu *menu = card()->openMenu();
        QAction *next = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("Move to Next Day"))
                next = action;
        }
        QVERIFY(next && next->isEnabled());
        xtest::click(menu->mapToGlobal(menu->actionGeometry(next).center()));
        QTRY_VERIFY(!editorOpen());
        QVERIFY(s.settle());
        const std::optional<TimeEntry> moved = s.stored(QStringLiteral("moved"));
        QVERIFY(moved && !moved->isDeleted());
        QCOMPARE(moved->startAt, at(7, 9));
        QCOMPARE(moved->endAt, std::optional<qint64>(at(7, 10)));
        QCOMPARE(moved->description, QStringLiteral("Half typed"));
        s.model->deleteEntry(*moved, nullptr);
    }

    void aSyncMovingTheEntryAwayKeepsTheMoveAndTakesTheTypedField()
    {
        QVERIFY(putDrawn(QStringLiteral("synced"), at(2, 9), at(2, 10)));
        QVERIFY(openEditorOf(QStringLiteral("synced")));
        QVERIFY(typeDescription(QStringLiteral("Half typed")));
        // Another device moved it to the next week, with a project.
        TimeEntry elsewhere = *s.stored(QStringLiteral("synced"));
        elsewhere.startAt = at(9, 14);
        elsewhere.endAt = at(9, 15);
        elsewhere.localDate = s.model->days().dayKey(elsewhere.startAt);
        elsewhere.projectId = QStringLiteral("p-web");
        s.model->db()->write([&](Db &db) { EntryStore::save(db, elsewhere, noon); });
        QTRY_VERIFY(!editorOpen());
        QVERIFY(s.settle());
        const std::optional<TimeEntry> stored = s.stored(QStringLiteral("synced"));
        QVERIFY(stored && !stored->isDeleted());
        QCOMPARE(stored->startAt, at(9, 14));
        QCOMPARE(stored->projectId, std::optional(QStringLiteral("p-web")));
        QCOMPARE(stored->description, QStringLiteral("Half typed"));
        s.model->deleteEntry(*stored, nullptr);
    }

    void aSyncDeletingTheEntryDropsTheTyping()
    {
        QVERIFY(putDrawn(QStringLiteral("dropped"), at(3, 9), at(3, 10)));
        QVERIFY(openEditorOf(QStringLiteral("dropped")));
        QVERIFY(typeDescription(QStringLiteral("Half typed")));
        s.model->db()->write([&](Db &db) { EntryStore::deleteEntry(db, QStringLiteral("dropped"), noon); });
        QTRY_VERIFY(!editorOpen());
        QVERIFY(s.settle());
        QVERIFY(gone(QStringLiteral("dropped")));
        QVERIFY(s.liveStored().empty());
        QVERIFY(!s.toastMessage().contains(QStringLiteral("deleted")));
    }
};

QTEST_MAIN(ClosingEditorX11Test)
#include "tst_closing_editor_x11.moc"
