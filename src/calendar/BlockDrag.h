#pragma once

// One pointer gesture over a grid of day columns, turned into a decision: a
// click on a block, a gap or empty time; a drag that creates, moves or
// resizes an entry; or a drag that the pressed entry refuses (it runs, or it
// is invoiced or locked). A plain value: it reads no model and no clock and
// writes nothing; the canvas feeds it every press, move and release and acts
// on what comes back.
//
// Units: points of the canvas (y down) for hit testing and the threshold;
// minutes from the start of a column's day for previews; epoch seconds for
// commits.

#include "domain/CalendarMath.h"
#include "domain/DayTimeline.h"
#include "domain/TimeEntry.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <Qt>

#include <optional>
#include <variant>
#include <vector>

class BlockDrag {
public:
    // What the canvas draws, rebuilt for every event.
    struct Grid {
        struct Day {
            qint64 start = 0; // epoch second of the column's day start
            int length = 1440; // minutes; 1380 or 1500 when the clocks change
            std::vector<CalendarMath::Segment> segments; // as drawn, with lanes
            std::vector<DayTimeline::Gap> gaps;
        };
        std::vector<Day> days; // left to right, all equally wide
        double width = 0; // of all columns together
        double pxPerMinute = 0;
        double firstMinute = 0; // the minute drawn at y = 0
        double inset = 0; // of the blocks inside a column, each side
        double laneSpacing = 0;
        double gapMinHeight = 0; // the least height over which a gap answers a press
    };

    enum class Kind { Create, Move, ResizeStart, ResizeEnd };

    struct Press {
        // Tap: a press on a block that cannot be dragged; also the inert
        // press that cancel() leaves behind.
        enum class Kind { Create, Move, ResizeStart, ResizeEnd, Tap };

        Kind kind = Kind::Tap;
        int col = 0;
        double minute = 0; // of the start point, unrounded and unclamped
        std::optional<CalendarMath::Segment> segment;
        std::optional<DayTimeline::Gap> gap;
        bool active = false; // moved past the threshold

        friend bool operator==(const Press &, const Press &) = default;
    };

    struct Preview {
        BlockDrag::Kind kind = BlockDrag::Kind::Create;
        int col = 0; // where it is drawn
        int start = 0; // minutes of that column's day
        int end = 0;
        std::optional<QString> entryId; // absent while creating

        friend bool operator==(const Preview &, const Preview &) = default;
    };

    // The result of update().
    struct Began {
        friend bool operator==(const Began &, const Began &) = default;
    };
    struct Refused {
        TimeEntry entry;
        friend bool operator==(const Refused &, const Refused &) = default;
    };
    using Step = std::variant<std::monostate, Began, Refused>;

    struct BlockClick {
        TimeEntry entry;
        friend bool operator==(const BlockClick &, const BlockClick &) = default;
    };
    struct GapClick {
        int col = 0;
        DayTimeline::Gap gap;
        friend bool operator==(const GapClick &, const GapClick &) = default;
    };
    struct EmptyClick {
        int col = 0;
        double minute = 0;
        friend bool operator==(const EmptyClick &, const EmptyClick &) = default;
    };
    using Click = std::variant<BlockClick, GapClick, EmptyClick>;

    struct Add {
        qint64 start = 0;
        qint64 end = 0;
        friend bool operator==(const Add &, const Add &) = default;
    };
    struct Change {
        TimeEntry entry; // as it was before the drag
        qint64 start = 0;
        std::optional<qint64> end;
        CalendarMath::Change change = CalendarMath::Change::Moved; // Moved or Resized
        friend bool operator==(const Change &, const Change &) = default;
    };
    using Commit = std::variant<Add, Change>;

    // The result of end(): nothing, a click or a commit.
    using Outcome = std::variant<std::monostate, Click, Commit>;

    struct Hit {
        int col = 0;
        std::optional<std::pair<CalendarMath::Segment, CalendarMath::Grip>> block;
        std::optional<DayTimeline::Gap> gap;
    };

    // More than this many points from the start makes a press a drag.
    static constexpr double threshold = 4;
    // A resize keeps at least this many minutes.
    static constexpr int shortestResize = 5;
    // A block is drawn and hit at least this tall.
    static constexpr double blockMinHeight = 6;

    const std::optional<Press> &press() const { return m_press; }
    const std::optional<Preview> &preview() const { return m_preview; }

    // Each change of the gesture; the first creates the press. A grid without
    // days or without a vertical scale starts nothing.
    Step update(QPointF start, QPointF location, const Grid &grid);
    // Once, when the gesture ends; afterwards the value is empty again.
    Outcome end(const Grid &grid);
    // Abandons the gesture under way (Escape); false when there was none.
    bool cancel();

    // The pointer shape during an active move or resize; none otherwise.
    std::optional<Qt::CursorShape> pointerStyle() const;

    static int column(double x, const Grid &grid);
    // A column's share of the width, less the inset on each side; from y 0
    // and `height` tall.
    static QRectF blockArea(const Grid &grid, int col, double height);
    // Where a segment of a column is drawn (at least 6 points tall): the one
    // rectangle that painting, hovering and the hit test share.
    static QRectF blockRect(const Grid &grid, int col, const CalendarMath::Segment &segment);
    static Hit hitTest(double x, double y, const Grid &grid);
    static std::optional<Preview> previewFor(const Press &press, int col, const Grid &grid, double minute);
    static std::optional<Commit> commitFor(const Preview &preview, const Press &press, const Grid &grid);

    friend bool operator==(const BlockDrag &, const BlockDrag &) = default;

private:
    void follow(QPointF location, const Grid &grid);

    std::optional<Press> m_press;
    std::optional<Preview> m_preview;
};

// A draggable entry is finished and neither invoiced nor locked.
bool isDraggable(const TimeEntry &entry);
