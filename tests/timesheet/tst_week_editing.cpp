// The week screen against a real database through the model: loading the
// week and following it across weeks and sessions, the keys and the focus,
// and typed totals that create, change or (after the question) delete an
// entry, or are refused with a notice.
#include "model/EditFixture.h"

#include "timesheet/WeekViewController.h"

#include <QTest>

using W = WeekViewController;
using End = CellField::End;

namespace {

// Tuesday 2024-03-05 is today (`noon`); the week starts on Monday.
const QString monday = QStringLiteral("2024-03-04");
const QString tuesday = QStringLiteral("2024-03-05");
const QString wednesday = QStringLiteral("2024-03-06");
constexpr qint64 mondayStart = noon - 86400 - 12 * 3600;

constexpr qint64 at(int day, int hour, int minute = 0)
{
    return mondayStart + qint64(day) * 86400 + qint64(hour) * 3600 + qint64(minute) * 60;
}

// The window as the screen sees it, recording what the screen asks of it.
struct Host {
    QString shownDay = tuesday;
    QStringList pins;
    QStringList opened;
    std::vector<W::KeyFocus> keyFocus;
    int beeps = 0;
    std::vector<W::DeleteQuestion> questions;
    std::vector<W::AnswerDelete> answers;

    W::Window window(UndoManager *undo)
    {
        W::Window w;
        w.focusDay = [this] { return shownDay; };
        w.pin = [this](const QString &day) {
            pins << day;
            shownDay = day;
        };
        w.openDay = [this](const QString &day) { opened << day; };
        w.undoManager = undo;
        w.focusKeys = [this](W::KeyFocus how) { keyFocus.push_back(how); };
        w.beep = [this] { ++beeps; };
        w.askDelete = [this](const W::DeleteQuestion &q, W::AnswerDelete answer) {
            questions.push_back(q);
            answers.push_back(std::move(answer));
        };
        return w;
    }
};

struct Screen {
    EditSession s;
    Host host;
    std::unique_ptr<W> c;

    bool start(const QString &weekStart = monday)
    {
        if (!s.start())
            return false;
        s.model->setClockFrozen(true);
        s.model->setNow(noon);
        c = std::make_unique<W>(*s.model, weekStart, host.window(&s.undo));
        c->appear();
        return QTest::qWaitFor([&] { return c->loaded(); });
    }

    // An entry through the model, as other screens make them.
    QString add(const std::optional<QString> &project, qint64 start, qint64 end)
    {
        return s.model->addEntry(draftFor(QString(), project), start, end);
    }

    int rowOf(const QString &key) const
    {
        const Timesheet sheet = c->sheet();
        for (size_t i = 0; i < sheet.rows.size(); ++i) {
            if (sheet.rows[i].key == key)
                return int(i);
        }
        return -1;
    }

    // Until the screen's range shows `count` entries.
    bool shows(size_t count)
    {
        return QTest::qWaitFor([&] { return c->entries().size() == count; });
    }

    bool key(int key, const QString &text = QString(), Qt::KeyboardModifiers modifiers = {})
    {
        return c->handleKey(key, modifiers, text);
    }

    std::optional<CellTip> tip(const QString &rowKey) const { return c->tip(rowKey); }
};

} // namespace

class WeekEditingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void loadsTheWeekAndFollowsIt()
    {
        Screen t;
        t.host.shownDay = QStringLiteral("2024-03-07");
        QVERIFY(t.start());
        // The shown day places the focus; the grid is offered the keys once shown.
        QCOMPARE(t.c->focus(), (GridMove::Cell {0, 3}));
        QTRY_COMPARE(t.host.keyFocus, std::vector {W::KeyFocus::offer});
        QVERIFY(t.c->sheet().rows.empty());
        QCOMPARE(t.c->emptyStateTitle(), QStringLiteral("No time tracked this week yet."));

        t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        t.add(QStringLiteral("p-int"), at(7, 9), at(7, 10)); // next Monday
        QVERIFY(t.shows(1));
        QCOMPARE(t.c->sheet().rows.size(), size_t(1));
        QCOMPARE(t.c->sheet().rows[0].key, QStringLiteral("p-web|"));
        QCOMPARE(t.c->sheet().rows[0].cells[1].seconds, qint64(3600));

        // Another week: an open edit and the list close, the focus goes to the shown day or the first.
        QVERIFY(t.key(Qt::Key_Return));
        t.c->setListing(W::listingKey(QStringLiteral("p-web|"), tuesday));
        QVERIFY(t.c->edit());
        t.c->setWeekStart(QStringLiteral("2024-03-11"));
        QVERIFY(!t.c->edit());
        QVERIFY(!t.c->listing());
        QCOMPARE(t.c->focus(), (GridMove::Cell {0, 0}));
        QVERIFY(t.c->sheet().rows.empty());
        // The last week's entries stay until the first result of the new one, but show nowhere.
        QTRY_COMPARE(t.c->sheet().rows.size(), size_t(1));
        QCOMPARE(t.c->sheet().rows[0].key, QStringLiteral("p-int|"));
        QCOMPARE(t.c->sheet().rows[0].cells[0].date, QStringLiteral("2024-03-11"));
        QCOMPARE(t.c->emptyStateTitle(), QStringLiteral("Nothing planned this week yet."));

        // Rows added to a week stay with that week.
        t.c->addRow(QStringLiteral("p-web|t-design"));
        QCOMPARE(t.c->sheet().rows.size(), size_t(2));
        t.c->setWeekStart(monday);
        QTRY_COMPARE(t.c->sheet().rows.size(), size_t(1));
        QCOMPARE(t.c->focus(), (GridMove::Cell {0, 3}));

        // Gone from the screen: no more following.
        t.c->disappear();
        t.add(QStringLiteral("p-web"), at(2, 9), at(2, 10));
        QTest::qWait(50);
        QCOMPARE(t.c->entries().size(), size_t(1));
        t.c->appear();
        QVERIFY(t.shows(2));
    }

    void focusOnAppearing()
    {
        Screen t;
        t.host.shownDay = QStringLiteral("2024-02-01"); // not in this week: today's column
        QVERIFY(t.start());
        QCOMPARE(t.c->focus(), (GridMove::Cell {0, 1}));
        Screen other;
        other.host.shownDay = QStringLiteral("2024-02-01"); // neither the shown day nor today: the first column
        QVERIFY(other.start(QStringLiteral("2024-03-18")));
        QCOMPARE(other.c->focus(), (GridMove::Cell {0, 0}));
        QVERIFY(other.host.pins.isEmpty());
    }

    void addingARowClosesThePickerAndFocusesTheRow()
    {
        Screen t;
        QVERIFY(t.start());
        t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        QVERIFY(t.shows(1));
        t.c->focusCell(0, 4);
        t.c->setAddingRow(true);
        t.c->addRow(QStringLiteral("p-int|"));
        QVERIFY(!t.c->addingRow());
        QCOMPARE(t.c->added().value(monday), QStringList {QStringLiteral("p-int|")});
        // A moment later the focus is on the new row, in today's column.
        QTRY_COMPARE(t.c->focus(), (GridMove::Cell {t.rowOf(QStringLiteral("p-int|")), 1}));
        QCOMPARE(t.host.keyFocus.back(), W::KeyFocus::take);

        // A key already there is not added twice; the focus still goes to its row.
        t.c->focusCell(t.rowOf(QStringLiteral("p-web|")), 4);
        t.c->addRow(QStringLiteral("p-int|"));
        QCOMPARE(t.c->added().value(monday), QStringList {QStringLiteral("p-int|")});
        QTRY_COMPARE(t.c->focus(), (GridMove::Cell {t.rowOf(QStringLiteral("p-int|")), 1}));

        // A week without today, its shown day elsewhere: the new row's first day.
        t.host.shownDay = QStringLiteral("2024-02-01");
        t.c->setWeekStart(QStringLiteral("2024-03-18"));
        t.c->addRow(QStringLiteral("p-web|t-design"));
        QTRY_COMPARE(t.host.pins.back(), QStringLiteral("2024-03-18"));
        QCOMPARE(t.c->focus(), (GridMove::Cell {0, 0}));
    }

    // The screen keeps its sheet between changes; what it gives is always
    // what a new build from the same entries would give.
    void theKeptSheetFollowsTheClockAndTheEntries()
    {
        Screen t;
        QVERIFY(t.start());
        t.add(QStringLiteral("p-int"), at(0, 6, 10), at(0, 7));
        t.s.model->startTimer(draftFor(QString(), QStringLiteral("p-web")), noon - 600);
        QVERIFY(t.shows(2));
        const auto fresh = [&t] {
            return Timesheet::build(t.c->days(), t.c->entries(), t.c->added().value(monday), t.s.model->now(),
                t.s.model->roundAmountsDown(),
                [&t](const QString &p, const std::optional<QString> &task) { return t.c->rowLabel(p, task); });
        };
        QCOMPARE(t.c->sheet(), fresh());
        const quint64 revision = t.c->sheetRevision();
        const auto kept = t.c->sharedSheet();

        // The clock moves the running cell and the totals, not the revision; a sheet handed out stays as it was.
        t.s.model->setNow(noon + 3000);
        QCOMPARE(t.c->sheet(), fresh());
        QCOMPARE(t.c->sheetRevision(), revision);
        QCOMPARE(t.c->sheet().rows[size_t(t.rowOf(QStringLiteral("p-web|")))].cells[1].seconds, qint64(3600));
        QCOMPARE(kept->rows[size_t(t.rowOf(QStringLiteral("p-web|")))].cells[1].seconds, qint64(600));
        // The running entry widens the ribbons' window as it goes.
        t.s.model->setNow(at(1, 21, 10));
        QCOMPARE(t.c->hourWindow(), W::hourWindow(t.c->entries(), t.s.model->now(), t.s.model->days()));
        QCOMPARE(t.c->hourWindow(), (W::HourWindow {360, 1320}));

        // New entries, an added row or another catalog make a new sheet.
        t.add(QStringLiteral("p-int"), at(2, 9), at(2, 10));
        QVERIFY(t.shows(3));
        QCOMPARE(t.c->sheet(), fresh());
        QVERIFY(t.c->sheetRevision() != revision);
        t.c->addRow(QStringLiteral("p-web|t-design"));
        QCOMPARE(t.c->sheet(), fresh());
        QCOMPARE(t.c->hourWindow(), W::hourWindow(t.c->entries(), t.s.model->now(), t.s.model->days()));
    }

    void aNewSessionIsObservedAfresh()
    {
        Screen t;
        QVERIFY(t.start());
        const QString id = t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        QVERIFY(t.shows(1));
        t.c->focusCell(0, 1);
        QVERIFY(t.key(Qt::Key_Backspace));
        t.c->endEdit(End::enter);
        QCOMPARE(t.host.questions.size(), size_t(1));
        QVERIFY(t.c->confirmDelete());

        // The same account signs in again: a new database handle, a new session.
        t.s.model->activate(t.s.h.credentialsOf(t.s.account));
        QVERIFY(t.s.model->isSignedIn());
        QVERIFY(!t.c->confirmDelete());
        QVERIFY(t.s.settle());
        QTRY_COMPARE(t.c->entries().size(), size_t(1));
        // The question of the old session changes nothing when it is answered.
        t.host.answers.front()(W::DeleteAnswer::deleteEntry);
        QVERIFY(t.s.stored(id) && !t.s.stored(id)->isDeleted());
        QVERIFY(!t.s.undo.canUndo());

        // The screen keeps following the new session.
        t.add(QStringLiteral("p-web"), at(2, 9), at(2, 10));
        QVERIFY(t.shows(2));
    }

    void typedTotalsCreateAndChangeEntries()
    {
        Screen t;
        QVERIFY(t.start());
        const QString web = t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        t.c->addRow(QStringLiteral("p-int|"));
        QVERIFY(t.shows(1));
        const int webRow = t.rowOf(QStringLiteral("p-web|"));
        const int intRow = t.rowOf(QStringLiteral("p-int|"));
        QVERIFY(webRow >= 0 && intRow >= 0);

        // Return opens the cell with its total selected; the tip follows the typing.
        t.c->focusCell(webRow, 1);
        QVERIFY(t.key(Qt::Key_Return, "\r"));
        QCOMPARE(*t.c->edit(), (W::CellEditing {"p-web|", tuesday, "1:00", true}));
        QCOMPARE(t.c->editingCol(QStringLiteral("p-web|")), std::optional<int>(1));
        QCOMPARE(t.tip(QStringLiteral("p-web|"))->text, QStringLiteral("No change"));
        QVERIFY(!t.tip(QStringLiteral("p-int|")));
        QVERIFY(!t.key(Qt::Key_Down)); // the field has the keys
        t.c->setEditText(QStringLiteral("1:30"));
        QCOMPARE(*t.tip(QStringLiteral("p-web|")),
            (CellTip {QStringLiteral("1:30 (+0:30) \u00b7 adds $50.00"), CellTip::Tone::ok}));

        // Return saves the new end and moves down.
        t.c->endEdit(End::enter);
        QVERIFY(!t.c->edit());
        QCOMPARE(t.s.stored(web)->endAt, std::optional<qint64>(at(1, 10, 30)));
        QCOMPARE(t.c->focus(), (GridMove::Cell {std::min(webRow + 1, 1), 1}));
        // The field's blur after Return changes nothing.
        t.c->endEdit(End::blur);
        QVERIFY(!t.c->edit());
        QVERIFY(!t.s.model->toast());

        // A typed digit opens an empty cell with that digit, not selected.
        t.c->focusCell(intRow, 2);
        QCOMPARE(t.host.pins.back(), wednesday);
        QVERIFY(t.key(Qt::Key_2, "2"));
        QCOMPARE(*t.c->edit(), (W::CellEditing {"p-int|", wednesday, "2", false}));
        QCOMPARE(t.tip(QStringLiteral("p-int|"))->text, QStringLiteral("New entry, 2:00"));
        t.c->endEdit(End::tab);
        QCOMPARE(t.c->focus(), (GridMove::Cell {intRow, 3}));
        QVERIFY(t.shows(2));

        // A day without entries starts at 09:00; after other time, at its latest end.
        t.c->focusCell(intRow, 1);
        QVERIFY(t.key(Qt::Key_Period, "."));
        t.c->setEditText(QStringLiteral("0.5"));
        t.c->endEdit(End::backtab);
        QCOMPARE(t.c->focus(), (GridMove::Cell {intRow, 0}));
        QVERIFY(t.shows(3));

        std::vector<TimeEntry> created;
        for (const TimeEntry &e : t.s.liveStored()) {
            if (e.projectId == std::optional<QString>(QStringLiteral("p-int")))
                created.push_back(e);
        }
        QCOMPARE(created.size(), size_t(2));
        QCOMPARE(created[0].localDate, tuesday);
        QCOMPARE(created[0].startAt, at(1, 10, 30));
        QCOMPARE(created[0].endAt, std::optional<qint64>(at(1, 11)));
        QCOMPARE(created[1].localDate, wednesday);
        QCOMPARE(created[1].startAt, at(2, 9));
        QCOMPARE(created[1].endAt, std::optional<qint64>(at(2, 11)));
        // The project's defaults: not billable, the member's own rate.
        QVERIFY(!created[1].billable);
        QCOMPARE(created[1].rateCents, std::optional<qint64>(6000));
        QVERIFY(created[1].description.isEmpty() && created[1].tagIds.isEmpty());
        // A billable row without entries: the tip names the money at the project's rate.
        t.c->addRow(QStringLiteral("p-web|t-design"));
        t.c->beginEdit(t.rowOf(QStringLiteral("p-web|t-design")), 2, t.c->sheet().rows, QStringLiteral("2"));
        QCOMPARE(t.tip(QStringLiteral("p-web|t-design"))->text, QStringLiteral("New entry, 2:00 \u00b7 adds $200.00"));
        t.c->endEdit(End::escape);
        // Typed totals register no undo action.
        QVERIFY(!t.s.undo.canUndo());
    }

    // The mended case: a timer started yesterday still runs, so the day's
    // latest end is today; the new entry must still land on yesterday.
    void anOvernightTimerLeavesTheNewEntryOnItsDay()
    {
        Screen t;
        QVERIFY(t.start());
        t.s.model->startTimer(draftFor(QString(), QStringLiteral("p-web")), at(0, 22));
        t.c->addRow(QStringLiteral("p-int|"));
        QVERIFY(t.shows(1));
        const int webRow = t.rowOf(QStringLiteral("p-web|"));
        const int intRow = t.rowOf(QStringLiteral("p-int|"));

        // The running cell cannot be opened: a notice, but the focus moves there.
        t.c->focusCell(intRow, 3);
        QVERIFY(t.key(Qt::Key_Return));
        QVERIFY(t.c->edit());
        t.c->endEdit(End::escape);
        QVERIFY(!t.c->edit());
        QCOMPARE(t.host.keyFocus.back(), W::KeyFocus::take);
        t.c->beginEdit(webRow, 0, t.c->sheet().rows, std::nullopt);
        QVERIFY(!t.c->edit());
        QCOMPARE(t.c->focus(), (GridMove::Cell {webRow, 0}));
        QCOMPARE(
            t.s.toastMessage(), QStringLiteral("A timer is running on this day. Stop it to change the time here."));

        t.c->beginEdit(intRow, 0, t.c->sheet().rows, QStringLiteral("1"));
        QCOMPARE(t.tip(QStringLiteral("p-int|"))->text, QStringLiteral("New entry, 1:00"));
        t.c->endEdit(End::enter);
        QVERIFY(t.shows(2));
        const auto created = std::find_if(t.c->entries().begin(), t.c->entries().end(),
            [](const TimeEntry &e) { return e.projectId == std::optional<QString>(QStringLiteral("p-int")); });
        QCOMPARE(created->localDate, monday);
        QCOMPARE(created->startAt, at(0, 23));
        QCOMPARE(t.c->sheet().rows[size_t(intRow)].cells[0].seconds, qint64(3600));
    }

    void clearingACellAsksBeforeDeleting()
    {
        Screen t;
        QVERIFY(t.start());
        const QString id = t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        QVERIFY(t.shows(1));
        t.c->focusCell(0, 1);

        QVERIFY(t.key(Qt::Key_Delete));
        QCOMPARE(*t.c->edit(), (W::CellEditing {"p-web|", tuesday, "", false}));
        QCOMPARE(*t.tip(QStringLiteral("p-web|")),
            (CellTip {QStringLiteral("Deletes the entry \u00b7 takes off $100.00"), CellTip::Tone::warn}));
        t.c->endEdit(End::enter);
        QVERIFY(!t.c->edit());
        QCOMPARE(t.c->confirmDelete()->id, id);
        QCOMPARE(t.host.questions.size(), size_t(1));
        QCOMPARE(t.host.questions[0].message, QStringLiteral("Delete the 1:00 entry on Tuesday?"));
        QCOMPARE(t.host.questions[0].detail, QStringLiteral("Clearing the cell deletes its only entry."));
        QVERIFY(!t.s.stored(id)->isDeleted());

        // Cancel keeps the entry and gives the grid the keys back.
        t.host.keyFocus.clear();
        t.host.answers[0](W::DeleteAnswer::cancel);
        QVERIFY(!t.c->confirmDelete());
        QCOMPARE(t.host.keyFocus, std::vector {W::KeyFocus::take});
        QVERIFY(!t.s.stored(id)->isDeleted());

        // Asked again: "Delete Entry" deletes, undoably; a late second answer does nothing more.
        QVERIFY(t.key(Qt::Key_Backspace));
        t.c->endEdit(End::enter);
        QCOMPARE(t.host.questions.size(), size_t(2));
        t.host.answers[1](W::DeleteAnswer::deleteEntry);
        QVERIFY(!t.c->confirmDelete());
        // Never synced, so no row is kept for it.
        QVERIFY(!t.s.stored(id) || t.s.stored(id)->isDeleted());
        QCOMPARE(t.s.undo.undoActionName(), QStringLiteral("Delete Entry"));
        QCOMPARE(t.s.toastMessage(), QStringLiteral("Deleted the entry."));
        t.host.answers[1](W::DeleteAnswer::deleteEntry);
        t.host.answers[0](W::DeleteAnswer::deleteEntry);
        QVERIFY(t.shows(0));
        QCOMPARE(t.s.liveStored().size(), size_t(0));

        t.s.undo.undo();
        QVERIFY(t.shows(1));

        // Dismissed any other way: the question is gone, the keys stay where they are.
        QVERIFY(t.key(Qt::Key_Backspace));
        t.c->endEdit(End::enter);
        t.host.keyFocus.clear();
        t.host.answers[2](W::DeleteAnswer::dismiss);
        QVERIFY(!t.c->confirmDelete());
        QVERIFY(t.host.keyFocus.empty());
        QCOMPARE(t.s.liveStored().size(), size_t(1));
    }

    void refusalsAndBadTexts()
    {
        Screen t;
        QVERIFY(t.start());
        t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        t.add(QStringLiteral("p-web"), at(1, 13), at(1, 13, 30));
        t.add(QStringLiteral("p-int"), at(0, 9), at(0, 10));
        QVERIFY(t.shows(3));
        const int webRow = t.rowOf(QStringLiteral("p-web|"));
        const std::vector<TimeEntry> before = t.s.liveStored();

        // Several entries: the refusal while typing, then as a notice; the focus moves on.
        t.c->focusCell(webRow, 1);
        QVERIFY(t.key(Qt::Key_Backspace));
        const QString refusal = QStringLiteral(
            "This day has 2 entries and the last one is only 0:30. To take off 1:30, adjust it in the Day or "
            "Calendar view.");
        QCOMPARE(*t.tip(QStringLiteral("p-web|")), (CellTip {refusal, CellTip::Tone::warn}));
        t.c->endEdit(End::enter);
        QVERIFY(!t.c->edit());
        QCOMPARE(t.s.toastMessage(), refusal);
        QCOMPARE(t.s.h.clock->durations(Wait::ToastDismissal).back(), qint64(4000));
        QCOMPARE(t.c->focus(), (GridMove::Cell {std::min(webRow + 1, 1), 1}));
        QVERIFY(t.host.questions.empty());

        // A bad text: Return and Tab beep and keep the edit; leaving the field drops it with the reason.
        t.c->focusCell(webRow, 1);
        QVERIFY(t.key(Qt::Key_H, "h"));
        t.c->setEditText(QStringLiteral("h2"));
        QCOMPARE(t.tip(QStringLiteral("p-web|"))->tone, CellTip::Tone::bad);
        t.c->endEdit(End::enter);
        t.c->endEdit(End::tab);
        t.c->endEdit(End::backtab);
        QCOMPARE(t.host.beeps, 3);
        QCOMPARE(t.c->edit()->text, QStringLiteral("h2"));
        t.c->endEdit(End::blur);
        QVERIFY(!t.c->edit());
        QCOMPARE(t.s.toastMessage(), QStringLiteral("\u201Ch2\u201D isn't a duration. Try 3h, 1.5, 90m or 1:30."));

        // Escape after typing leaves everything as it was.
        QVERIFY(t.key(Qt::Key_Return));
        t.c->setEditText(QStringLiteral("8"));
        t.host.keyFocus.clear();
        t.c->endEdit(End::escape);
        QVERIFY(!t.c->edit());
        QCOMPARE(t.host.keyFocus, std::vector {W::KeyFocus::take});

        // An unchanged total saves nothing.
        t.c->beginEdit(webRow, 1, t.c->sheet().rows, std::nullopt);
        QCOMPARE(*t.tip(QStringLiteral("p-web|")), (CellTip {QStringLiteral("No change"), CellTip::Tone::quiet}));
        t.c->endEdit(End::enter);
        QCOMPARE(t.s.liveStored(), before);

        // A locked cell cannot be opened.
        TimeEntry locked = t.s.liveStored().front();
        QCOMPARE(locked.projectId, std::optional<QString>(QStringLiteral("p-int")));
        locked.lockedAt = noon;
        // As a pull would bring it: no sync round may be under way to write over it.
        QVERIFY(t.s.settle());
        t.s.model->db()->write([&](Db &db) { EntryStore::saveRows(db, {locked}); });
        QTRY_VERIFY(t.c->entries().front().isLocked());
        t.c->beginEdit(t.rowOf(QStringLiteral("p-int|")), 0, t.c->sheet().rows, QStringLiteral("3"));
        QVERIFY(!t.c->edit());
        QCOMPARE(t.s.toastMessage(),
            QStringLiteral("This day has invoiced or locked time. To change it, adjust it in "
                           "the Day or Calendar view."));
    }

    void tabInTheLastCellGivesTheGridTheKeys()
    {
        Screen t;
        QVERIFY(t.start());
        const QString id = t.add(QStringLiteral("p-web"), at(6, 9), at(6, 10));
        QVERIFY(t.shows(1));
        t.c->focusCell(0, 6);
        QVERIFY(t.key(Qt::Key_Return));
        t.c->setEditText(QStringLiteral("2h"));
        t.host.keyFocus.clear();
        t.c->endEdit(End::tab);
        QCOMPARE(t.s.stored(id)->endAt, std::optional<qint64>(at(6, 11)));
        QCOMPARE(t.c->focus(), (GridMove::Cell {0, 6}));
        QCOMPARE(t.host.keyFocus, std::vector {W::KeyFocus::take});
        // And Tab on the grid there goes on to the window; Shift+Tab goes back.
        QVERIFY(!t.key(Qt::Key_Tab, "\t"));
        QVERIFY(t.key(Qt::Key_Backtab, QString(), Qt::ShiftModifier));
        QCOMPARE(t.c->focus(), (GridMove::Cell {0, 5}));
    }

    void keysMoveTheFocusAndOpenTheList()
    {
        Screen t;
        QVERIFY(t.start());
        QVERIFY(!t.key(Qt::Key_Return)); // no rows: every key goes on
        QVERIFY(!t.key(Qt::Key_Space, " "));
        t.add(QStringLiteral("p-web"), at(1, 9), at(1, 10));
        QVERIFY(t.shows(1));

        t.c->focusCell(0, 1);
        t.host.pins.clear();
        QVERIFY(t.key(Qt::Key_Right));
        QCOMPARE(t.c->focus(), (GridMove::Cell {0, 2}));
        QCOMPARE(t.host.pins, QStringList {wednesday});
        QCOMPARE(t.host.keyFocus.back(), W::KeyFocus::take);
        QVERIFY(t.key(Qt::Key_End));
        QCOMPARE(t.host.pins.back(), QStringLiteral("2024-03-10"));

        // Space lists a cell's entries; on an empty cell it does nothing, but is handled.
        QVERIFY(t.key(Qt::Key_Space, " "));
        QVERIFY(!t.c->listing());
        QVERIFY(t.key(Qt::Key_Home));
        QVERIFY(t.key(Qt::Key_Right));
        QVERIFY(t.key(Qt::Key_Space, " "));
        QCOMPARE(t.c->listing(), std::optional<QString>(QStringLiteral("p-web|@2024-03-05")));

        // What the row draws follows the focus and whether the grid holds the keys.
        QCOMPARE(t.c->selectedCol(0), std::optional<int>(1));
        QVERIFY(!t.c->focusedCol(0));
        t.c->setGridFocused(true);
        QCOMPARE(t.c->focusedCol(0), std::optional<int>(1));
        QVERIFY(!t.c->selectedCol(1));

        t.c->openDay(tuesday);
        QCOMPARE(t.host.opened, QStringList {tuesday});
        QVERIFY(!t.key(Qt::Key_Right, QString(), Qt::ControlModifier));
    }
};

QTEST_GUILESS_MAIN(WeekEditingTest)
#include "tst_week_editing.moc"
