/*
 * Paints days of entries and gaps, and turns presses, hovering and menu choices into changes.
 * Pointer positions go through toGrid() to m_state.drag; m_state makes an effect of the resulting
 * step or outcome, perform() applies it, and stateChanged() then brings popovers, cursor and
 * pixels in line. m_state says what should be open, while m_editor and m_gapForm hold what is
 * open; syncPopovers() settles the difference. New layouts arrive through setGrid() and new entry
 * data through entriesChanged().
 */
#include "calendar/EntryCanvas.h"

#include "calendar/BlockPainter.h"
#include "calendar/CanvasDamage.h"
#include "calendar/EntryActions.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "model/UndoManager.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Around a block: its border and the grip handles beyond its edges.
constexpr double blockMargin = 16;

} // namespace

EntryCanvas::EntryCanvas(AppModel &model, UndoManager *undoManager, BlockHost host, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_undoManager(undoManager)
    , m_host(host)
{
    // Without tracking, move events come only while a button is held, and nothing would light up
    // under a resting pointer.
    setMouseTracking(true);
    // The keyboard stays with the screen's key catcher or the field that has it.
    setFocusPolicy(Qt::NoFocus);
    CanvasAccessibility::install();
}

EntryCanvas::~EntryCanvas()
{
    // The popovers are children: closed now, while nothing of this canvas
    // is asked any more, rather than by the base class's destructor.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    for (Popover *popover : {m_editor.data(), m_gapForm.data()}) {
        if (popover) {
            // The closed signal runs a handler that writes to the slot and to m_state. Cutting the
            // connection first keeps the deletion from calling back into a canvas that is being
            // destroyed.
            popover->disconnect(this);
            delete popover;
        }
    }
    // The blocks' and gaps' elements leave the accessibility cache now, while
    // it certainly exists, not from its own teardown at exit.
    m_accessibility.clear();
}

AppModel &EntryCanvas::model() const
{
    return *m_model;
}

UndoManager *EntryCanvas::undoManager() const
{
    return m_undoManager;
}

// The pointer leads into entries(), so it must not be kept past a change of them; entriesChanged()
// looks the entry up afresh by its id.
const TimeEntry *EntryCanvas::loadedEntry(const QString &id) const
{
    for (const TimeEntry &entry : entries()) {
        if (entry.id == id)
            return &entry;
    }
    return nullptr;
}

// Gives the first segment found, in widget coordinates: an entry with segments in several columns
// is represented by the earliest column.
std::optional<QRectF> EntryCanvas::blockRectOf(const QString &entryId) const
{
    for (size_t c = 0; c < m_grid.days.size(); ++c) {
        for (const CalendarMath::Segment &segment : m_grid.days[c].segments) {
            if (segment.entry.id == entryId)
                return fromGrid(BlockDrag::blockRect(m_grid, int(c), segment));
        }
    }
    return std::nullopt;
}

std::optional<QRectF> EntryCanvas::gapRectOf(const GapRef &ref) const
{
    const QStringList days = dates();
    const qsizetype col = days.indexOf(ref.day);
    // A GapRef names its day by key, so it still finds its column after the columns shift. The
    // second test covers a list of dates longer than the current grid.
    if (col < 0 || size_t(col) >= m_grid.days.size())
        return std::nullopt;
    return fromGrid(gapRect(int(col), ref.gap));
}

// The item must come from the current grid: its column is used unchecked, and an item without a
// block is taken to hold a gap.
QRectF EntryCanvas::itemRect(const CanvasItems::Item &item) const
{
    if (const CalendarMath::Segment *segment = item.block())
        return fromGrid(BlockDrag::blockRect(m_grid, item.key.col, *segment));
    return fromGrid(gapRect(item.key.col, *item.gap()));
}

// Builds the click that a mouse release would have produced and sends it down the same path, as a
// single click, so that both ways of activating an item have the same effect.
void EntryCanvas::activate(const CanvasItems::Item &item)
{
    BlockDrag::Click click;
    if (const CalendarMath::Segment *segment = item.block())
        click = BlockDrag::BlockClick {segment->entry};
    else
        click = BlockDrag::GapClick {item.key.col, *item.gap()};
    perform(m_state.handleOutcome(click, dates(), false, blockClick()));
    stateChanged();
}

