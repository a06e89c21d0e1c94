/*
 * Keeps one gesture in two optionals: the press, fixed by the first update() from a hit test at
 * the start point, and the preview, recomputed by follow() once the pointer has passed the
 * threshold. The press kind chosen from the hit decides how previewFor() turns pointer positions
 * into whole minutes of a column. end() empties both, then either has commitFor() turn the preview
 * into epoch seconds or reads a click from a press that never became active. The grid comes anew
 * with each call, so a press holds a column index and a copy of its segment, and the index is
 * checked again at each later use.
 */
#include "calendar/BlockDrag.h"

#include "calendar/LaneLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Halves away from zero; a value too large for a minute count (a pointer far
// off the canvas) is held inside the int range, NaN reads as 0.
int roundedMinute(double value)
{
    const double r = std::round(value);
    // NaN has to go before the clamp, which would let it through to the int conversion, undefined
    // for NaN.
    if (std::isnan(r))
        return 0;
    constexpr double limit = 1e9;
    return int(std::clamp(r, -limit, limit));
}

// Nearest multiple of five minutes: 62 gives 60, 62.5 gives 65. The result can be negative (-3
// gives -5), so callers bound it afterwards.
int snap(double minute)
{
    return roundedMinute(minute / 5) * 5;
}

// Null when the grid has no such column, as can happen when a press recorded its index against a
// grid with more days. The pointer is good only while the grid's days stay unchanged.
const BlockDrag::Grid::Day *dayAt(const BlockDrag::Grid &grid, int col)
{
    if (col < 0 || size_t(col) >= grid.days.size())
        return nullptr;
    return &grid.days[size_t(col)];
}

BlockDrag::Press::Kind pressKind(const std::optional<std::pair<CalendarMath::Segment, CalendarMath::Grip>> &hit)
{
    using Kind = BlockDrag::Press::Kind;
    if (!hit)
        return Kind::Create;
    // Asked before the grip, so an entry that cannot be dragged gives a Tap at its edges too.
    if (!isDraggable(hit->first.entry))
        return Kind::Tap;
    switch (hit->second) {
    case CalendarMath::Grip::Top:
        return Kind::ResizeStart;
    case CalendarMath::Grip::Bottom:
        return Kind::ResizeEnd;
    case CalendarMath::Grip::Move:
        break;
    }
    return Kind::Move;
}

} // namespace

bool isDraggable(const TimeEntry &entry)
{
    return !entry.isRunning() && !entry.isLocked();
}

int BlockDrag::column(double x, const Grid &grid)
{
    const auto n = qsizetype(grid.days.size());
    if (n == 0 || !(grid.width > 0) || std::isnan(x))
        return 0;
    // With 7 columns over 700 points, x = 250 gives column 2. x = 700 gives 7, held to 6, and a
    // negative x gives 0, so a pointer outside the grid still follows the nearest column.
    const double c = std::floor(double(n) * x / grid.width);
    return int(std::clamp(c, 0.0, double(n - 1)));
}

QRectF BlockDrag::blockArea(const Grid &grid, int col, double height)
{
    const double columnWidth = grid.days.empty() ? 0 : grid.width / double(grid.days.size());
    return QRectF(col * columnWidth + grid.inset, 0, columnWidth - 2 * grid.inset, height);
}

QRectF BlockDrag::blockRect(const Grid &grid, int col, const CalendarMath::Segment &segment)
{
    return laneRect(laneFrame(segment, grid.pxPerMinute, grid.firstMinute, blockMinHeight), blockArea(grid, col, 0),
        grid.laneSpacing);
}

