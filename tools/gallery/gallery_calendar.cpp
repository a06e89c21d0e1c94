// The calendar views in the gallery: the day timeline and the week calendar,
// each at rest and in the middle of a drag, with the block editor and the
// gap-fill popovers.
//
// For these shots the fixture gets a few entries of its own for as long as
// they are drawn: one overlapping Monday's first entry and one overlapping
// today's ticket queue (blocks side by side), and a late one on Monday that
// leaves an hour and a half untracked before it.

#include "Gallery.h"

#include "calendar/DayTimelineView.h"
#include "calendar/WeekCalendarView.h"
#include "model/AppModel.h"
#include "store/EntryStore.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Extra entries for the shots, written straight into the fixture's
// database and taken out again when the shots are done.
class ExtraEntries {
public:
    explicit ExtraEntries(Gallery &g)
        : m_g(g)
    {
        const QString member = QString::fromLatin1(GalleryFixture::memberId);
        const auto make = [&](const char *id, const char *day, int from, int to, const char *project,
                              const char *description, bool billable) {
            TimeEntry e;
            e.id = QString::fromLatin1(id);
            e.memberId = member;
            e.projectId = QString::fromLatin1(project);
            e.description = QString::fromLatin1(description);
            e.startAt = g.fixture().at(QString::fromLatin1(day), from);
            e.endAt = g.fixture().at(QString::fromLatin1(day), to);
            e.localDate = QString::fromLatin1(day);
            e.billable = billable;
            e.currency = QStringLiteral("USD");
            if (billable)
                e.rateCents = 11000;
            e.rev = 1;
            e.updatedAt = e.startAt;
            m_entries.push_back(e);
        };
        make("g-planning", "2024-05-13", 9 * 60 + 30, 10 * 60 + 15, "p-internal", "Sprint planning", false);
        make("g-release", "2024-05-13", 18 * 60 + 15, 19 * 60, "p-mobile", "Release check", true);
        make("g-pairing", "2024-05-15", 11 * 60, 11 * 60 + 40, "p-research", "Pairing with Sam", false);
        g.model().db()->write([&](Db &db) { EntryStore::saveRows(db, m_entries); });
        Gallery::settle(80);
    }

    ~ExtraEntries()
    {
        m_g.model().db()->write([&](Db &db) {
            for (const TimeEntry &e : m_entries)
                db.remove<TimeEntry>(e.id);
        });
        Gallery::settle(80);
    }

private:
    Gallery &m_g;
    std::vector<TimeEntry> m_entries;
};

std::vector<TimeEntry> dayEntries(Gallery &g, const QString &day)
{
    return g.model().db()->read([&](Db &db) {
        return EntryStore::entriesInRange(db, QString::fromLatin1(GalleryFixture::memberId), day, day);
    });
}

// The stage's window and an open popover together, as the screen shows them.
void shootWithPopover(Gallery &g, GalleryStage &stage, Popover *popover, const QString &state)
{
    Gallery::settle(120);
    QRect area = stage.window()->frameGeometry();
    if (popover && popover->isVisible())
        area |= popover->frameGeometry();
    area = area.adjusted(-8, -8, 8, 8);
    QScreen *screen = QGuiApplication::primaryScreen();
    g.save(state, screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage());
}

// Drives the canvas's drag as a pointer would, without letting it end in a write.
void dragTo(EntryCanvas *canvas, QPointF from, QPointF to)
{
    canvas->state().drag.update(from - canvas->origin(), from - canvas->origin(), canvas->grid());
    canvas->state().drag.update(from - canvas->origin(), to - canvas->origin(), canvas->grid());
    canvas->stateChanged();
}

void endDrag(EntryCanvas *canvas)
{
    canvas->state().drag.cancel();
    canvas->state().drag.end(canvas->grid());
    canvas->stateChanged();
}