CanvasState::BlockClick EntryCanvas::blockClick() const
{
    // Decides whether a click also opens the editor: in the week calendar it does, elsewhere it
    // only selects.
    return m_host == BlockHost::Calendar ? CanvasState::BlockClick::SelectAndEdit : CanvasState::BlockClick::Select;
}

std::optional<CalendarMath::Segment> EntryCanvas::blockAt(const QPointF &point) const
{
    const QPointF at = toGrid(point);
    const BlockDrag::Hit hit = BlockDrag::hitTest(at.x(), at.y(), m_grid);
    if (!hit.block)
        return std::nullopt;
    const QRectF rect = BlockDrag::blockRect(m_grid, hit.col, hit.block->first);
    // A hit can lie in a resize zone beyond the block's edge. Tooltips and block menus answer only
    // on the block itself, hence this second test, made in grid coordinates on both sides.
    if (!rect.contains(at))
        return std::nullopt;
    return hit.block->first;
}

// `extra` is an additional area to repaint, already in widget coordinates, unlike the changed
// rectangles, which are converted here.
void EntryCanvas::setGrid(BlockDrag::Grid grid, const QRegion &extra)
{
    // Must run before the move below, since it compares the old grid with the new one. No value
    // means that everything is repainted; an empty list means that only `extra` is.
    const std::optional<std::vector<QRectF>> changed = CanvasDamage::changes(m_grid, grid, blockMargin);
    m_grid = std::move(grid);
    m_accessibility.gridChanged();
    if (!changed) {
        update();
        return;
    }
    QRegion dirty = extra;
    for (const QRectF &rect : *changed)
        dirty += fromGrid(rect).toAlignedRect();
    if (!dirty.isEmpty())
        update(dirty);
}

void EntryCanvas::entriesChanged()
{
    if (m_editor && !m_editorId.isEmpty()) {
        // An open editor is kept and handed the fresh entry rather than being built anew.
        if (const TimeEntry *entry = loadedEntry(m_editorId)) {
            if (m_updateEditor)
                m_updateEditor(*entry);
        } else if (m_state.editingId == m_editorId) {
            // Its entry is gone (deleted here or elsewhere): so is its block.
            m_state.editingId.reset();
        }
    }
    // Needed even with no editor open: one asked for before its entry was loaded may be able to
    // open now. It also closes the editor whose id was just cleared.
    syncPopovers();
}

// To be called after every change of m_state made here. Popovers come first, as opening or closing
// one can change the state again.
void EntryCanvas::stateChanged()
{
    syncPopovers();
    applyCursor();
    update();
    if (m_state.selectedId != m_shownSelection) {
        // Stored before the signal, so a slot that leads back here with the same selection does
        // not emit it again.
        m_shownSelection = m_state.selectedId;
        emit selectionChanged();
    }
}

// Applies the effect but refreshes nothing; callers follow it with stateChanged().
void EntryCanvas::perform(const CanvasState::Effect &effect)
{
    if (!m_model)
        return;
    m_state.perform(effect, *m_model, m_undoManager, dates(), entries());
    // The canvas takes no focus itself, so it can only ask for the keys to be directed to it.
    if (effect.focusKeys)
        emit keysWanted();
}

// ---- painting ----