BlockDrag::Hit BlockDrag::hitTest(double x, double y, const Grid &grid)
{
    Hit result;
    // Leaves column 0 with neither block nor gap; the column alone does not prove that a day
    // exists.
    if (grid.days.empty() || !(grid.pxPerMinute > 0))
        return result;
    result.col = column(x, grid);
    const Grid::Day &day = grid.days[size_t(result.col)];

    // Later segments are drawn over earlier ones, so they are tried first.
    for (auto it = day.segments.rbegin(); it != day.segments.rend(); ++it) {
        const CalendarMath::Segment &segment = *it;
        const QRectF block = blockRect(grid, result.col, segment);
        if (!(block.left() <= x && x <= block.right()))
            continue;
        const double top = block.top();
        const double bottom = block.bottom();
        const CalendarMath::Grips grips = CalendarMath::grips(segment, day.segments, block.height(), grid.pxPerMinute);
        if (top <= y && y <= bottom) {
            CalendarMath::Grip grip = CalendarMath::Grip::Move;
            // The bottom grip is tried first and wins where both overlap: in a block 10 points
            // tall with a depth of 6, the middle resizes the end.
            if (grips.bottom && grips.depth > 0 && bottom - y <= grips.depth)
                grip = CalendarMath::Grip::Bottom;
            else if (grips.top && grips.depth > 0 && y - top <= grips.depth)
                grip = CalendarMath::Grip::Top;
            result.block = std::make_pair(segment, grip);
            result.gap.reset();
            return result;
        }
        // A grip's reach outside the block counts only when no block holds
        // the point; the latest candidate wins.
        if (result.block)
            continue;
        if (y < top && grips.top && top - y <= grips.reachTop)
            result.block = std::make_pair(segment, CalendarMath::Grip::Top);
        else if (y > bottom && grips.bottom && y - bottom <= grips.reachBottom)
            result.block = std::make_pair(segment, CalendarMath::Grip::Bottom);
    }

    for (const DayTimeline::Gap &gap : day.gaps) {
        // Seconds to minutes to points: a gap 32400 s into the day is minute 540, so with 480 as
        // the first minute and 1 point per minute it starts at y = 60. A short gap is extended
        // downwards only.
        const double gapTop = (double(gap.start - day.start) / 60 - grid.firstMinute) * grid.pxPerMinute;
        const double gapEnd = (double(gap.end - day.start) / 60 - grid.firstMinute) * grid.pxPerMinute;
        const double gapBottom = std::max(gapEnd, gapTop + grid.gapMinHeight);
        if (gapTop <= y && y <= gapBottom) {
            result.gap = gap;
            break;
        }
    }
    return result;
}

// Only the first call tests for a hit, at the start point rather than the current location, so a
// fast first movement still takes the block that was pressed. Began or Refused is returned at most
// once per press, when it turns active.
BlockDrag::Step BlockDrag::update(QPointF start, QPointF location, const Grid &grid)
{
    if (!m_press) {
        if (grid.days.empty() || !(grid.pxPerMinute > 0))
            return std::monostate();
        const Hit hit = hitTest(start.x(), start.y(), grid);
        Press press;
        press.col = hit.col;
        press.gap = hit.gap;
        press.minute = start.y() / grid.pxPerMinute + grid.firstMinute;
        press.kind = pressKind(hit.block);
        if (hit.block)
            press.segment = hit.block->first;
        m_press = std::move(press);
    }

    Press &press = *m_press;
    // An active Tap is a refused or cancelled drag: it stays inert until end() clears it.
    if (press.active) {
        if (press.kind != Press::Kind::Tap)
            follow(location, grid);
        return std::monostate();
    }

    const QPointF moved = location - start;
    // Exactly 4 points is still a click; 3 across and 4 down is a distance of 5 and starts the
    // drag.
    if (!(std::hypot(moved.x(), moved.y()) > threshold))
        return std::monostate();
    press.active = true;
    if (press.kind == Press::Kind::Tap) {
        if (press.segment)
            return Refused {press.segment->entry};
        return std::monostate();
    }
    follow(location, grid);
    return Began {};
}

void BlockDrag::follow(QPointF location, const Grid &grid)
{
    if (!(grid.pxPerMinute > 0))
        return;
    const int col = column(location.x(), grid);
    const double minute = location.y() / grid.pxPerMinute + grid.firstMinute;
    // A preview that cannot be computed leaves the last one in place.
    if (std::optional<Preview> next = previewFor(*m_press, col, grid, minute))
        m_preview = std::move(next);
}

// Only a move uses the pointer's column; creating and resizing stay in the pressed one.
std::optional<BlockDrag::Preview> BlockDrag::previewFor(const Press &press, int col, const Grid &grid, double minute)
{
    const Grid::Day *pressDay = dayAt(grid, press.col);
    if (!pressDay)
        return std::nullopt;
    if (press.kind == Press::Kind::Create) {
        const CalendarMath::MinuteRange range = CalendarMath::createRange(pressDay->length, press.minute, minute);
        return Preview {Kind::Create, press.col, range.start, range.end, std::nullopt};
    }
    if (press.kind == Press::Kind::Tap || !press.segment)
        return std::nullopt;

    const CalendarMath::Segment &segment = *press.segment;
    switch (press.kind) {
    case Press::Kind::Move: {
        const Grid::Day *target = dayAt(grid, col);
        if (!target)
            return std::nullopt;
        const int length = roundedMinute(segment.end - segment.start);
        const int latest = std::max(0, target->length - length);
        // Keeps the pointer's distance from the block's start. A block at 600 to 660 pressed at
        // 615 and dragged to 702 would start at 687, which snaps to 685, giving 685 to 745. The
        // outer bound of 0 on the latest start keeps the clamp's limits in order when the block is
        // longer than the target day.
        const int start = std::clamp(snap(minute - (press.minute - segment.start)), 0, latest);
        return Preview {Kind::Move, col, start, start + length, segment.entry.id};
    }
    case Press::Kind::ResizeStart: {
        const int end = roundedMinute(segment.end);
        // With the end at 660, a pointer at 658 snaps to 660 and is held at 655, so the start
        // cannot cross the end.
        const int start = std::min(std::max(snap(minute), 0), std::max(0, end - shortestResize));
        return Preview {Kind::ResizeStart, press.col, start, end, segment.entry.id};
    }
    case Press::Kind::ResizeEnd: {
        const int start = roundedMinute(segment.start);
        // The day's length is applied last and so wins over the shortest resize.
        const int end = std::min(std::max(snap(minute), start + shortestResize), pressDay->length);
        return Preview {Kind::ResizeEnd, press.col, start, end, segment.entry.id};
    }
    case Press::Kind::Create:
    case Press::Kind::Tap:
        break;
    }
    return std::nullopt;
}

