// The timer controls and the recent lists in the gallery: the dock idle and
// running, the quick-entry line with its chips, the composer, the sync
// badge's states, the recent-days list with pinned headers and expanded
// groups, and the start-again list.

#include "Gallery.h"

#include "controls/Popover.h"
#include "model/AppModel.h"
#include "store/EntryStore.h"
#include "timer/QuickEntryField.h"
#include "timer/RecentDaysList.h"
#include "timer/RecentGroupRow.h"
#include "timer/StartAgainList.h"
#include "timer/SyncBadge.h"
#include "timer/TimerComposer.h"
#include "timer/TimerDock.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Draws the timer controls and entry lists as pictures, with real widgets on the fixture's model.
// The usual path is to reset the fixture to idle or running, put a new widget on a GalleryStage,
// drive it by keys, events or model changes, and shoot it under a state name. The settle calls
// between a change and its shot let pending work reach the widgets. The model is shared by the
// views, so the extra rows and the altered running entry are put back after their pictures. The
// initializer at the end registers the render functions under the names main looks up.
void typeInto(QLineEdit *edit, const QString &text)
{
    Gallery::focus(edit);
    edit->selectAll();
    QTest::keyClicks(edit, text);
    Gallery::settle();
}

// Groups of several entries, as the fixture's days have none: a second
// "homepage layout" today (typed in lower case, with a trailing space) and
// two more "Ticket queue" yesterday. Written as the server's rows and
// deleted the same way afterwards, so no other view sees them.
class ExtraEntries {
public:
    // Keeps the reference for the destructor, which writes again, so the Gallery must outlive this
    // object.
    explicit ExtraEntries(Gallery &g)
        : m_g(g)
    {
        // Times are minutes into the day: 12 * 60 + 20 is 740, which is 12:20.
        m_entries = {make("x-home", "2024-05-15", 12 * 60 + 20, 12 * 60 + 50, "p-website", "homepage layout "),
            make("x-ticket-1", "2024-05-14", 16 * 60 + 50, 17 * 60 + 20, "p-support", "Ticket queue"),
            make("x-ticket-2", "2024-05-14", 17 * 60 + 30, 17 * 60 + 45, "p-support", "Ticket queue")};
        m_entries[0].taskId = QStringLiteral("t-design");
        m_entries[0].billable = true;
        m_entries[0].rateCents = 12000;
        write(m_entries);
    }

    // Writes the same ids again with deletedAt set instead of removing the rows. Each rev goes
    // from 1 to 2, so the deletion counts as a later revision than the insert.
    ~ExtraEntries()
    {
        std::vector<TimeEntry> gone = m_entries;
        for (TimeEntry &e : gone) {
            e.deletedAt = m_g.fixture().now();
            ++e.rev;
        }
        write(gone);
    }

private:
    // The start, the end and localDate all come from the same day string, so an entry's instants
    // and its date agree in whatever zone the model's Days works.
    TimeEntry make(const char *id, const char *day, int from, int to, const char *project, const char *description)
    {
        const Days days = m_g.model().days();
        TimeEntry e;
        e.id = QString::fromLatin1(id);
        e.memberId = QString::fromLatin1(GalleryFixture::memberId);
        e.projectId = QString::fromLatin1(project);
        e.description = QString::fromLatin1(description);
        e.startAt = days.epochSecond(QString::fromLatin1(day), from);
        e.endAt = days.epochSecond(QString::fromLatin1(day), to);
        e.localDate = QString::fromLatin1(day);
        e.currency = QStringLiteral("USD");
        e.rev = 1;
        return e;
    }

    // Used for both adding and deleting. The longer wait gives the model time to follow the
    // database before a widget is built or shot.
    void write(const std::vector<TimeEntry> &entries)
    {
        m_g.model().db()->write([&](Db &db) { EntryStore::saveRows(db, entries); });
        Gallery::settle(120);
    }

    Gallery &m_g;
    std::vector<TimeEntry> m_entries;
};

