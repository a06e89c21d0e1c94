// The day timeline under a real X display, driven with real pointer events
// (XTest): a drag on empty time adds an entry, a drag on a block moves it, a
// drag on its lower grip resizes it, a click selects a block without opening
// its editor, a double click on empty time adds an entry and opens its
// editor, a click on a gap opens its form, "Add Time" adds at the right
// click; each time the database holds the result.
#include "calendar/DayTimelineView.h"
#include "calendar/GapFillView.h"
#include "controls/QuickEntryInput.h"
#include "calendar/KeyedEntryRange.h"
#include "model/EditFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

// Last: the X headers define words such as None and KeyPress.
#include "XInput.h"

namespace {

// Tuesday 2024-03-05, today (the clock stands at noon UTC).
const QString day = QStringLiteral("2024-03-05");
constexpr qint64 dayStart = noon - 12 * 3600;
constexpr qint64 at(int hour, int minute = 0)
{
    return dayStart + hour * 3600 + minute * 60;
}

} // namespace

class DayTimelineX11Test : public QObject {
    Q_OBJECT

private:
    EditSession s;
    std::unique_ptr<QWidget> window;
    DayTimelineView *view = nullptr;
    KeyedEntryRange *range = nullptr;

    DayTimelineCanvas *canvas() const { return view->canvas(); }

    // A point of the canvas at a minute of the day, `x` points into the blocks.
    QPoint pointAt(double minute, double x = 40) const
    {
        const double y = DayTimelineCanvas::topMargin + (minute / 60 - canvas()->hours().startHour) * 54;
        return canvas()->mapToGlobal(QPointF(canvas()->origin().x() + x, y)).toPoint();
    }

    QPoint globalOf(const QPointF &local) const { return canvas()->mapToGlobal(local).toPoint(); }

    std::optional<TimeEntry> storedAt(qint64 start) const
    {
        for (const TimeEntry &e : s.liveStored()) {
            if (e.startAt == start)
                return e;
        }
        return std::nullopt;
    }

    bool editorOpen() const { return canvas()->editorPopover() && canvas()->editorPopover()->isVisible(); }

    // A press, a few moves and a release, each seen by the canvas before the next.
    void drag(const QPoint &from, const QPoint &to)
    {
        xinput::moveTo(from);
        xinput::button(true);
        QTRY_VERIFY(canvas()->state().drag.press().has_value());
        for (int i = 1; i <= 4; ++i)
            xinput::moveTo(from + (to - from) * i / 4);
        QTRY_VERIFY(canvas()->state().drag.preview().has_value());
        QTRY_VERIFY(canvas()->state().drag.press()->active);
        xinput::button(false);
        QTRY_VERIFY(!canvas()->state().drag.press().has_value());
    }

    void closeEditor()
    {
        if (!editorOpen())
            return;
        xinput::tap(XK_Escape);
        QTRY_VERIFY(!editorOpen());
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        if (!xinput::available())
            QSKIP("needs an X display with XTest");
        QVERIFY(s.start());
        s.put(QStringLiteral("a"), at(9), at(10), QStringLiteral("Design review"));

        window = std::make_unique<QWidget>();
        auto *column = new QVBoxLayout(window.get());
        column->setContentsMargins(10, 10, 10, 10);
        view = new DayTimelineView(*s.model, &s.undo, 54);
        column->addWidget(view);
        view->setDay(day);
        view->setTitle(QStringLiteral("Today"));
        // The host: the day's entries, followed as they change.
        range = new KeyedEntryRange(*s.model, window.get());
        connect(range, &KeyedEntryRange::entriesChanged, view, [this] { view->setEntries(range->entries()); });
        range->setRange(day, day);
        QVERIFY(xinput::present(window.get(), QRect(30, 20, 320, 760)));
        QTRY_VERIFY(canvas()->blockRectOf(QStringLiteral("a")).has_value());
        // The whole day from 8:00 fits: no scrolling moves the points below.
        view->scrollArea()->verticalScrollBar()->setValue(0);
        QCOMPARE(canvas()->hours().startHour, 8);
    }

    void cleanupTestCase()
    {
        window.reset();
        s.model.reset();
    }

    void dragOnEmptyTimeAddsAnEntry()
    {
        drag(pointAt(14 * 60 + 1), pointAt(15 * 60 + 1));
        QTRY_VERIFY(storedAt(at(14)).has_value());
        const TimeEntry added = *storedAt(at(14));
        QCOMPARE(added.endAt, std::optional<qint64>(at(15)));
        QCOMPARE(view->selection(), std::optional(added.id));
        // A new entry opens in its editor at once.
        QTRY_VERIFY(editorOpen());
        QCOMPARE(s.toastMessage().left(6), QStringLiteral("Added "));
        closeEditor();
        QCOMPARE(canvas()->state().editingId, std::nullopt);
    }

