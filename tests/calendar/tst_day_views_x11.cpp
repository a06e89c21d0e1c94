// The Day section's widgets in a window: a card being typed in keeps its
// text and the keyboard while the day's entries change underneath (a sync,
// a tick of the clock), and an open menu stays open; the tick repaints the
// running figure, not the card; "Add Entry" and Ctrl+N; a locked card's
// context menu; the gap-fill form submitting once.
#include "calendar/DayListView.h"
#include "calendar/EntryMoveMenu.h"
#include "calendar/EntryRowView.h"
#include "calendar/GapFillView.h"
#include "controls/CommitField.h"
#include "controls/PlainButton.h"
#include "controls/PlainText.h"
#include "controls/Popover.h"
#include "controls/QuickEntryInput.h"
#include "model/EditFixture.h"
#include "support/HeldKey.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr qint64 tuesday = noon - 12 * 3600;
constexpr qint64 t(int hour, int minute = 0)
{
    return tuesday + hour * 3600 + minute * 60;
}
const QString today = QStringLiteral("2024-03-05");

// A shown, active window holding `view`.
std::unique_ptr<QWidget> window(QWidget *view, QSize size = {760, 560})
{
    auto w = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(w.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    w->resize(size);
    w->show();
    w->activateWindow();
    return w;
}

// Today with a finished morning entry and a timer running since 11:00, in a window.
bool showMorningAndTimer(EditSession &s, DayListView *&day, std::unique_ptr<QWidget> &w)
{
    s.put(QStringLiteral("morning"), t(9), t(10));
    s.model->startTimer(draftFor(QStringLiteral("Standup")), t(11));
    if (!s.settle())
        return false;
    day = new DayListView(*s.model, &s.undo);
    day->setDay(today);
    w = window(day);
    return QTest::qWaitForWindowActive(w.get()) && QTest::qWaitFor([day] { return day->cards().size() == 2; }, 5000);
}

// The rectangles of the paint events a widget gets while it lives.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *widget)
        : QObject(widget)
    {
        widget->installEventFilter(this);
    }
    std::vector<QRect> rects;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent *>(event)->rect());
        return false;
    }
};

} // namespace

class DayViewsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void typingAndMenusSurviveASyncAndATick()
    {
        EditSession s;
        QVERIFY(s.start());
        DayListView *day = nullptr;
        std::unique_ptr<QWidget> w;
        QVERIFY(showMorningAndTimer(s, day, w));
        EntryRowView *running = day->cards().front();
        QVERIFY(!running->entry().endAt);
        const QString runningId = running->entryId();

        // A click into the description selects the card and takes the keyboard.
        CommitField *description = running->descriptionField();
        QTest::mouseClick(description, Qt::LeftButton, {}, description->rect().center());
        QTRY_VERIFY(description->hasFocus());
        QCOMPARE(day->selection(), std::optional(runningId));
        QVERIFY(running->isSelected());
        description->selectAll();
        QTest::keyClicks(description, QStringLiteral("Draft notes"));

        // A sync brings an entry that starts later: it goes on top, the
        // typed-in card moves down, the same widget.
        TimeEntry later;
        later.id = QStringLiteral("from-server");
        later.memberId = s.account.memberId;
        later.description = QStringLiteral("Review");
        later.startAt = t(11, 30);
        later.endAt = t(11, 45);
        later.localDate = today;
        later.currency = QStringLiteral("USD");
        s.h.server.putEntry(s.account.orgId, later);
        s.model->requestSync();
        QTRY_COMPARE(day->cards().size(), size_t(3));
        QCOMPARE(day->cards().at(1), running);
        // A tick of the clock moves the running card's figures.
        const QString duration = running->durationField()->text();
        s.h.clock->fixedNow = *s.h.clock->fixedNow + 120;
        QTRY_VERIFY(running->durationField()->text() != duration);

        QVERIFY(description->hasFocus());
        QCOMPARE(description->text(), QStringLiteral("Draft notes"));
        QTest::keyClick(description, Qt::Key_Return);
        QTRY_COMPARE(s.stored(runningId)->description, QStringLiteral("Draft notes"));
        QVERIFY(!s.stored(runningId)->endAt);

        // An open menu of a card stays open, the same menu, through the next change.
        EntryRowView *morning = day->card(QStringLiteral("morning"));
        QTest::mouseClick(morning->moreButton(), Qt::LeftButton);
        QTRY_VERIFY(morning->openMenu() && morning->openMenu()->isVisible());
        const QPointer<QMenu> menu = morning->openMenu();
        s.h.server.changeEntry(
            s.account.orgId, later.id, [](TimeEntry &e) { e.description = QStringLiteral("Review again"); });
        s.model->requestSync();
        QTRY_COMPARE(day->card(later.id)->descriptionField()->text(), QStringLiteral("Review again"));
        s.h.clock->fixedNow = *s.h.clock->fixedNow + 60;
        QTRY_VERIFY(running->durationField()->text() != duration);
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(morning->openMenu(), menu.data());
        QCOMPARE(day->card(QStringLiteral("morning")), morning);
        menu->close();
    }

    void theTickRepaintsOnlyTheRunningFigure()
    {
        EditSession s;
        QVERIFY(s.start());
        DayListView *day = nullptr;
        std::unique_ptr<QWidget> w;
        QVERIFY(showMorningAndTimer(s, day, w));
        EntryRowView *running = day->cards().front();
        QVERIFY(!running->entry().endAt);
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QLineEdit *duration = running->durationField();
        auto *card = new PaintWatch(running);
        auto *figure = new PaintWatch(duration);
        QCoreApplication::processEvents();
        card->rects.clear();
        figure->rects.clear();

        // A minute later the duration is painted again, and of the card only
        // what lies under it, never the whole card.
        const QString before = duration->text();
        s.h.clock->fixedNow = *s.h.clock->fixedNow + 60;
        QTRY_VERIFY(duration->text() != before);
        QTRY_VERIFY(!figure->rects.empty());
        const QRect under(duration->mapTo(running, QPoint(0, 0)), duration->size());
        for (const QRect &rect : card->rects)
            QVERIFY2(under.contains(rect),
                qPrintable(QStringLiteral("the card repainted %1,%2 %3x%4")
                               .arg(rect.x())
                               .arg(rect.y())
                               .arg(rect.width())
                               .arg(rect.height())));
    }

    // A description past QLineEdit's default maximum of 32,767 characters:
    // shown cut with a mark at rest; a click into it and away saves nothing
    // and sends nothing.
    void aLongDescriptionClickedIntoAndLeftStaysAsItWas()
    {
        EditSession s;
        QVERIFY(s.start());
        const QString longText = QString(40000, u'a') + QStringLiteral("end");
        s.put(QStringLiteral("long"), t(9), t(10), longText);
        s.model->requestSync();
        QVERIFY(s.settle());
        auto *day = new DayListView(*s.model, &s.undo);
        day->setDay(today);
        auto w = window(day);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_COMPARE(day->cards().size(), size_t(1));
        const int pushes = s.h.server.requestCount(Route::Push);
        EntryRowView *card = day->cards().front();
        CommitField *description = card->descriptionField();
        // At rest the card lays out a head of it, cut with "…" at its width.
        QCOMPARE(description->value(), longText);
        QVERIFY(description->text().size() <= 1000);
        QVERIFY(description->text().endsWith(QChar(0x2026)));
        QVERIFY(longText.startsWith(description->text().chopped(1)));
        QTest::mouseClick(description, Qt::LeftButton, {}, description->rect().center());
        QTRY_VERIFY(description->hasFocus());
        // Editing holds all of it.
        QCOMPARE(description->text(), longText);
        QTest::mouseClick(card->durationField(), Qt::LeftButton, {}, card->durationField()->rect().center());
        QTRY_VERIFY(!description->hasFocus());
        QVERIFY(s.settle());
        QCOMPARE(s.stored(QStringLiteral("long"))->description, longText);
        QVERIFY(s.model->pendingIds().isEmpty());
        QCOMPARE(s.h.server.requestCount(Route::Push), pushes);
        QCOMPARE(description->value(), longText);
        QVERIFY(description->text().endsWith(QChar(0x2026)));
    }

    void theDateChipMovesToThePickedDay()
    {
        EditSession s;
        QVERIFY(s.start());
        DayListView *day = nullptr;
        std::unique_ptr<QWidget> w;
        QVERIFY(showMorningAndTimer(s, day, w));
        // A running entry cannot move.
        QVERIFY(!day->cards().front()->dayChip()->isEnabled());

        EntryRowView *card = day->card(QStringLiteral("morning"));
        EntryDayChip *chip = card->dayChip();
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_VERIFY(chip->popover() && chip->popover()->isVisible());
        QPointer<Popover> popover = chip->popover();
        QCOMPARE(chip->calendar()->selectedDate(), QDate(2024, 3, 5));
        // The clock ticks and the running card changes: the calendar stays open.
        const QString duration = day->cards().front()->durationField()->text();
        s.h.clock->fixedNow = *s.h.clock->fixedNow + 120;
        QTRY_VERIFY(day->cards().front()->durationField()->text() != duration);
        QVERIFY(popover && popover->isVisible());

        // Return on a picked date moves the entry there at the same times.
        chip->calendar()->setSelectedDate(QDate(2024, 3, 8));
        QWidget *days = chip->calendar()->focusWidget();
        QVERIFY(days);
        QTest::keyClick(days, Qt::Key_Return);
        QTRY_VERIFY(!popover);
        QTRY_COMPARE(s.stored(QStringLiteral("morning"))->startAt, t(9) + 3 * 86400);
        QCOMPARE(*s.stored(QStringLiteral("morning"))->endAt, t(10) + 3 * 86400);
        QTRY_COMPARE(day->cards().size(), size_t(1));
    }

    void addEntryWithTheButtonAndCtrlN()
    {
        EditSession s;
        QVERIFY(s.start());
        EntryDraft draft = draftFor(QStringLiteral("Typed for the next timer"), QStringLiteral("p-web"));
        draft.tagIds = {QStringLiteral("tag-urgent")};
        s.model->setDraft(draft);
        auto *day = new DayListView(*s.model, &s.undo);
        day->setDay(QStringLiteral("2024-03-04"));
        auto w = window(day);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // An empty other day says so once it has loaded.
        QTRY_VERIFY(day->emptyView()->isVisible());
        QVERIFY(!day->scrollArea()->isVisible());

        QTest::keyClick(w.get(), Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(day->cards().size(), size_t(1));
        QVERIFY(!day->emptyView()->isVisible());
        QTest::mouseClick(day->addButton(), Qt::LeftButton);
        QTRY_COMPARE(day->cards().size(), size_t(2));

        const std::vector<TimeEntry> added = s.liveStored();
        QCOMPARE(added.size(), size_t(2));
        QCOMPARE(added.at(0).startAt, t(9) - 86400);
        QCOMPARE(*added.at(0).endAt, t(10) - 86400);
        QCOMPARE(added.at(1).startAt, t(10) - 86400);
        for (const TimeEntry &e : added) {
            QCOMPARE(e.description, QString());
            QCOMPARE(e.projectId, std::optional(QStringLiteral("p-web")));
            QCOMPARE(e.tagIds, QStringList {QStringLiteral("tag-urgent")});
        }
        // The draft itself is left as it was; the latest start is on top.
        QCOMPARE(s.model->draft().description, QStringLiteral("Typed for the next timer"));
        QCOMPARE(day->cards().front()->entry().startAt, t(10) - 86400);
    }

    void aHeldCtrlNAddsOneEntry()
    {
        EditSession s;
        QVERIFY(s.start());
        auto *day = new DayListView(*s.model, &s.undo);
        day->setDay(QStringLiteral("2024-03-04"));
        auto w = window(day);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_VERIFY(day->emptyView()->isVisible());
        heldKey::press(w.get(), Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(day->cards().size(), size_t(1));
        heldKey::repeatAndRelease(w.get(), Qt::Key_N, Qt::ControlModifier);
        QVERIFY(s.settle());
        QCOMPARE(s.liveStored().size(), size_t(1));
        QCOMPARE(day->cards().size(), size_t(1));
    }

    void theHostsSelectionScrollsItsCardToTheMiddle()
    {
        EditSession s;
        QVERIFY(s.start());
        for (int hour = 1; hour <= 10; ++hour)
            s.put(QStringLiteral("h%1").arg(hour), t(hour), t(hour, 45));
        auto *day = new DayListView(*s.model, &s.undo);
        day->setDay(today);
        auto w = window(day, {760, 360});
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_COMPARE(day->cards().size(), size_t(10));
        QScrollBar *bar = day->scrollArea()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);

        QSignalSpy changed(day, &DayListView::selectionChanged);
        day->setSelection(QStringLiteral("h3"));
        QCOMPARE(changed.count(), 1);
        EntryRowView *card = day->card(QStringLiteral("h3"));
        QVERIFY(card->isSelected());
        const auto middleOfCard = [&] { return card->mapTo(day->scrollArea()->viewport(), card->rect().center()).y(); };
        // Selected before the cards were laid out, the card still ends up in the
        // middle once the animated scroll comes to rest.
        const auto restingPlace = [&] {
            return std::clamp(card->y() + card->height() / 2 - day->scrollArea()->viewport()->height() / 2,
                bar->minimum(), bar->maximum());
        };
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == restingPlace());
        QVERIFY(bar->value() > 0);
        QVERIFY(std::abs(middleOfCard() - day->scrollArea()->viewport()->height() / 2) <= 2);
        // An id not in the list scrolls nothing.
        const int value = bar->value();
        day->setSelection(QStringLiteral("elsewhere"));
        // Its deferred step runs on the next turn of the loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), value);
        QVERIFY(!card->isSelected());
    }

    void aLockedCardKeepsItsContextMenu()
    {
        EditSession s;
        QVERIFY(s.start());
        TimeEntry locked = s.put(QStringLiteral("locked"), t(9), t(10));
        locked.lockedAt = noon - 3600;
        s.model->db()->write([&](Db &db) { EntryStore::save(db, locked, noon); });
        auto *day = new DayListView(*s.model, &s.undo);
        day->setDay(today);
        auto w = window(day);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_COMPARE(day->cards().size(), size_t(1));
        EntryRowView *card = day->cards().front();
        QTRY_VERIFY(card->lockMark()->isVisible());
        QVERIFY(!card->content()->isEnabled());
        QVERIFY(!card->dayChip()->isEnabled());

        // A right click on a disabled field reaches the card's menu.
        CommitField *field = card->descriptionField();
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, field->rect().center(), field->mapToGlobal(field->rect().center()));
        QApplication::sendEvent(field, &event);
        QTRY_VERIFY(card->openMenu() && card->openMenu()->isVisible());
        QStringList items;
        for (QAction *action : card->openMenu()->actions()) {
            if (!action->isSeparator())
                items << action->text();
        }
        QCOMPARE(items.first(), QStringLiteral("Start Again"));
        QCOMPARE(items.last(), QStringLiteral("Delete"));
        card->openMenu()->close();
    }

    void theGapFillFormSubmitsOnce()
    {
        EditSession s;
        QVERIFY(s.start());
        const DayTimeline::Gap gap {t(9), t(10, 30)};
        int done = 0;
        QWidget *form = makeGapFillView(*s.model, gap, [&done] { ++done; });
        auto *view = qobject_cast<GapFillView *>(form);
        QVERIFY(view);
        auto w = window(form, form->sizeHint());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_VERIFY(view->line()->hasFocus());
        // Return is the line's alone: no button of the form is a default one.
        QVERIFY(!view->addButton()->isDefault() && !view->addButton()->autoDefault());

        s.h.server.stallNext(Route::CreateTag);
        // The space ends the tag word, so no suggestion takes the Return.
        QTest::keyClicks(view->line(), QStringLiteral("Plan sprint #roadmap "));
        QTest::keyClick(view->line(), Qt::Key_Return);
        QVERIFY(view->controller().isSubmitting());
        QVERIFY(!view->addButton()->isEnabled());
        QVERIFY(s.h.server.waitForRequests(1, Route::CreateTag));
        // A second Return and a click meanwhile add nothing.
        QTest::keyClick(view->line(), Qt::Key_Return);
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        s.h.server.releaseStalled();
        QTRY_COMPARE(done, 1);
        QVERIFY(s.settle());
        const std::vector<TimeEntry> live = s.liveStored();
        QCOMPARE(live.size(), size_t(1));
        QCOMPARE(live.front().description, QStringLiteral("Plan sprint"));
        QCOMPARE(live.front().startAt, gap.start);
        QCOMPARE(*live.front().endAt, gap.end);
        QCOMPARE(live.front().tagIds.size(), 1);
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
        QCOMPARE(done, 1);
    }

    void returnOnTheFocusedAddEntryButtonSubmits()
    {
        EditSession s;
        QVERIFY(s.start());
        const DayTimeline::Gap gap {t(9), t(10, 30)};
        int done = 0;
        QWidget *form = makeGapFillView(*s.model, gap, [&done] { ++done; });
        auto *view = qobject_cast<GapFillView *>(form);
        auto w = window(form, form->sizeHint());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTRY_VERIFY(view->line()->hasFocus());
        QTest::keyClicks(view->line(), QStringLiteral("Review notes"));
        // Tab away from the line to the button, as a person would.
        view->addButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(view->addButton()->hasFocus());
        QTest::keyClick(view->addButton(), Qt::Key_Return);
        QTRY_COMPARE(done, 1);
        QVERIFY(s.settle());
        const std::vector<TimeEntry> live = s.liveStored();
        QCOMPARE(live.size(), size_t(1));
        QCOMPARE(live.front().description, QStringLiteral("Review notes"));
        QCOMPARE(live.front().startAt, gap.start);
        // Return on "Cancel" cancels.
        int cancelled = 0;
        QWidget *second = makeGapFillView(*s.model, {t(11), t(12)}, [&cancelled] { ++cancelled; });
        auto *secondView = qobject_cast<GapFillView *>(second);
        auto w2 = window(second, second->sizeHint());
        QVERIFY(QTest::qWaitForWindowActive(w2.get()));
        secondView->cancelButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(secondView->cancelButton(), Qt::Key_Return);
        QCOMPARE(cancelled, 1);
        QVERIFY(s.settle());
        QCOMPARE(s.liveStored().size(), size_t(1));
    }
};

QTEST_MAIN(DayViewsTest)
#include "tst_day_views_x11.moc"