// Sends the enter or leave event straight to the widget, so the picture does not depend on where
// the real pointer is. sendEvent delivers before it returns, which is why the events can live on
// the stack.
void hover(QWidget *widget, bool on)
{
    if (on) {
        QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
    Gallery::settle();
}

// Each state has its own block, so its stage is gone before the fixture is reset or the next dock
// is built.
void renderTimerDock(Gallery &g)
{
    const QSize size(980, 0);
    g.fixture().reset(false);
    {
        GalleryStage stage(
            g, new TimerDock(&g.model(), &g.undoManager()), size, GalleryStage::Backdrop::background, 16);
        stage.shoot("idle");
    }
    {
        auto *dock = new TimerDock(&g.model(), &g.undoManager());
        GalleryStage stage(g, dock, size, GalleryStage::Backdrop::background, 16);
        typeInto(dock->quickEntry()->lineEdit(), QStringLiteral("Homepage polish @website #urgent #launch 1h30"));
        stage.shoot("typing");
    }
    g.fixture().reset(true);
    {
        auto *dock = new TimerDock(&g.model(), &g.undoManager());
        GalleryStage stage(g, dock, size, GalleryStage::Backdrop::background, 16);
        stage.shoot("running");
        dock->openEditor();
        Gallery::settle(80);
        // The editor is grabbed by itself and saved, not shot with the stage. It exists only after
        // openEditor has taken effect, hence the wait and the null check.
        if (dock->editor())
            g.save(QStringLiteral("editor"), dock->editor()->grab().toImage());
        dock->closeEditor();
    }
    {
        // As wide as in the narrowest window: the summary line cut with "…", its time whole.
        GalleryStage stage(
            g, new TimerDock(&g.model(), &g.undoManager()), {700, 0}, GalleryStage::Backdrop::background, 16);
        stage.shoot("running-narrow");
    }
    {
        // A running entry without description, project or rate.
        const TimeEntry original = *g.model().running();
        // Needs the running entry from reset(true), since running() is dereferenced above. The
        // copy keeps the id, so the write concerns the same entry, while the untouched original is
        // held for writing back.
        TimeEntry bare = original;
        bare.description.clear();
        bare.projectId.reset();
        bare.taskId.reset();
        bare.billable = false;
        g.model().db()->write([&](Db &db) { EntryStore::saveRows(db, {bare}); });
        Gallery::settle(120);
        GalleryStage stage(
            g, new TimerDock(&g.model(), &g.undoManager()), size, GalleryStage::Backdrop::background, 16);
        stage.shoot("running-bare");
        g.model().db()->write([&](Db &db) { EntryStore::saveRows(db, {original}); });
        Gallery::settle(120);
    }
    // Ends on a fresh running fixture, because a view such as renderSyncBadge takes the fixture as
    // it finds it.
    g.fixture().reset(true);
}

void renderQuickEntry(Gallery &g)
{
    // The line is the draft's description: each state sets the draft.
    const auto showLine = [&](const QString &line) {
        // Starts from a new draft each time, so nothing but the line differs between two states.
        EntryDraft draft;
        draft.description = line;
        g.model().setDraft(draft);
    };
    g.fixture().reset(false);
    {
        // One field serves all the idle states and is changed only through the model. The empty
        // shot comes first, before any line is set.
        GalleryStage stage(g, new QuickEntryField(&g.model()), {600, 0}, GalleryStage::Backdrop::background, 12);
        stage.shoot("empty");
        // The markup line holds tags and an ampersand inside the description and inside hashtags.
        // If a label took it as rich text, the tags would vanish and the word would turn bold.
        const std::pair<const char *, QString> states[] {
            {"plain", QStringLiteral("Call with the client")},
            {"chips", QStringLiteral("Homepage polish @website #URGENT #launch 1h30")},
            {"billable", QStringLiteral("Invoice run @support $ 45m")},
            {"spaces", QStringLiteral("   ")},
            {"markup", QStringLiteral("Fix <b>bold</b> tag #<b>bold</b> #R&D")},
        };
        for (const auto &[state, line] : states) {
            showLine(line);
            stage.shoot(QString::fromLatin1(state));
        }
    }
    g.fixture().reset(true);
    {
        GalleryStage stage(g, new QuickEntryField(&g.model()), {600, 0}, GalleryStage::Backdrop::background, 12);
        stage.shoot("running");
    }
    // The draft belongs to the model, not to the field on the stage, so it is emptied here for the
    // views that follow.
    g.model().setDraft(EntryDraft());
}

void renderSyncBadge(Gallery &g)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(10);
    const QString name = QStringLiteral("Kestrel Works");
    // Uses the fixture's clock instead of the real one, so the age of the last sync is the same on
    // every run.
    const SyncStatus synced = SyncStatus::synced(QDateTime::fromSecsSinceEpoch(g.fixture().now()));
    const std::vector<SyncBadgeState::Inputs> rows {
        {false, synced, true, 0, 0, name},
        {false, synced, true, 4, 0, name},
        {false, SyncStatus::syncing(), true, 2, 0, name},
        {false, SyncStatus::offline(QStringLiteral("The network is down.")), false, 3, 0, name},
        {false, SyncStatus::failed(QStringLiteral("The server answered 500.")), true, 1, 0, name},
        {false, SyncStatus::idle(), false, 0, 0, QStringLiteral("Kestrelmoor")},
        {false, synced, true, 4, 2, name},
        {false, synced, false, 0, 0, name},
        {true, synced, true, 0, 0, name},
    };
    for (const SyncBadgeState::Inputs &inputs : rows) {
        // Built without a model, so the badge shows just the state given to it. That allows states
        // the fixture is never in, such as offline or failed.
        auto *badge = new SyncBadge(nullptr);
        // The tooltip's times are worked out in UTC, whatever the zone of the machine.
        badge->setState(SyncBadgeState::of(inputs), SyncBadgeState::tooltip(inputs.status, QTimeZone::utc()));
        layout->addWidget(badge);
    }
    GalleryStage stage(g, column, {280, 0});
    stage.shoot("states");
    {
        // This badge gets the model and works out its own state, unlike the column above.
        GalleryStage live(g, new SyncBadge(&g.model()), {280, 0}, GalleryStage::Backdrop::canvas, 12);
        live.shoot("fixture");
    }
}

