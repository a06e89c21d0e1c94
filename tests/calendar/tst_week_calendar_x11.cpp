// The week calendar under a real X display, with real pointer and key
// events (XTest): a click on a block selects it and opens its editor, Escape
// closes the editor and keeps the selection, Delete deletes the entry and
// shows the undo toast, the toast's Undo brings the entry back under a new
// id, a block dragged to another day lands there, and the arrow keys and T
// move between weeks.
#include "calendar/WeekCalendarView.h"
#include "controls/PlainButton.h"
#include "controls/ToastBar.h"
#include "model/EditFixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// Last: the X headers define words such as None and KeyPress.
#include "XInput.h"

namespace {

// The week of Monday 2024-03-04; today is Tuesday the 5th, noon UTC.
const QString thisWeek = QStringLiteral("2024-03-04");
constexpr qint64 monday = noon - 36 * 3600;
constexpr qint64 at(int day, int hour, int minute = 0)
{
    return monday + day * 86400 + hour * 3600 + minute * 60;
}

bool isGoneOrDeleted(const std::optional<TimeEntry> &entry)
{
    return !entry || entry->isDeleted();
}

} // namespace

class WeekCalendarX11Test : public QObject {
    Q_OBJECT

private:
    EditSession s;
    std::unique_ptr<QWidget> window;
    WeekCalendarView *view = nullptr;
    ToastBar *toastBar = nullptr;
    QStringList steps; // what the keys asked of the host

    WeekGridCanvas *grid() const { return view->grid(); }
    QPoint globalOf(const QPointF &local) const { return grid()->mapToGlobal(local).toPoint(); }
    bool editorOpen() const { return grid()->editorPopover() && grid()->editorPopover()->isVisible(); }

    std::optional<QPoint> blockCentre(const QString &id) const
    {
        const std::optional<QRectF> rect = grid()->blockRectOf(id);
        if (!rect)
            return std::nullopt;
        return globalOf(rect->center());
    }

    std::optional<TimeEntry> liveAt(qint64 start) const
    {
        for (const TimeEntry &e : s.liveStored()) {
            if (e.startAt == start)
                return e;
        }
        return std::nullopt;
    }

    // Keys typed through XTest go to the window with the X input focus, which
    // a closing popup may leave elsewhere on a busy display: give it to the
    // test window before typing.
    bool keysReachTheCalendar()
    {
        window->activateWindow();
        return QTest::qWaitFor([this] { return window->isActiveWindow() && view->keys().view()->hasFocus(); });
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        if (!xinput::available())
            QSKIP("needs an X display with XTest");
        QVERIFY(s.start());
        s.put(QStringLiteral("w1"), at(1, 9), at(1, 10), QStringLiteral("Design review"));
        s.put(QStringLiteral("w2"), at(0, 13), at(0, 14), QStringLiteral("Planning"));

        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        view = new WeekCalendarView(*s.model, &s.undo);
        column->addWidget(view, 1);
        toastBar = new ToastBar(s.model.get());
        column->addWidget(toastBar);
        // The host moves the week as the keys ask.
        view->setOnStep([this](int step) {
            steps << QString::number(step);
            view->setWeekStart(s.model->days().addingDays(view->weekStart(), 7 * step));
        });
        view->setOnToday([this] {
            steps << QStringLiteral("today");
            view->setWeekStart(thisWeek);
        });
        view->setWeekStart(thisWeek);
        QVERIFY(xinput::present(window.get(), QRect(20, 20, 1000, 760)));
        QTRY_VERIFY(view->loaded());
        QTRY_VERIFY(grid()->blockRectOf(QStringLiteral("w1")).has_value());
        // Opened at the working hour: 7:00 at the top.
        QTRY_COMPARE(view->scrollArea()->verticalScrollBar()->value(),
            int(WeekGridCanvas::topMargin + WeekCalendar::anchorY(7)));
        // The calendar has the keyboard.
        QTRY_VERIFY(view->keys().view()->hasFocus());
    }

    void cleanupTestCase()
    {
        window.reset();
        s.model.reset();
    }

