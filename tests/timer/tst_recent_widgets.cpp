// The recent lists in a window against a real database: shortcut numbers in
// display order and Ctrl+digit, the height rule, expanded groups and typing
// kept across rebuilds and ticks, and the group row's actions clicked
// through (rename, billable, duration, delete and the toast's Undo).
#include "TimerWindows.h"
#include "support/HeldKey.h"
#include "controls/CommitField.h"
#include "controls/ToastBar.h"
#include "timer/RecentDaysList.h"
#include "timer/RecentGroupRow.h"
#include "timer/RecentRange.h"
#include "timer/StartAgainList.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>

namespace {

constexpr qint64 day = 86400;

} // namespace

using namespace timerTest;

class RecentWidgetsTest : public QObject {
    Q_OBJECT

    // The row whose latest entry has this description.
    static RecentGroupRow *rowOf(const RecentDaysList &list, const QString &description)
    {
        for (RecentGroupRow *row : list.rows()) {
            if (row->group().latest().description == description)
                return row;
        }
        return nullptr;
    }

    // Types `text` over a field's contents and presses Return.
    static void retype(CommitField *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void shortcutsFollowTheDisplayOrder()
    {
        EditSession s;
        QVERIFY(s.start());
        // Twelve groups over three days: five today, four yesterday, three the day before.
        int serial = 0;
        for (const auto &[back, count] : {std::pair {0, 5}, std::pair {1, 4}, std::pair {2, 3}}) {
            for (int i = 0; i < count; ++i) {
                const qint64 start = noon - back * day - 7200 + i * 600;
                s.put(QStringLiteral("e%1").arg(++serial), start, start + 300,
                    QStringLiteral("Work %1.%2").arg(back).arg(i));
            }
        }
        RecentDaysList list(s.model.get(), {.shortcuts = true, .maxHeight = 200});
        list.resize(372, list.height());
        QVERIFY(showActive(list));
        QTRY_COMPARE(list.rows().size(), size_t(12));

        const std::vector<RecentGroupRow *> rows = list.rows();
        // Latest work first within each day, the newest day first.
        QCOMPARE(rows[0]->group().latest().description, QStringLiteral("Work 0.4"));
        QCOMPARE(rows[5]->group().latest().description, QStringLiteral("Work 1.3"));
        for (int i = 0; i < 12; ++i) {
            if (i < 9) {
                QCOMPARE(rows[size_t(i)]->shortcutNumber(), std::optional<int>(i + 1));
                QCOMPARE(rows[size_t(i)]->shortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
                QCOMPARE(rows[size_t(i)]->shortcutHint()->text(), QStringLiteral("Ctrl+%1").arg(i + 1));
            } else {
                QVERIFY(!rows[size_t(i)]->shortcutNumber());
                QVERIFY(!rows[size_t(i)]->shortcut());
            }
        }
        QCOMPARE(list.header(s.model->days().dayKey(noon))->texts().title, QStringLiteral("Today"));
        QCOMPARE(list.header(s.model->days().dayKey(noon - day))->texts().title, QStringLiteral("Yesterday"));
        QCOMPARE(list.header(s.model->days().dayKey(noon - 2 * day))->texts().title, QStringLiteral("Sun, Mar 3"));
        // Taller than its greatest height: it stops there and scrolls.
        QVERIFY(list.contentHeight() > 200);
        QCOMPARE(list.height(), 200);

        // Scrolled past yesterday's header, a copy of it stays on top; the
        // next day's header pushes it up as it arrives.
        QScrollBar *bar = list.scrollArea()->verticalScrollBar();
        DayHeader *yesterday = list.header(s.model->days().dayKey(noon - day));
        const int top = list.scrollArea()->viewport()->y();
        QVERIFY(!list.pinnedHeader()->isVisible());
        bar->setValue(yesterday->y() - 5);
        QVERIFY(list.pinnedHeader()->isVisible());
        QCOMPARE(list.pinnedHeader()->texts().title, QStringLiteral("Today"));
        QCOMPARE(list.pinnedHeader()->geometry().bottom() + 1, top + 5);
        bar->setValue(yesterday->y() + 20);
        QCOMPARE(list.pinnedHeader()->texts().title, QStringLiteral("Yesterday"));
        QCOMPARE(list.pinnedHeader()->y(), top);
        bar->setValue(0);
        QVERIFY(!list.pinnedHeader()->isVisible());

        // Ctrl+7 starts the seventh row's work again.
        QTest::keyClick(&list, Qt::Key_7, Qt::ControlModifier);
        QTRY_VERIFY(s.model->running());
        QCOMPARE(s.model->running()->description, QStringLiteral("Work 1.2"));

        // Without shortcuts no row has one.
        RecentDaysList plain(s.model.get(), {.shortcuts = false});
        QTRY_COMPARE(plain.rows().size(), size_t(13));
        for (RecentGroupRow *row : plain.rows()) {
            QVERIFY(!row->shortcut());
            QVERIFY(row->shortcutHint()->text().isEmpty());
        }
    }

    void aHeldCtrlDigitStartsAgainOnce()
    {
        EditSession s;
        QVERIFY(s.start());
        s.put(QStringLiteral("e1"), noon - 7200, noon - 6000, QStringLiteral("Standup"));
        s.put(QStringLiteral("e2"), noon - 5000, noon - 4000, QStringLiteral("Review"));

        // The panel's recent days, then the sidebar's list, each in a window of its own.
        RecentDaysList days(s.model.get(), {.shortcuts = true});
        StartAgainList again(s.model.get(), 8, true);
        size_t entries = 2;
        for (QWidget *list : {static_cast<QWidget *>(&days), static_cast<QWidget *>(&again)}) {
            QVERIFY(showActive(*list));
            QTRY_VERIFY(list == &days ? days.rows().size() >= 2 : again.rows().size() >= 2);
            heldKey::press(list, Qt::Key_1, Qt::ControlModifier);
            QTRY_COMPARE(s.liveStored().size(), entries + 1);
            QTRY_VERIFY(s.model->running());
            // Held on: the repeats start nothing more.
            heldKey::repeatAndRelease(list, Qt::Key_1, Qt::ControlModifier);
            QVERIFY(s.settle());
            QCOMPARE(s.liveStored().size(), ++entries);
            list->hide();
        }
    }

    void theEmptyTextOnceLoaded()
    {
        EditSession s;
        QVERIFY(s.start());
        RecentDaysList list(s.model.get(), {});
        QTRY_VERIFY(list.range()->loaded());
        QTRY_VERIFY(!list.emptyLabel()->isHidden());
        // As tall as the text, never below 40.
        QVERIFY(list.contentHeight() < 380);
        QCOMPARE(list.height(), std::max(40, list.contentHeight()));
        QVERIFY(list.rows().empty());

        StartAgainList again(s.model.get(), 8, false);
        QVERIFY(!again.emptyLabel()->isHidden());
        QVERIFY(again.rows().empty());
    }

    void expandedGroupsAndTypingSurviveRebuilds()
    {
        EditSession s;
        QVERIFY(s.start());
        s.put("r1", noon - 7200, noon - 6600, QStringLiteral("Review"));
        s.put("r2", noon - 5400, noon - 4800, QStringLiteral("review "));
        s.put("o1", noon - 3600, noon - 3000, QStringLiteral("Other"));
        RecentDaysList list(s.model.get(), {});
        list.resize(372, 380);
        QVERIFY(showActive(list));
        QTRY_COMPARE(list.rows().size(), size_t(2));
        RecentGroupRow *review = rowOf(list, QStringLiteral("review "));
        QVERIFY(review);
        QVERIFY(review->countPill()->isVisible());
        QCOMPARE(review->countPill()->label(), QStringLiteral("2"));
        QCOMPARE(review->countPill()->toolTip(), QStringLiteral("Show the 2 entries"));
        const QString id = review->group().id();

        QTest::mouseClick(review->countPill(), Qt::LeftButton);
        QVERIFY(review->isExpanded());
        QVERIFY(list.expanded().contains(id));
        QCOMPARE(review->entryLines().size(), size_t(2));
        QCOMPARE(review->countPill()->toolTip(), QStringLiteral("Hide the 2 entries"));

        // Typing in the other group's description while entries change and the clock ticks.
        RecentGroupRow *other = rowOf(list, QStringLiteral("Other"));
        CommitField *field = other->descriptionField();
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, QStringLiteral(" things"));
        s.put("r3", noon - 2400, noon - 1800, QStringLiteral("Review"));
        QTRY_COMPARE(review->group().entries.size(), size_t(3));
        QVERIFY(tick(s, 2));
        QCOMPARE(list.row(id), review);
        QVERIFY(review->isExpanded());
        QCOMPARE(review->entryLines().size(), size_t(3));
        QCOMPARE(rowOf(list, QStringLiteral("Other")), other);
        QCOMPARE(other->descriptionField(), field);
        QVERIFY(field->hasFocus());
        QCOMPARE(field->text(), QStringLiteral("Other things"));
        field->clearFocus();

        // A new description is a new group: it shows collapsed, and the old
        // id expands again when a group with it comes back.
        retype(review->descriptionField(), QStringLiteral("Code review"));
        QTRY_VERIFY(!list.row(id) && rowOf(list, QStringLiteral("Code review")));
        RecentGroupRow *renamed = rowOf(list, QStringLiteral("Code review"));
        QVERIFY(!renamed->isExpanded());
        QVERIFY(s.model->bulkSetDescription(renamed->group().entries, QStringLiteral("Review")));
        QTRY_VERIFY(list.row(id));
        QVERIFY(list.row(id)->isExpanded());
    }

    void groupActionsClickedThrough()
    {
        EditSession s;
        QVERIFY(s.start());
        s.put("a1", noon - 9000, noon - 8400, QStringLiteral("Design"));
        s.put("a2", noon - 7800, noon - 7200, QStringLiteral("Design"));
        s.put("b1", noon - 6000, noon - 5400, QStringLiteral("Notes"));
        RecentDaysList list(s.model.get(), {});
        list.resize(372, 380);
        ToastBar toast(s.model.get());
        QVERIFY(showActive(list));
        QTRY_COMPARE(list.rows().size(), size_t(2));

        // Billable: none is, so all become billable; again, none.
        RecentGroupRow *design = rowOf(list, QStringLiteral("Design"));
        QCOMPARE(design->billableButton()->toolTip(), QStringLiteral("Not billable: click to make it billable"));
        QTest::mouseClick(design->billableButton(), Qt::LeftButton);
        QTRY_VERIFY(s.stored("a1")->billable && s.stored("a2")->billable);
        QTRY_VERIFY(design->billableButton()->isOn());
        QTest::mouseClick(design->billableButton(), Qt::LeftButton);
        QTRY_VERIFY(!s.stored("a1")->billable && !s.stored("a2")->billable);

        // A group of several entries expands from its duration; it is not typed over.
        QVERIFY(!design->durationField()->isVisible());
        QTest::mouseClick(design->durationButton(), Qt::LeftButton);
        QVERIFY(design->isExpanded());

        // The duration of a stopped one-entry group moves its end.
        RecentGroupRow *notes = rowOf(list, QStringLiteral("Notes"));
        QVERIFY(notes->durationField()->isVisible());
        retype(notes->durationField(), QStringLiteral("45m"));
        QTRY_COMPARE(*s.stored("b1")->endAt, noon - 6000 + 2700);
        QCOMPARE(s.stored("b1")->startAt, noon - 6000);
        QTRY_COMPARE(notes->durationField()->value(), QStringLiteral("0:45"));
        // Not a duration: refused, the old value back, nothing saved.
        retype(notes->durationField(), QStringLiteral("soon"));
        QCOMPARE(notes->durationField()->text(), QStringLiteral("0:45"));
        QCOMPARE(*s.stored("b1")->endAt, noon - 6000 + 2700);

        // Rename: every entry of the group.
        retype(design->descriptionField(), QStringLiteral("  Design review  "));
        QTRY_COMPARE(s.stored("a1")->description, QStringLiteral("Design review"));
        QCOMPARE(s.stored("a2")->description, QStringLiteral("Design review"));

        // A running one-entry group: its start moves so it has run that long.
        s.model->startTimer(draftFor(QStringLiteral("Call")), noon - 300);
        QTRY_VERIFY(rowOf(list, QStringLiteral("Call")));
        RecentGroupRow *call = rowOf(list, QStringLiteral("Call"));
        const QString runningId = call->group().latest().id;
        hover(call);
        QVERIFY(call->revealButton()->isVisible());
        QVERIFY(!call->deleteButton()->isVisible());
        retype(call->durationField(), QStringLiteral("30m"));
        QTRY_COMPARE(s.stored(runningId)->startAt, s.model->now() - 1800);
        QVERIFY(!s.stored(runningId)->endAt);

        // Delete under the pointer, then the toast's Undo.
        QTRY_VERIFY(rowOf(list, QStringLiteral("Design review")));
        RecentGroupRow *renamed = rowOf(list, QStringLiteral("Design review"));
        hover(renamed);
        QVERIFY(renamed->deleteButton()->isVisible());
        QCOMPARE(renamed->deleteButton()->toolTip(), QStringLiteral("Delete these 2 entries"));
        QTest::mouseClick(renamed->deleteButton(), Qt::LeftButton);
        // Deleted, or gone outright when they had not reached the server yet.
        const auto gone = [&](const char *id) { return !s.stored(id) || s.stored(id)->deletedAt; };
        QTRY_VERIFY(gone("a1") && gone("a2"));
        QTRY_VERIFY(!rowOf(list, QStringLiteral("Design review")));
        QTRY_VERIFY(toast.undoButton()->isVisible());
        QTest::mouseClick(toast.undoButton(), Qt::LeftButton);
        QTRY_VERIFY(rowOf(list, QStringLiteral("Design review"))
            && rowOf(list, QStringLiteral("Design review"))->group().entries.size() == 2);
        QCOMPARE(s.undo.canUndo(), false);
    }

    void theStartAgainListShowsRunningWork()
    {
        EditSession s;
        QVERIFY(s.start());
        s.put("w1", noon - 7200, noon - 6600, QStringLiteral("Write"));
        s.model->startTimer(draftFor(QStringLiteral("write")), noon - 120);
        StartAgainList list(s.model.get(), 8, true);
        list.resize(300, 200);
        QVERIFY(showActive(list));
        QTRY_COMPARE(list.rows().size(), size_t(1));
        // One group of today with the running entry: its summed time, in red.
        QTRY_VERIFY(list.rows().front()->row().running);
        QTRY_COMPARE(list.rows().front()->durationLabel()->text(), QStringLiteral("0:12"));
        QCOMPARE(list.rows().front()->shortcutLabel()->text(), QStringLiteral("Ctrl+1"));
        StartAgainRowView *row = list.rows().front();
        QVERIFY(tick(s, 60));
        QCOMPARE(list.rows().front(), row);
        QCOMPARE(row->durationLabel()->text(), QStringLiteral("0:13"));
        // Hidden, it leaves the clock alone; shown again, it has caught up.
        list.hide();
        QVERIFY(tick(s, 120));
        QCOMPARE(row->durationLabel()->text(), QStringLiteral("0:13"));
        QVERIFY(showActive(list));
        QCOMPARE(list.rows().front(), row);
        QCOMPARE(row->durationLabel()->text(), QStringLiteral("0:15"));

        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_VERIFY(s.model->running() && s.model->running()->startAt == s.model->now());
    }

    void aRunningRowTurnsItsMinuteWhenItsSumDoes()
    {
        // Half a minute before and two running: the row reads 0:02 until its
        // sum, not the running entry alone, reaches three minutes.
        EditSession s;
        QVERIFY(s.start());
        s.put("w1", noon - 7200, noon - 7170, QStringLiteral("Write"));
        s.model->startTimer(draftFor(QStringLiteral("write")), noon - 120);
        StartAgainList list(s.model.get(), 8, true);
        list.resize(300, 200);
        QVERIFY(showActive(list));
        QTRY_VERIFY(list.rows().size() == 1 && list.rows().front()->row().running);
        ToneLabel *duration = list.rows().front()->durationLabel();
        QTRY_COMPARE(duration->text(), QStringLiteral("0:02"));
        QVERIFY(tick(s, 29));
        QCOMPARE(duration->text(), QStringLiteral("0:02"));
        QVERIFY(tick(s, 1));
        QCOMPARE(duration->text(), QStringLiteral("0:03"));
        QVERIFY(tick(s, 60));
        QCOMPARE(duration->text(), QStringLiteral("0:04"));
    }
};

QTEST_MAIN(RecentWidgetsTest)
#include "tst_recent_widgets.moc"
