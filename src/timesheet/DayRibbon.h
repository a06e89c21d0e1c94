#pragma once

// A thin bar that draws a day's entries as blocks along a window of minutes
// of the day. Every ribbon of the week screen spans the same window, so the
// blocks of different days line up by time of day.

#include "domain/Days.h"
#include "domain/TimeEntry.h"
#include "timesheet/WeekViewController.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace DayRibbon {

// Minutes of the day, both ends included.
using Window = WeekViewController::HourWindow;

// One entry's block, measured from the ribbon's leading edge.
struct Block {
    QString id;
    std::optional<QString> projectId;
    qreal x = 0;
    qreal width = 0;
    bool billable = false;

    friend bool operator==(const Block &, const Block &) = default;
};

// The window spans at least an hour. A block starts at its entry's start
// and ends at now while it runs, at midnight (1440) when the entry ends on
// another day than its own, else at its end, each held inside the window;
// it is never narrower than 2.
std::vector<Block> blocks(
    const std::vector<TimeEntry> &entries, Window window, qreal width, qint64 now, const Days &days);

// The track in wash3, then the blocks in order over it: a billable entry
// filled, another one as an outline. `color` gives a block's colour.
void paint(QPainter &painter, const QRectF &rect, const std::vector<Block> &blocks,
    const std::function<QColor(const Block &)> &color);

// One thing a ribbon paints: its track, a filled block or an outlined one.
struct Shape {
    QRectF rect;
    qreal radius = 0;
    QColor color;
    bool outline = false;

    friend bool operator==(const Shape &, const Shape &) = default;
};

// One ribbon's blocks as blocks() makes them, kept while its entries stay
// the same: made again for another window, width or zone, or while one of
// the entries runs, for another now. The owner forgets them when the
// entries change.
//
// A ribbon painted the same way twice in a row keeps a picture of its
// filled shapes, each rasterized once into a piece of one image; painting it
// again draws those pieces in turn, which blends every pixel exactly as
// filling the shapes would. Outlines are stroked every time: a stroke
// blends some of its pixels twice, which no image repeats exactly.
class Memo {
public:
    const std::vector<Block> &blocks(
        const std::vector<TimeEntry> &entries, Window window, qreal width, qint64 now, const Days &days);
    void forget() { m_made = false; }
    // As paint() draws the blocks last made.
    void paint(QPainter &painter, const QRectF &rect, const std::function<QColor(const Block &)> &color);

private:
    bool m_made = false;
    bool m_running = false;
    Window m_window;
    qreal m_width = 0;
    qint64 m_now = 0;
    // Not a Days of its own: making one reads the system's zone.
    std::optional<Days> m_days;
    std::vector<Block> m_blocks;

    struct Picture {
        std::vector<Shape> shapes;
        // The painter's device transform, moved to the ribbon's first device pixel.
        QTransform device;
        // Each shape's pixels beside the others'; where they go from that first pixel.
        QImage strip;
        std::vector<QRect> pieces;
        std::vector<QPoint> places;
    };
    // The shapes and placing of the last time painted, and the picture of them.
    std::vector<Shape> m_lastShapes;
    QTransform m_lastDevice;
    std::optional<Picture> m_picture;
};

} // namespace DayRibbon