void EntryCanvas::paintColumn(QPainter &p, int col, const QRegion &exposed) const
{
    if (col < 0 || size_t(col) >= m_grid.days.size() || !m_model)
        return;
    // The order is the stacking: gaps lie at the bottom, blocks above them, and the ghost of a
    // drag on top.
    const BlockDrag::Grid::Day &day = m_grid.days[size_t(col)];
    for (const DayTimeline::Gap &gap : day.gaps) {
        const QRectF rect = fromGrid(gapRect(col, gap));
        // The one pixel here and blockMargin for blocks are the same margins that hoverRegion()
        // marks. If these were smaller, a marked strip could be cleared without its item being
        // drawn again.
        if (exposed.intersects(rect.toAlignedRect().adjusted(-1, -1, 1, 1)))
            paintGap(p, rect, gap, m_hover.gap == gap);
    }

    const AppModel &model = *m_model;
    const std::optional<BlockDrag::Preview> &preview = m_state.drag.preview();
    const ColorScheme scheme = currentScheme();
    const Days days = model.days();
    for (const CalendarMath::Segment &segment : day.segments) {
        const QRectF rect = fromGrid(BlockDrag::blockRect(m_grid, col, segment));
        if (!exposed.intersects(rect.toAlignedRect().adjusted(-blockMargin, -blockMargin, blockMargin, blockMargin)))
            continue;
        const QString &id = segment.entry.id;
        BlockPainter::BlockState look;
        look.selected = m_state.selectedId == id;
        // A Create preview has no block of its own to fade.
        look.ghosted = preview && preview->kind != BlockDrag::Kind::Create && preview->entryId == id;
        look.hovered = m_hover.entryId == id;
        if (look.hovered)
            look.hoveredGrip = m_hover.grip;
        // Grips matter only where handles may show.
        const CalendarMath::Grips grips = look.hovered
            ? CalendarMath::grips(segment, day.segments, rect.height(), m_grid.pxPerMinute)
            : CalendarMath::Grips();
        BlockPainter::paintBlock(p, rect, segment, grips, m_host, look,
            model.projectColor(segment.entry.projectId, scheme), model.catalog(), model.now(), days);
    }

    // The ghost belongs to the preview's column, which need not be the one that holds the dragged
    // block.
    if (preview && preview->col == col) {
        // The entry may have gone while it was dragged; the ghost then falls back to blue, as for
        // a new block.
        const TimeEntry *entry = preview->entryId ? loadedEntry(*preview->entryId) : nullptr;
        const QColor color = preview->kind == BlockDrag::Kind::Create || !entry
            ? colorOf(palette::blue)
            : model.projectColor(entry->projectId, scheme);
        const DragVisuals::Ghost ghost = DragVisuals::ghost(*preview, day.start, m_grid.pxPerMinute, days);
        // With a grid that begins at minute 360, a start at 540 and 1.5 pixels a minute, this is
        // 270, to which the origin is added below.
        const double top = (preview->start - m_grid.firstMinute) * m_grid.pxPerMinute;
        BlockPainter::paintGhost(p, fromGrid(BlockDrag::blockArea(m_grid, col, 0)), top + origin().y(), ghost, color);
    }
}

// ---- pointer ----

void EntryCanvas::mousePressEvent(QMouseEvent *event)
{
    press(event, false);
}

void EntryCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click arrives as its own event; the
    // release that follows ends a double click.
    press(event, true);
}

void EntryCanvas::showEvent(QShowEvent *event)
{
    // The native window may not exist yet when the canvas is built, so the filter is installed on
    // showing. Being shown again in the same window changes nothing; in another window the filter
    // moves over.
    QWidget::showEvent(event);
    // Every press in the window counts for the context click, not only those
    // on the canvas: a plain click anywhere forgets it.
    QWindow *window = this->window()->windowHandle();
    if (window == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window;
    if (window)
        window->installEventFilter(this);
}

bool EntryCanvas::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // The event's own position is relative to the window, so the way to canvas coordinates
        // goes through the global one.
        const QPoint local = mapFromGlobal(mouse->globalPosition().toPoint());
        // Visibility is tested in widget coordinates, while the point is stored in grid
        // coordinates, the form addTime() gets it in.
        m_contextClick.record(toGrid(local), mouse->button(), mouse->modifiers(), visibleRegion().contains(local));
    }
    // Recording only listens: the press goes on to whichever widget it was meant for.
    return QWidget::eventFilter(watched, event);
}

void EntryCanvas::press(QMouseEvent *event, bool doubleClick)
{
    const QPointF at = toGrid(event->position());
    // Control-click is a context click, as the right button is; it starts no drag.
    if (event->button() != Qt::LeftButton || event->modifiers().testFlag(Qt::ControlModifier)) {
        // Left to the parent widget; the context menu arrives as an event of its own.
        event->ignore();
        return;
    }
    // A press while one is under way: the release of that one never came
    // here. A quick click on the canvas that closes a popover is pressed on
    // the popover, which hands the press on, and its release can be sent to
    // the popover's window after that window is gone. The old gesture is
    // abandoned rather than holding every later click.
    if (m_pressing)
        abandonPress();
    m_pressing = true;
    m_doubleClick = doubleClick;
    // Kept in grid coordinates, like the points that mouseMoveEvent() compares with it.
    m_pressStart = at;
    QToolTip::hideText();
    // Start and current point are the same here, which tells the drag of the press before any
    // movement. A monostate step means that there is nothing to carry out.
    const BlockDrag::Step step = m_state.drag.update(at, at, m_grid);
    if (!std::holds_alternative<std::monostate>(step)) {
        perform(m_state.handleStep(step));
        stateChanged();
    }
    event->accept();
}