void renderDayTimeline(Gallery &g)
{
    g.fixture().reset(true);
    ExtraEntries extra(g);
    const QString today = QString::fromLatin1(GalleryFixture::today);
    auto *view = new DayTimelineView(g.model(), &g.undoManager(), 54);
    view->setDay(today);
    view->setTitle(QStringLiteral("Today"));
    view->setEntries(dayEntries(g, today));
    GalleryStage stage(g, view, {300, 640}, GalleryStage::Backdrop::background, 12);
    Gallery::settle(250);
    view->scrollArea()->verticalScrollBar()->setValue(int(view->canvas()->hourY(8) - 4));
    view->setSelection(QStringLiteral("e-running"));
    stage.shoot("today");

    // The morning's first block dragged down by three quarters of an hour.
    DayTimelineCanvas *canvas = view->canvas();
    std::optional<QRectF> first;
    for (const TimeEntry &e : canvas->entries()) {
        if (e.description == u"Homepage layout")
            first = canvas->blockRectOf(e.id);
    }
    if (first) {
        const QPointF grab = first->center();
        dragTo(canvas, grab, grab + QPointF(0, 54 * 0.75));
        stage.shoot("drag-move");
        endDrag(canvas);
    }
    // A new entry drawn over the empty evening.
    const QPointF from(canvas->origin().x() + 60, canvas->hourY(16) + 6);
    dragTo(canvas, from, from + QPointF(0, 54 * 1.2));
    view->scrollArea()->verticalScrollBar()->setValue(int(canvas->hourY(12)));
    stage.shoot("drag-create");
    endDrag(canvas);
}

void renderWeekCalendar(Gallery &g)
{
    g.fixture().reset(true);
    ExtraEntries extra(g);
    auto *view = new WeekCalendarView(g.model(), &g.undoManager());
    view->setWeekStart(QStringLiteral("2024-05-13"));
    GalleryStage stage(g, view, {1180, 760}, GalleryStage::Backdrop::background);
    Gallery::settle(300);
    stage.shoot("week");

    WeekGridCanvas *grid = view->grid();
    // Tuesday's afternoon block moved to Thursday, an hour later.
    std::optional<QRectF> block;
    for (const TimeEntry &e : view->entries()) {
        if (e.localDate == u"2024-05-14" && e.description == u"Ticket queue")
            block = grid->blockRectOf(e.id);
    }
    if (block) {
        const double columnWidth = (grid->width() - WeekCalendar::gutter) / 7;
        const QPointF grab = block->center();
        dragTo(grid, grab, grab + QPointF(2 * columnWidth, 46));
        stage.shoot("drag-move");
        endDrag(grid);
    }
    const double columnWidth = (grid->width() - WeekCalendar::gutter) / 7;
    const QPointF from(WeekCalendar::gutter + 4.5 * columnWidth, WeekGridCanvas::topMargin + 9.5 * 46);
    dragTo(grid, from, from + QPointF(0, 46 * 1.5));
    stage.shoot("drag-create");
    endDrag(grid);

    // A click on Monday's first block opens its editor.
    for (const TimeEntry &e : view->entries()) {
        if (e.localDate == u"2024-05-13" && e.description == u"Homepage layout") {
            grid->state().selectedId = e.id;
            grid->state().editingId = e.id;
        }
    }
    grid->stateChanged();
    shootWithPopover(g, stage, grid->editorPopover(), QStringLiteral("editor"));
    grid->state().editingId.reset();
    grid->stateChanged();

    // Monday's evening gap opens the gap-fill form.
    const BlockDrag::Grid::Day &monday = grid->grid().days[0];
    for (const DayTimeline::Gap &gap : monday.gaps) {
        if (gap.end - gap.start == 5400)
            grid->state().filling = GapRef {QStringLiteral("2024-05-13"), gap};
    }
    view->scrollArea()->verticalScrollBar()->setValue(int(WeekGridCanvas::topMargin + 12 * 46));
    grid->stateChanged();
    shootWithPopover(g, stage, grid->gapPopover(), QStringLiteral("gap-fill"));
    grid->state().filling.reset();
    grid->stateChanged();
}

[[maybe_unused]] const bool registered
    = registerGalleryView("dayTimeline", renderDayTimeline) && registerGalleryView("weekCalendar", renderWeekCalendar);

} // namespace