std::optional<BlockDrag::Commit> BlockDrag::commitFor(const Preview &preview, const Press &press, const Grid &grid)
{
    const Grid::Day *day = dayAt(grid, preview.col);
    if (!day)
        return std::nullopt;
    // Preview minutes count elapsed time from the day's start, so days of 1380 or 1500 minutes
    // need no special case here.
    const qint64 previewStart = day->start + qint64(preview.start) * 60;
    const qint64 previewEnd = day->start + qint64(preview.end) * 60;
    if (preview.kind == Kind::Create)
        return Add {previewStart, previewEnd};
    if (!press.segment)
        return std::nullopt;

    const CalendarMath::Segment &segment = *press.segment;
    const TimeEntry &entry = segment.entry;
    switch (preview.kind) {
    case Kind::Move: {
        const Grid::Day *pressDay = dayAt(grid, press.col);
        if (!pressDay || !entry.endAt)
            return std::nullopt;
        // The whole entry moves by what its visible part moved, so a part
        // before midnight that this day does not show moves along.
        const qint64 oldPartStart = pressDay->start + qint64(std::llround(segment.start * 60));
        // Zero or negative when the part starts where the entry does or after it. An entry from
        // 23:00 to 01:00, dragged by its part after midnight to 02:00, has a shift of -3600 s and
        // so runs from 01:00 to 03:00.
        const qint64 shift = entry.startAt - oldPartStart;
        const qint64 start = previewStart + shift;
        if (start == entry.startAt)
            return std::nullopt;
        return Change {entry, start, start + (*entry.endAt - entry.startAt), CalendarMath::Change::Moved};
    }
    case Kind::ResizeStart:
        if (previewStart == entry.startAt)
            return std::nullopt;
        // The side that was not dragged comes from the entry, not the preview, whose other edge
        // was rounded to a whole minute.
        return Change {entry, previewStart, entry.endAt, CalendarMath::Change::Resized};
    case Kind::ResizeEnd:
        if (entry.endAt && *entry.endAt == previewEnd)
            return std::nullopt;
        return Change {entry, entry.startAt, previewEnd, CalendarMath::Change::Resized};
    case Kind::Create:
        break;
    }
    return std::nullopt;
}

BlockDrag::Outcome BlockDrag::end(const Grid &grid)
{
    // Both are emptied before any return, so the next update() starts a new gesture whatever this
    // one came to.
    std::optional<Press> press = std::exchange(m_press, std::nullopt);
    std::optional<Preview> preview = std::exchange(m_preview, std::nullopt);
    if (!press)
        return std::monostate();
    if (press->active) {
        if (!preview)
            return std::monostate();
        if (std::optional<Commit> commit = commitFor(*preview, *press, grid))
            return *commit;
        return std::monostate();
    }
    // A press inside a block records no gap: a gap wins only over a block
    // reached through a grip's reach.
    if (press->gap)
        return Click {GapClick {press->col, *press->gap}};
    // Tap presses arrive here too: an entry that refuses a drag still answers a click.
    if (press->segment)
        return Click {BlockClick {press->segment->entry}};
    return Click {EmptyClick {press->col, press->minute}};
}

bool BlockDrag::cancel()
{
    if (!m_press)
        return false;
    // The press is replaced, not cleared: the pointer is still down, and with no press the next
    // update() would begin a new gesture from the same start. Being active without a preview, it
    // makes end() return nothing instead of a click.
    m_press = Press {Press::Kind::Tap, 0, 0, std::nullopt, std::nullopt, true};
    m_preview.reset();
    return true;
}

std::optional<Qt::CursorShape> BlockDrag::pointerStyle() const
{
    if (!m_press || !m_press->active || !m_preview)
        return std::nullopt;
    switch (m_preview->kind) {
    case Kind::Move:
        return Qt::ClosedHandCursor;
    case Kind::ResizeStart:
    case Kind::ResizeEnd:
        return Qt::SizeVerCursor;
    case Kind::Create:
        break;
    }
    return std::nullopt;
}