    void dragOnABlockMovesIt()
    {
        const QRectF block = *canvas()->blockRectOf(QStringLiteral("a"));
        const QPoint grab = globalOf(block.center());
        // An hour lower (54 points).
        drag(grab, grab + QPoint(0, 54));
        QTRY_COMPARE(s.stored(QStringLiteral("a"))->startAt, at(10));
        QCOMPARE(s.stored(QStringLiteral("a"))->endAt, std::optional<qint64>(at(11)));
        QCOMPARE(view->selection(), std::optional(QStringLiteral("a")));
        QVERIFY(!editorOpen());
        QTRY_COMPARE(canvas()->blockRectOf(QStringLiteral("a"))->top(), block.top() + 54);
    }

    void dragOnTheLowerGripResizes()
    {
        const QRectF block = *canvas()->blockRectOf(QStringLiteral("a"));
        // Inside the block, within the grip's 8 points of its bottom edge.
        const QPoint grip = globalOf(QPointF(block.center().x(), block.bottom() - 3));
        xinput::moveTo(grip);
        // The hover shows the resize pointer over the grip.
        QTRY_COMPARE(canvas()->cursor().shape(), Qt::SizeVerCursor);
        // A resize takes the end to the pointer's minute: 11:30.
        drag(grip, QPoint(grip.x(), pointAt(11 * 60 + 30).y()));
        QTRY_COMPARE(s.stored(QStringLiteral("a"))->endAt, std::optional<qint64>(at(11, 30)));
        QCOMPARE(s.stored(QStringLiteral("a"))->startAt, at(10));
        QVERIFY(s.toastMessage().startsWith(QStringLiteral("Resized")));
    }

    void clickOnABlockOnlySelects()
    {
        view->setSelection(std::nullopt);
        QCOMPARE(view->selection(), std::nullopt);
        QSignalSpy selected(view, &DayTimelineView::selectionChanged);
        const QRectF block = *canvas()->blockRectOf(QStringLiteral("a"));
        xinput::click(globalOf(block.center()));
        QTRY_COMPARE(view->selection(), std::optional(QStringLiteral("a")));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(canvas()->state().editingId, std::nullopt);
        QVERIFY(!editorOpen());
        // Nothing moved.
        QCOMPARE(s.stored(QStringLiteral("a"))->startAt, at(10));
    }

    void doubleClickAddsAndOpensTheEditor()
    {
        const auto before = s.liveStored().size();
        // At 16:07 of an empty afternoon: from the quarter hour, an hour long.
        xinput::doubleClick(pointAt(16 * 60 + 7));
        QTRY_VERIFY(storedAt(at(16)).has_value());
        const TimeEntry added = *storedAt(at(16));
        QCOMPARE(added.endAt, std::optional<qint64>(at(17)));
        QCOMPARE(s.liveStored().size(), before + 1);
        QTRY_VERIFY(editorOpen());
        QCOMPARE(view->selection(), std::optional(added.id));
        QCOMPARE(canvas()->state().editingId, std::optional(added.id));
        closeEditor();
    }

    void clickOnAGapOpensItsForm()
    {
        // 15:00 to 16:00 lies untracked between the drawn and the double-clicked entry.
        const auto gaps = canvas()->grid().days.front().gaps;
        QVERIFY(std::find(gaps.begin(), gaps.end(), DayTimeline::Gap {at(15), at(16)}) != gaps.end());
        xinput::click(pointAt(15 * 60 + 30));
        QTRY_VERIFY(canvas()->gapPopover() && canvas()->gapPopover()->isVisible());
        auto *form = canvas()->gapPopover()->findChild<GapFillView *>();
        QVERIFY(form);
        QTRY_VERIFY(form->line()->hasFocus());
        for (const KeySym key : {XK_R, XK_e, XK_v, XK_i, XK_e, XK_w})
            xinput::tap(key);
        QTRY_COMPARE(form->line()->text(), QStringLiteral("review"));
        xinput::tap(XK_Return);
        QTRY_VERIFY(storedAt(at(15)).has_value());
        QCOMPARE(storedAt(at(15))->endAt, std::optional<qint64>(at(16)));
        QCOMPARE(storedAt(at(15))->description, QStringLiteral("review"));
        QTRY_VERIFY(!canvas()->gapPopover());
        QCOMPARE(canvas()->state().filling, std::nullopt);
    }

    void addTimeAtTheRightClick()
    {
        // A right click on empty time at 17:20, then the menu's only item.
        xinput::click(pointAt(17 * 60 + 20), 3);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().front()->text(), QStringLiteral("Add Time"));
        xinput::click(menu->mapToGlobal(menu->actionGeometry(menu->actions().front()).center()));
        QTRY_VERIFY(storedAt(at(17, 15)).has_value());
        QCOMPARE(storedAt(at(17, 15))->endAt, std::optional<qint64>(at(18, 15)));
        QTRY_VERIFY(editorOpen());
        closeEditor();
        // A block's own menu holds the entry's actions instead.
        const QRectF block = *canvas()->blockRectOf(QStringLiteral("a"));
        xinput::click(globalOf(block.center()), 3);
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        QCOMPARE(menu->actions().front()->text(), QStringLiteral("Edit"));
        xinput::tap(XK_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
};

QTEST_MAIN(DayTimelineX11Test)
#include "tst_day_timeline_x11.moc"