// Replacing the drag drops its preview without asking for an outcome, so nothing reaches the
// model. Selection and open popovers stay as they are.
void EntryCanvas::abandonPress()
{
    m_pressing = false;
    m_doubleClick = false;
    m_state.drag = BlockDrag();
    update();
}

void EntryCanvas::mouseMoveEvent(QMouseEvent *event)
{
    // Moving with the button up: its release went elsewhere (see press()).
    if (m_pressing && !(event->buttons() & Qt::LeftButton))
        abandonPress();
    if (!m_pressing) {
        track(event->position());
        return;
    }
    // Copied before the update so that a move which leaves the preview unchanged costs no repaint.
    const std::optional<BlockDrag::Preview> before = m_state.drag.preview();
    const BlockDrag::Step step = m_state.drag.update(m_pressStart, toGrid(event->position()), m_grid);
    if (!std::holds_alternative<std::monostate>(step)) {
        perform(m_state.handleStep(step));
        stateChanged();
    } else if (m_state.drag.preview() != before) {
        update();
    }
    applyCursor();
}

void EntryCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    // Also drops the release of a press that was abandoned or never accepted.
    if (!m_pressing || event->button() != Qt::LeftButton)
        return;
    // Cleared before the outcome is carried out, so that stateChanged() sets the cursor for a
    // pointer that is no longer pressing.
    m_pressing = false;
    const BlockDrag::Outcome outcome = m_state.drag.end(m_grid);
    perform(m_state.handleOutcome(outcome, dates(), m_doubleClick, blockClick()));
    m_doubleClick = false;
    stateChanged();
    // Hovering stood still during the press, so it is brought up to date at the point of release.
    track(event->position());
}

// Works out what lies under the point and repaints only if that differs from before. A point
// outside the canvas, such as the (-1, -1) of leaveEvent(), matches nothing and so clears the
// hover.
void EntryCanvas::track(const QPointF &point)
{
    Hover next;
    if (rect().contains(point.toPoint())) {
        const QPointF at = toGrid(point);
        const BlockDrag::Hit hit = BlockDrag::hitTest(at.x(), at.y(), m_grid);
        if (hit.block) {
            next.entryId = hit.block->first.entry.id;
            // Move is the body of the block, not an edge, and leaves the grip empty; applyCursor()
            // takes any grip here as a resize.
            if (hit.block->second != CalendarMath::Grip::Move)
                next.grip = hit.block->second;
        } else if (hit.gap && gapRect(hit.col, *hit.gap).contains(at)) {
            next.gap = hit.gap;
        }
    }
    if (next != m_hover) {
        // Both regions are needed: the old one to take the highlight away, the new one to draw it.
        const QRegion dirty = hoverRegion(m_hover) + hoverRegion(next);
        m_hover = next;
        update(dirty);
    }
    applyCursor();
}

// Covers every segment of the entry, because paintColumn() highlights by id in each column. A
// hover left over from an earlier grid finds nothing and gives an empty region.
QRegion EntryCanvas::hoverRegion(const Hover &hover) const
{
    QRegion region;
    if (hover.entryId) {
        for (size_t c = 0; c < m_grid.days.size(); ++c) {
            for (const CalendarMath::Segment &segment : m_grid.days[c].segments) {
                if (segment.entry.id == *hover.entryId)
                    region += fromGrid(BlockDrag::blockRect(m_grid, int(c), segment))
                                  .adjusted(-blockMargin, -blockMargin, blockMargin, blockMargin)
                                  .toAlignedRect();
            }
        }
    }
    if (hover.gap) {
        for (size_t c = 0; c < m_grid.days.size(); ++c) {
            const auto &gaps = m_grid.days[c].gaps;
            if (std::find(gaps.begin(), gaps.end(), *hover.gap) != gaps.end())
                region += fromGrid(gapRect(int(c), *hover.gap)).toAlignedRect().adjusted(-1, -1, 1, 1);
        }
    }
    return region;
}

void EntryCanvas::applyCursor()
{
    // A drag's own shape comes first. The hovered grip counts only without a press, as it is not
    // updated during one; otherwise the canvas goes back to its parent's cursor.
    if (const std::optional<Qt::CursorShape> style = m_state.drag.pointerStyle())
        setCursor(*style);
    else if (!m_pressing && m_hover.grip)
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void EntryCanvas::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // While a button is held, moves still arrive from outside the canvas, and the release settles
    // the hover.
    if (!m_pressing)
        track(QPointF(-1, -1));
}