void renderTimerComposer(Gallery &g)
{
    const QSize size(340, 0);
    g.fixture().reset(false);
    {
        // The callback does nothing, but it is set, unlike in the small composer below, which
        // takes the default options.
        GalleryStage stage(g, new TimerComposer(&g.model(), {.large = true, .onPickProject = [] {}}), size,
            GalleryStage::Backdrop::background, 16);
        stage.shoot("large-idle");
    }
    g.fixture().reset(true);
    {
        auto *composer = new TimerComposer(&g.model(), {.large = true, .onPickProject = [] {}});
        GalleryStage stage(g, composer, size, GalleryStage::Backdrop::background, 16);
        stage.shoot("large-running");
        // The same composer is shot again with the focus in its line, so the two pictures differ
        // by the focus alone.
        Gallery::focus(composer->lineEdit());
        stage.shoot("large-focused");
    }
    {
        GalleryStage stage(g, new TimerComposer(&g.model(), {}), size, GalleryStage::Backdrop::background, 16);
        stage.shoot("small-running");
    }
}

// The panel's list: 372 wide, at most 380 high.
RecentDaysList *recentList(Gallery &g)
{
    // The list has no parent until the caller gives it to a stage. The pinned and pushed shots
    // need content taller than maxHeight, as the scroll bar otherwise has no range and stays at 0.
    return new RecentDaysList(&g.model(), {.shortcuts = true, .maxHeight = 380, .onPickProject = {}, .onReveal = {}});
}

void renderRecentDays(Gallery &g)
{
    g.fixture().reset(true);
    // Added after the reset and declared outside the stage's block, so the rows are deleted only
    // once the list is gone.
    ExtraEntries extra(g);
    const QSize size(372, 0);
    {
        auto *list = recentList(g);
        GalleryStage stage(g, list, size, GalleryStage::Backdrop::canvas);
        stage.shoot("top");
        for (RecentGroupRow *row : list->rows()) {
            // A group of one entry has nothing to unfold. The extra entries make sure there are
            // groups of two or more.
            if (row->look().count >= 2)
                list->setExpanded(row->group().id(), true);
        }
        Gallery::settle(60);
        stage.shoot("expanded");
        // The second day's rows under its pinned header, the first row hovered.
        const std::vector<RecentDays::Day> &days = list->days();
        if (days.size() > 1) {
            // Scrolls 60 pixels past the top of the second day's header: a header at 400 gives
            // 460, so it has to be pinned to stay in view.
            const int y = list->header(days[1].date)->y() + 60;
            list->scrollArea()->verticalScrollBar()->setValue(y);
        }
        Gallery::settle(60);
        stage.shoot("pinned");
        // Stops 12 pixels short of the third day's header: at 500 the value is 488. The next
        // header then sits 12 pixels below the top edge and pushes the pinned one partly out. With
        // two days the first header is used instead.
        const int pushed = list->header(days.size() > 2 ? days[2].date : days[0].date)->y() - 12;
        list->scrollArea()->verticalScrollBar()->setValue(pushed);
        Gallery::settle(60);
        stage.shoot("pushed");
        // Back to the top, so the row to be hovered is in view.
        list->scrollArea()->verticalScrollBar()->setValue(0);
        if (!list->rows().empty()) {
            hover(list->rows()[1], true);
            stage.shoot("hover");
            hover(list->rows()[1], false);
        }
    }
}

// Both lists show the same running fixture and differ only in the last argument and the width.
void renderStartAgain(Gallery &g)
{
    g.fixture().reset(true);
    {
        GalleryStage stage(g, new StartAgainList(&g.model(), 8, false), {240, 0});
        stage.shoot("sidebar");
    }
    {
        GalleryStage stage(g, new StartAgainList(&g.model(), 8, true), {300, 0});
        stage.shoot("shortcuts");
    }
}

// Evaluated during static initialization, so the views are known when main asks for them. The &&
// chain stops at the first registration that returns false, leaving the later views unregistered.
[[maybe_unused]] const bool registered = registerGalleryView("timerDock", renderTimerDock)
    && registerGalleryView("quickEntryField", renderQuickEntry) && registerGalleryView("syncBadge", renderSyncBadge)
    && registerGalleryView("timerComposer", renderTimerComposer)
    && registerGalleryView("recentDaysList", renderRecentDays)
    && registerGalleryView("startAgainList", renderStartAgain);

} // namespace
