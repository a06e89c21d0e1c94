// The Day section in the gallery: the day list with its summary and cards
// (running, billable with its amount, refused with its banner, locked,
// selected), the date chip's calendar, a card with a long description at
// its narrowest, the empty-day texts, and the gap-fill form in its popover.

#include "Gallery.h"

#include "calendar/DayListView.h"
#include "calendar/EntryMoveMenu.h"
#include "calendar/EntryRowView.h"
#include "calendar/GapFillView.h"
#include "controls/Popover.h"
#include "controls/QuickEntryInput.h"
#include "model/AppModel.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

DayListView *dayList(Gallery &g, const QString &day)
{
    auto *view = new DayListView(g.model(), &g.undoManager());
    view->setDay(day);
    return view;
}

// Until the day's cards are in.
void waitForCards(DayListView *view)
{
    if (!QTest::qWaitFor([view] { return view->range().loaded(); }, 3000))
        return;
    Gallery::settle(60);
}

// An entry of the day starting at a clock time, when it is there.
std::optional<QString> entryAt(Gallery &g, DayListView *view, int minute)
{
    const qint64 start = g.fixture().at(view->day(), minute);
    for (const TimeEntry &e : view->range().entries()) {
        if (e.startAt == start)
            return e.id;
    }
    return std::nullopt;
}

void renderDayList(Gallery &g)
{
    g.fixture().reset();
    {
        // Today: the running timer on top, the billable morning with its
        // amount, the selected ticket queue.
        DayListView *view = dayList(g, QString::fromLatin1(GalleryFixture::today));
        GalleryStage stage(g, view, {760, 560}, GalleryStage::Backdrop::background);
        waitForCards(view);
        view->setSelection(entryAt(g, view, 10 * 60 + 45));
        Gallery::settle(700);
        stage.shoot("today");
    }
    {
        // Yesterday: the afternoon's change was refused by the server.
        DayListView *view = dayList(g, QStringLiteral("2024-05-14"));
        GalleryStage stage(g, view, {760, 560}, GalleryStage::Backdrop::background);
        waitForCards(view);
        stage.shoot("refused");
    }
    {
        // A week back: the morning is in a locked period.
        DayListView *view = dayList(g, QStringLiteral("2024-05-07"));
        GalleryStage stage(g, view, {760, 560}, GalleryStage::Backdrop::background);
        waitForCards(view);
        stage.shoot("locked");
    }
    {
        // A Saturday: nothing tracked.
        DayListView *view = dayList(g, QStringLiteral("2024-05-11"));
        GalleryStage stage(g, view, {760, 420}, GalleryStage::Backdrop::background);
        waitForCards(view);
        stage.shoot("empty");
    }
}

// The date chip of a finished card, its calendar open.
void renderDateChip(Gallery &g)
{
    g.fixture().reset();
    DayListView *view = dayList(g, QString::fromLatin1(GalleryFixture::today));
    GalleryStage stage(g, view, {760, 560}, GalleryStage::Backdrop::background);
    waitForCards(view);
    const std::optional<QString> id = entryAt(g, view, 10 * 60 + 45);
    EntryRowView *card = id ? view->card(*id) : nullptr;
    if (!card)
        return;
    card->dayChip()->click();
    Gallery::settle(200);
    if (Popover *popover = card->dayChip()->popover()) {
        g.save(QStringLiteral("open"), Gallery::withPopup(stage.window(), popover));
        popover->close();
        Gallery::settle(60);
    }
}

// A card whose description is longer than its field, at its narrowest:
// the field reads from the start of the text.
void renderLongDescription(Gallery &g)
{
    g.fixture().reset();
    for (const TimeEntry &stored : g.model().recents()) {
        if (stored.isRunning() || stored.lockedAt || stored.invoiceId)
            continue;
        TimeEntry entry = stored;
        entry.description = QStringLiteral(
            "Investigate the checkout failures reported by support since the release, reproduce them against the "
            "staging pipeline, and coordinate the fix");
        auto *card = new EntryRowView(g.model(), entry, &g.undoManager());
        GalleryStage stage(g, card, {card->minimumSizeHint().width(), 0}, GalleryStage::Backdrop::background, 10);
        stage.shoot("narrowest");
        return;
    }
}

void renderEmptyDay(Gallery &g)
{
    for (const bool today : {true, false}) {
        auto *view = new EmptyDayView;
        view->setToday(today);
        GalleryStage stage(g, view, {640, 0}, GalleryStage::Backdrop::background);
        stage.shoot(today ? QStringLiteral("today") : QStringLiteral("otherDay"));
    }
}

void renderEntryEditor(Gallery &g)
{
    g.fixture().reset();
    const std::optional<TimeEntry> running = g.model().running();
    if (!running)
        return;
    auto *card = makeEntryEditor(g.model(), *running, &g.undoManager());
    GalleryStage stage(g, card, {}, GalleryStage::Backdrop::background, 10);
    stage.shoot("running");
}

void renderGapFill(Gallery &g)
{
    g.fixture().reset();
    auto *host = new QWidget;
    host->setMinimumSize(420, 300);
    GalleryStage stage(g, host);
    const QString today = QString::fromLatin1(GalleryFixture::today);
    const DayTimeline::Gap gap {g.fixture().at(today, 12 * 60 + 15), g.fixture().at(today, 13 * 60 + 2)};
    for (const char *state : {"empty", "typed"}) {
        auto *popover = new Popover(host);
        auto *form = new GapFillView(g.model(), gap);
        popover->setContent(form);
        popover->open(QRect(host->mapToGlobal(QPoint(40, 20)), QSize(120, 24)), Popover::Edge::bottom);
        Gallery::settle(80);
        if (QByteArray(state) == "typed") {
            form->line()->setText(QStringLiteral("Release notes @website #urgent $"));
            form->controller().pickProject(QStringLiteral("p-website"));
            Gallery::settle(40);
        }
        g.save(QString::fromLatin1(state), popover->grab().toImage());
        popover->close();
        delete popover;
    }
}

const bool dayListRegistered = registerGalleryView("dayList", renderDayList);
const bool emptyDayRegistered = registerGalleryView("emptyDay", renderEmptyDay);
const bool entryEditorRegistered = registerGalleryView("entryEditor", renderEntryEditor);
const bool gapFillRegistered = registerGalleryView("gapFill", renderGapFill);
const bool dateChipRegistered = registerGalleryView("dateChip", renderDateChip);
const bool longDescriptionRegistered = registerGalleryView("longDescription", renderLongDescription);

} // namespace