// ---- tooltips and menus ----

bool EntryCanvas::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !m_model)
        return QWidget::event(event);
    auto *help = static_cast<QHelpEvent *>(event);
    const QPointF point = help->pos();
    QString text;
    // QToolTip hides the text once the pointer leaves this area; left empty, it sets no such
    // limit.
    QRect area;
    if (const std::optional<CalendarMath::Segment> segment = blockAt(point)) {
        text = BlockLook::tooltip(segment->entry, m_model->catalog(), m_model->now(), m_model->days(), m_host);
        if (const std::optional<QRectF> rect = blockRectOf(segment->entry.id))
            area = rect->toAlignedRect();
    } else {
        const QPointF at = toGrid(point);
        const BlockDrag::Hit hit = BlockDrag::hitTest(at.x(), at.y(), m_grid);
        // A hit may name a gap although the point is outside the gap's drawn rectangle, so that is
        // tested as well.
        if (hit.gap) {
            const QRectF rect = fromGrid(gapRect(hit.col, *hit.gap));
            if (rect.contains(point)) {
                text = gapTooltip(rect, *hit.gap, point);
                area = rect.toAlignedRect();
            }
        }
    }
    if (text.isEmpty()) {
        // Takes down a tooltip still showing for the item the pointer has left.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Data: shown as typed, never as markup.
    QToolTip::showText(help->globalPos(), toolTipText(text), this, area);
    return true;
}

void EntryCanvas::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu opened from the keyboard has no mouse press for eventFilter() to record. Its position
    // is recorded as a right click, or "Add Time" would use an older point or none.
    if (event->reason() != QContextMenuEvent::Mouse)
        m_contextClick.record(toGrid(event->pos()), Qt::RightButton, Qt::NoModifier, rect().contains(event->pos()));
    if (const std::optional<CalendarMath::Segment> segment = blockAt(event->pos()))
        showBlockMenu(*segment, event->globalPos());
    else
        showCanvasMenu(event->globalPos());
    event->accept();
}

void EntryCanvas::showBlockMenu(const CalendarMath::Segment &segment, const QPoint &globalPos)
{
    if (!m_model)
        return;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A copy, held by the handlers as well: popup() returns at once, and the grid with its
    // segments can be replaced while the menu is open.
    const TimeEntry entry = segment.entry;
    for (const EntryMenuItem &item :
        EntryActions::blockMenu(entry, m_host == BlockHost::Calendar, m_model->now(), m_model->days())) {
        if (item.action == EntryMenuItem::Action::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(menuText(item.text));
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this, [this, entry, item] {
            if (!m_model)
                return;
            if (item.action == EntryMenuItem::Action::Edit) {
                // Setting the id is all that opening takes: stateChanged() leads to
                // syncPopovers(), which opens the editor.
                m_state.editingId = entry.id;
                stateChanged();
                return;
            }
            EntryActions::perform(*m_model, entry, item, m_undoManager);
        });
    }
    menu->popup(globalPos);
}

void EntryCanvas::showCanvasMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *add = menu->addAction(QStringLiteral("Add Time"));
    // The point is read when the item is chosen, not when the menu is built.
    connect(add, &QAction::triggered, this, [this] {
        // The point of the right click that opened the menu; gone after a left click.
        perform(CanvasState::addTime(m_contextClick.point(), m_grid));
        stateChanged();
    });
    menu->popup(globalPos);
}

// ---- popovers ----

void EntryCanvas::syncPopovers()
{
    // The slot and its id are emptied before close(), because the closed handler takes a popover
    // still in its slot for one dismissed by the user. On a change from one entry to another, this
    // closes the first editor and the next step opens the second.
    if (m_editor && m_state.editingId != m_editorId) {
        Popover *closing = m_editor;
        m_editor = nullptr;
        m_editorId.clear();
        m_updateEditor = nullptr;
        closing->close();
    }
    // If the editor cannot open yet, editingId stays set and the next call tries again.
    if (m_state.editingId && !m_editor)
        openEditor(*m_state.editingId);

    // The same steps for the gap form, whose identity is the whole GapRef: another day or another
    // gap means another form.
    if (m_gapForm && m_state.filling != m_gapFormRef) {
        Popover *closing = m_gapForm;
        m_gapForm = nullptr;
        m_gapFormRef.reset();
        closing->close();
    }
    if (m_state.filling && !m_gapForm)
        openGapForm(*m_state.filling);
}