    void clickSelectsAndOpensTheEditor()
    {
        xinput::click(*blockCentre(QStringLiteral("w1")));
        QTRY_VERIFY(editorOpen());
        QCOMPARE(grid()->state().selectedId, std::optional(QStringLiteral("w1")));
        QCOMPARE(grid()->state().editingId, std::optional(QStringLiteral("w1")));
    }

    void escapeClosesTheEditorAndKeepsTheSelection()
    {
        xinput::tap(XK_Escape);
        QTRY_VERIFY(!editorOpen());
        QCOMPARE(grid()->state().editingId, std::nullopt);
        QCOMPARE(grid()->state().selectedId, std::optional(QStringLiteral("w1")));
        QTRY_VERIFY(view->keys().view()->hasFocus());
    }

    void deleteRemovesTheEntryWithAnUndoToast()
    {
        QVERIFY(keysReachTheCalendar());
        xinput::tap(XK_Delete);
        // The row may already be gone once the server has taken the delete.
        QTRY_VERIFY(isGoneOrDeleted(s.stored(QStringLiteral("w1"))));
        QCOMPARE(grid()->state().selectedId, std::nullopt);
        QTRY_VERIFY(toastBar->isVisible());
        QVERIFY(toastBar->undoButton()->isVisible());
        QTRY_VERIFY(!grid()->blockRectOf(QStringLiteral("w1")).has_value());
    }

    void toastUndoBringsTheEntryBack()
    {
        xinput::click(toastBar->undoButton()->mapToGlobal(toastBar->undoButton()->rect().center()));
        QTRY_VERIFY(liveAt(at(1, 9)).has_value());
        QVERIFY(liveAt(at(1, 9)).has_value());
        const TimeEntry back = *liveAt(at(1, 9));
        QVERIFY(back.id != QStringLiteral("w1"));
        QCOMPARE(back.endAt, std::optional<qint64>(at(1, 10)));
        QCOMPARE(back.description, QStringLiteral("Design review"));
        QTRY_VERIFY(grid()->blockRectOf(back.id).has_value());
    }

    void dragMovesABlockToAnotherDay()
    {
        QVERIFY(liveAt(at(1, 9)).has_value());
        const TimeEntry entry = *liveAt(at(1, 9));
        QVERIFY(blockCentre(entry.id).has_value());
        const QPoint from = *blockCentre(entry.id);
        const double columnWidth = (grid()->width() - WeekCalendar::gutter) / 7;
        const QPoint to = from + QPoint(int(columnWidth), 0);
        xinput::moveTo(from);
        xinput::button(true);
        QTRY_VERIFY(grid()->state().drag.press().has_value());
        for (int i = 1; i <= 5; ++i)
            xinput::moveTo(from + (to - from) * i / 5);
        QTRY_VERIFY(grid()->state().drag.preview() && grid()->state().drag.preview()->col == 2);
        xinput::button(false);
        // Wednesday, the same hours.
        QTRY_COMPARE(s.stored(entry.id)->startAt, at(2, 9));
        QCOMPARE(s.stored(entry.id)->endAt, std::optional<qint64>(at(2, 10)));
        QCOMPARE(grid()->state().selectedId, std::optional(entry.id));
        QVERIFY(!editorOpen());
        QVERIFY(s.toastMessage().startsWith(QStringLiteral("Moved")));
    }

    void keysMoveBetweenWeeks()
    {
        QVERIFY(keysReachTheCalendar());
        xinput::tap(XK_Right);
        QTRY_COMPARE(view->weekStart(), QStringLiteral("2024-03-11"));
        xinput::tap(XK_Right);
        QTRY_COMPARE(view->weekStart(), QStringLiteral("2024-03-18"));
        xinput::tap(XK_Left);
        QTRY_COMPARE(view->weekStart(), QStringLiteral("2024-03-11"));
        // The new week's entries replace the old ones once they arrive.
        QTRY_VERIFY(!grid()->blockRectOf(QStringLiteral("w2")).has_value());
        xinput::tap(XK_t);
        QTRY_COMPARE(view->weekStart(), thisWeek);
        QCOMPARE(steps, (QStringList {"1", "1", "-1", "today"}));
        QTRY_VERIFY(grid()->blockRectOf(QStringLiteral("w2")).has_value());
    }
};

QTEST_MAIN(WeekCalendarX11Test)
#include "tst_week_calendar_x11.moc"
