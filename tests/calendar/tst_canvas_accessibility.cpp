// The week calendar's and the day timeline's painted blocks and gaps as a
// screen reader finds them: one button each, in reading order, inside the
// canvas, the selected block marked; pressing one does what a click does
// (the calendar opens the block's editor, the timeline only selects, a gap
// opens its form); an element whose entry is deleted is gone.
#include "calendar/DayTimelineView.h"
#include "calendar/KeyedEntryRange.h"
#include "calendar/WeekCalendarView.h"
#include "model/EditFixture.h"

#include <QAccessible>
#include <QHBoxLayout>

namespace {

// Tuesday 2024-03-05, today (the clock stands at noon UTC), in the week of Monday the 4th.
const QString day = QStringLiteral("2024-03-05");
// Noon less 43,200 seconds gives the midnight that at() counts from, so at(11, 30) is dayStart +
// 39,600 + 1,800.
constexpr qint64 dayStart = noon - 12 * 3600;
constexpr qint64 at(int hour, int minute = 0)
{
    return dayStart + hour * 3600 + minute * 60;
}

// Names come in child index order, so comparing the list with an expected one checks the reading
// order as well as the texts.
QStringList namesOf(QAccessibleInterface *canvas)
{
    QStringList names;
    for (int i = 0; i < canvas->childCount(); ++i)
        names << canvas->child(i)->text(QAccessible::Name);
    return names;
}

// Goes through the element's action interface, with no mouse event sent. The element must have an
// action interface, which elementsInReadingOrder() checks for each child.
void press(QAccessibleInterface *element)
{
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// A canvas may have no popover at all, as the timeline has no editor; null counts as not visible.
bool visible(const Popover *popover)
{
    return popover && popover->isVisible();
}

} // namespace

// The tests share one window and one set of entries, and Qt Test runs them in declaration order.
// Those before aDeletedEntryLeavesNoElement() count on four children per canvas: block, gap,
// block, gap. That test deletes an entry for good, so it has to stay last.
class CanvasAccessibilityTest : public QObject {
    Q_OBJECT

private:
    EditSession s;
    // Owns both views and the entry range through Qt parenting; the raw pointers below dangle once
    // it is reset.
    std::unique_ptr<QWidget> window;
    WeekCalendarView *week = nullptr;
    DayTimelineView *timeline = nullptr;

    EntryCanvas *canvasOf(bool calendar) const
    {
        return calendar ? static_cast<EntryCanvas *>(week->grid()) : timeline->canvas();
    }

    // Puts a canvas back to rest so that the next press starts with no form open. The selection is
    // not checked here, and nothing may rely on its being cleared.
    void closePopovers(EntryCanvas *canvas)
    {
        for (Popover *popover : {canvas->editorPopover(), canvas->gapPopover()}) {
            if (popover)
                popover->close();
        }
        // Retries while events are processed, as a popover need not be hidden the moment close()
        // returns. Only then is the canvas state checked: closing must also have ended the editing
        // or filling it stood for.
        QTRY_VERIFY(!visible(canvas->editorPopover()) && !visible(canvas->gapPopover()));
        QVERIFY(!canvas->state().editingId && !canvas->state().filling);
    }

private slots:
    void initTestCase()
    {
        // The expected names spell times as "9:00 AM", so the locale is fixed before the views are
        // built.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QVERIFY(s.start());
        // With the clock at 12:00 these two entries leave two gaps, 10:00 to 11:00 and 11:30 to
        // 12:00, the second ending at now.
        s.put(QStringLiteral("w1"), at(9), at(10), QStringLiteral("Design review"));
        s.put(QStringLiteral("w2"), at(11), at(11, 30), QStringLiteral("Planning"));

        window = std::make_unique<QWidget>();
        auto *row = new QHBoxLayout(window.get());
        week = new WeekCalendarView(*s.model, &s.undo);
        row->addWidget(week, 1);
        timeline = new DayTimelineView(*s.model, &s.undo, 54);
        row->addWidget(timeline);
        week->setWeekStart(QStringLiteral("2024-03-04"));
        timeline->setDay(day);
        auto *range = new KeyedEntryRange(*s.model, window.get());
        // Connected before setRange() so that the first load is not missed. The timeline is handed
        // its entries here, while the calendar is given only the model and its week.
        connect(range, &KeyedEntryRange::entriesChanged, timeline,
            [this, range] { timeline->setEntries(range->entries()); });
        range->setRange(day, day);
        window->resize(1300, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(week->loaded());
        for (const bool calendar : {true, false}) {
            // A block rectangle exists only once the entry has reached the canvas, so the tests
            // wait for both blocks on both canvases before asking for elements.
            QTRY_VERIFY(canvasOf(calendar)->blockRectOf(QStringLiteral("w1")).has_value());
            QTRY_VERIFY(canvasOf(calendar)->blockRectOf(QStringLiteral("w2")).has_value());
        }
    }

    void cleanupTestCase()
    {
        // The elements go with their canvas.
        std::vector<QAccessible::Id> ids;
        // Ids are noted while the canvases live, since element pointers could not be used after
        // the window is gone.
        for (const bool calendar : {true, false}) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(canvasOf(calendar));
            for (int i = 0; i < iface->childCount(); ++i)
                ids.push_back(QAccessible::uniqueId(iface->child(i)));
        }
        // The views were built on a reference to the model, so they are destroyed before it.
        window.reset();
        for (const QAccessible::Id id : ids)
            QVERIFY(!QAccessible::accessibleInterface(id));
        s.model.reset();
    }