namespace {

// A popover's anchor: the visible part of a rectangle of `widget`, global.
QRect anchorOf(QWidget *widget, const QRectF &rect)
{
    // A block from -40 to 60 in a canvas visible from 0 down is anchored at 0 to 60. One scrolled
    // wholly out of sight keeps its full rectangle.
    QRect visible = rect.toAlignedRect() & widget->visibleRegion().boundingRect();
    if (visible.isEmpty())
        visible = rect.toAlignedRect();
    return QRect(widget->mapToGlobal(visible.topLeft()), visible.size());
}

} // namespace

// `slot` must be a member of the canvas, never a local variable: the closed handler keeps a
// reference to it long after this returns.
void EntryCanvas::hostPopover(
    QWidget *content, int inset, const QRectF &rect, QPointer<Popover> &slot, std::function<void()> dismissed)
{
    auto *popover = new Popover(this);
    auto *frame = new QWidget;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(inset, inset, inset, inset);
    column->addWidget(content);
    frame->adjustSize();
    popover->setContent(frame);
    // Filled before open(), so that a syncPopovers() reached from there finds the place taken and
    // does not open a second one.
    slot = popover;
    connect(popover, &Popover::closed, this, [popover, &slot, dismissed = std::move(dismissed)] {
        // Deferred, since the popover is still in the middle of sending this signal.
        popover->deleteLater();
        // Closed by the canvas itself (the slot already let go), or dismissed.
        if (slot != popover)
            return;
        // Emptied before dismissed(), which may call stateChanged() and so syncPopovers(); that
        // must already see the popover as gone.
        slot = nullptr;
        dismissed();
    });
    popover->open(
        anchorOf(this, rect), m_host == BlockHost::Calendar ? Popover::Edge::trailing : Popover::Edge::leading);
}

void EntryCanvas::openEditor(const QString &id)
{
    const TimeEntry *entry = loadedEntry(id);
    const std::optional<QRectF> rect = blockRectOf(id);
    // Not drawn (yet): the popover opens once its block is.
    if (!entry || !rect || !m_model || !isVisible() || !m_editorFactory)
        return;
    const EntryEditor editor = m_editorFactory(*m_model, *entry, m_undoManager);
    // No widget means no popover; editingId is left set.
    if (!editor.widget)
        return;
    // Set before the popover opens: syncPopovers() would otherwise see an id that differs from
    // editingId and close it.
    m_editorId = id;
    m_updateEditor = editor.update;
    hostPopover(editor.widget, entryEditorInset, *rect, m_editor, [this, id] {
        m_editorId.clear();
        m_updateEditor = nullptr;
        // Dismissed (an outside click, Escape): the editing ends, if it was still this entry's.
        if (m_state.editingId == id) {
            m_state.editingId.reset();
            stateChanged();
        }
    });
    // The slot can be empty again if the popover was closed while opening.
    if (m_editor)
        connect(m_editor, &Popover::unhandledKey, this, &EntryCanvas::editorKey);
}

// Like openEditor(), returns without a popover while the gap has no column here or the canvas is
// hidden; `filling` stays set for a later try.
void EntryCanvas::openGapForm(const GapRef &ref)
{
    const std::optional<QRectF> rect = gapRectOf(ref);
    if (!rect || !m_model || !isVisible() || !m_gapFormFactory)
        return;
    // The form may call this late: the QPointer covers a canvas that is gone, and the comparison a
    // canvas that has moved on to another gap. Clearing `filling` is what closes the form, through
    // stateChanged().
    auto done = [self = QPointer<EntryCanvas>(this), ref] {
        if (self && self->m_state.filling == ref) {
            self->m_state.filling.reset();
            self->stateChanged();
        }
    };
    QWidget *form = m_gapFormFactory(*m_model, ref.gap, done);
    if (!form)
        return;
    m_gapFormRef = ref;
    // Dismissal ends the filling only if it is still for this gap, so a newer request is not lost.
    hostPopover(form, 0, *rect, m_gapForm, [this, ref] {
        m_gapFormRef.reset();
        if (m_state.filling == ref) {
            m_state.filling.reset();
            stateChanged();
        }
    });
}