    void elementsInReadingOrder()
    {
        // The calendar names a block by its clock times, the timeline by its duration: 9:00 to
        // 10:00 reads "1:00" there. Gaps read alike on both.
        const QStringList calendarNames {
            QStringLiteral("Design review, 9:00 AM to 10:00 AM"),
            QStringLiteral("1:00 untracked"),
            QStringLiteral("Planning, 11:00 AM to 11:30 AM"),
            QStringLiteral("0:30 untracked"),
        };
        const QStringList timelineNames {
            QStringLiteral("Design review, 1:00"),
            QStringLiteral("1:00 untracked"),
            QStringLiteral("Planning, 0:30"),
            QStringLiteral("0:30 untracked"),
        };
        for (const bool calendar : {true, false}) {
            EntryCanvas *canvas = canvasOf(calendar);
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(canvas);
            QVERIFY(iface);
            QCOMPARE(namesOf(iface), calendar ? calendarNames : timelineNames);
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface *child = iface->child(i);
                QVERIFY(child->isValid());
                QCOMPARE(child->role(), QAccessible::Button);
                QCOMPARE(child->parent(), iface);
                QCOMPARE(iface->indexOfChild(child), i);
                // The same element each time it is asked for.
                QCOMPARE(iface->child(i), child);
                const QRect rect = child->rect();
                QVERIFY2(!rect.isEmpty() && iface->rect().contains(rect), qPrintable(child->text(QAccessible::Name)));
                // Hit testing must agree with the geometry: the centre of an element's rectangle
                // leads back to that same element.
                QCOMPARE(iface->childAt(rect.center().x(), rect.center().y()), child);
                QVERIFY(child->actionInterface());
                QCOMPARE(
                    child->actionInterface()->actionNames(), QStringList {QAccessibleActionInterface::pressAction()});
                // Only the timeline's gaps carry a hint.
                QCOMPARE(child->text(QAccessible::Description),
                    !calendar && i % 2 ? QStringLiteral("Fills it with an entry") : QString());
            }
        }
    }

    void pressingABlock_data()
    {
        QTest::addColumn<bool>("calendar");
        QTest::newRow("calendar: selects and opens the editor") << true;
        QTest::newRow("timeline: only selects") << false;
    }

    void pressingABlock()
    {
        QFETCH(bool, calendar);
        EntryCanvas *canvas = canvasOf(calendar);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(canvas);
        QAccessibleInterface *planning = iface->child(2);
        // Each canvas keeps its own selection: the calendar row leaves w2 selected there, yet the
        // timeline row still finds it unselected.
        QVERIFY(!planning->state().selected);
        press(planning);
        QCOMPARE(canvas->state().selectedId, std::optional(QStringLiteral("w2")));
        QVERIFY(planning->state().selected);
        QVERIFY(!iface->child(0)->state().selected);
        if (calendar) {
            QCOMPARE(canvas->state().editingId, std::optional(QStringLiteral("w2")));
            QTRY_VERIFY(visible(canvas->editorPopover()));
        } else {
            QCOMPARE(canvas->state().editingId, std::nullopt);
            QVERIFY(!canvas->editorPopover());
        }
        closePopovers(canvas);
    }

    void pressingAGapOpensItsForm()
    {
        for (const bool calendar : {true, false}) {
            EntryCanvas *canvas = canvasOf(calendar);
            press(QAccessible::queryAccessibleInterface(canvas)->child(1));
            // Child 1 is the gap between the two entries, so the state must name this day and
            // exactly 10:00 to 11:00.
            QCOMPARE(canvas->state().filling, std::optional(GapRef {day, {at(10), at(11)}}));
            QTRY_VERIFY(visible(canvas->gapPopover()));
            closePopovers(canvas);
        }
    }

    void aDeletedEntryLeavesNoElement()
    {
        std::vector<QAccessible::Id> gone;
        for (const bool calendar : {true, false}) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(canvasOf(calendar));
            QCOMPARE(iface->childCount(), 4);
            gone.push_back(QAccessible::uniqueId(iface->child(2)));
        }
        // One deletion in the model has to reach both canvases; the child counts below are retried
        // because the update may arrive later.
        s.model->deleteEntry(*s.stored(QStringLiteral("w2")), &s.undo);
        for (const bool calendar : {true, false}) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(canvasOf(calendar));
            // Design review, then the gap from 10:00 to now.
            QTRY_COMPARE(iface->childCount(), 2);
            // The freed half hour joins its neighbours into one gap: 1:00 + 0:30 + 0:30 makes
            // 2:00.
            QCOMPARE(iface->child(1)->text(QAccessible::Name), QStringLiteral("2:00 untracked"));
        }
        // Gone from the accessibility cache, not merely invalid.
        for (const QAccessible::Id id : gone)
            QVERIFY(!QAccessible::accessibleInterface(id));
    }
};

QTEST_MAIN(CanvasAccessibilityTest)
#include "tst_canvas_accessibility.moc"
