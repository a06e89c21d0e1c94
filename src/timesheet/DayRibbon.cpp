/*
 * Turns a day's entries into blocks along a window of minutes and paints them as capsules on a
 * track. blocks() works out the positions, shapesOf() adds colours and outlines, and paintShapes()
 * draws the result. Memo keeps its blocks while window, width, days and, with a running entry, the
 * time stay the same. Memo::paint() draws the blocks that Memo::blocks() stored last, so that call
 * comes first; when it paints alike again, it takes the filled shapes from a cached image.
 */
#include "timesheet/DayRibbon.h"

#include "controls/Theme.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

namespace DayRibbon {

namespace {

// The width of a block's outline, drawn inside its capsule.
constexpr qreal outlineWidth = 0.8;

} // namespace

std::vector<Block> blocks(
    const std::vector<TimeEntry> &entries, Window window, qreal width, qint64 now, const Days &days)
{
    const int low = window.low;
    // A reversed window counts as an empty one at low, since std::clamp needs its bounds in order.
    const int high = std::max(window.high, window.low);
    // At least an hour, so an empty window does not divide by zero. Being a qreal, it also keeps
    // the divisions below from rounding to whole numbers.
    const qreal span = std::max(high - low, 60);
    const auto held = [low, high](int minute) { return std::clamp(minute, low, high); };

    std::vector<Block> out;
    out.reserve(entries.size());
    for (const TimeEntry &e : entries) {
        const int start = held(days.minuteOfDay(e.startAt));
        // A stopped entry that ends on another day runs to 24:00. Its own minute would mislead:
        // 00:30 is minute 30, before a start at 23:00, which is 1380.
        int end = 0;
        if (!e.endAt)
            end = days.minuteOfDay(now);
        else if (days.dayKey(*e.endAt) != e.localDate)
            end = 24 * 60;
        else
            end = days.minuteOfDay(*e.endAt);
        end = held(end);
        Block b;
        b.id = e.id;
        b.projectId = e.projectId;
        // With a window from 480 to 1080 and a width of 300, an entry from 540 to 600 gets x = 60
        // / 600 * 300 = 30 and a width of 30.
        b.x = (start - low) / span * width;
        // Very short entries, and those held to a single edge of the window, still get a block 2
        // wide.
        b.width = std::max<qreal>(2, (end - start) / span * width);
        b.billable = e.billable;
        out.push_back(std::move(b));
    }
    return out;
}

namespace {

// With antialiasing on.
void paintShape(QPainter &painter, const Shape &shape)
{
    if (shape.outline) {
        painter.setPen(QPen(shape.color, outlineWidth));
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(shape.color);
    }
    painter.drawRoundedRect(shape.rect, shape.radius, shape.radius);
}

void paintShapes(QPainter &painter, const std::vector<Shape> &shapes)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Shape &shape : shapes)
        paintShape(painter, shape);
    painter.restore();
}

// What paint() draws, in order.
std::vector<Shape> shapesOf(
    const QRectF &rect, const std::vector<Block> &blocks, const std::function<QColor(const Block &)> &color)
{
    std::vector<Shape> out;
    out.reserve(blocks.size() + 1);
    // The track comes first, so the blocks lie over it; it is drawn even when there are none.
    out.push_back({rect, rect.height() / 2, colorOf(palette::wash3), false});
    for (const Block &b : blocks) {
        const QRectF r(rect.left() + b.x, rect.top(), b.width, rect.height());
        if (b.billable) {
            // Half the shorter side, so a block 2 wide is rounded by 1 rather than by half the
            // ribbon's height.
            out.push_back({r, std::min(r.width(), r.height()) / 2, color(b), false});
        } else {
            // An outline drawn inside the capsule.
            const qreal w = outlineWidth;
            // A pen straddles its path, so moving the path in by 0.4, half the outline's width,
            // keeps the stroke within the capsule.
            const QRectF inner = r.adjusted(w / 2, w / 2, -w / 2, -w / 2);
            out.push_back({inner, std::max<qreal>(0, std::min(inner.width(), inner.height()) / 2), color(b), true});
        }
    }
    return out;
}

} // namespace

void paint(QPainter &painter, const QRectF &rect, const std::vector<Block> &blocks,
    const std::function<QColor(const Block &)> &color)
{
    paintShapes(painter, shapesOf(rect, blocks, color));
}

const std::vector<Block> &Memo::blocks(
    const std::vector<TimeEntry> &entries, Window window, qreal width, qint64 now, const Days &days)
{
    // The time matters only if the stored blocks include a running entry, whose end moves with it.
    if (!m_made || window != m_window || width != m_width || (m_running && now != m_now) || !m_days
        || !(days == *m_days)) {
        m_blocks = DayRibbon::blocks(entries, window, width, now, days);
        m_running = std::any_of(entries.begin(), entries.end(), [](const TimeEntry &e) { return e.isRunning(); });
        m_window = window;
        m_width = width;
        m_now = now;
        m_days = days;
        m_made = true;
    }
    return m_blocks;
}

void Memo::paint(QPainter &painter, const QRectF &rect, const std::function<QColor(const Block &)> &color)
{
    std::vector<Shape> shapes = shapesOf(rect, m_blocks, color);
    // Images blend as the shapes would only where they are drawn pixel for
    // pixel, in the usual way, by the raster engine.
    const QTransform device = painter.deviceTransform();
    // Rotated, sheared, see-through or otherwise composed painting takes the direct way and leaves
    // the stored picture as it is.
    if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() < 1
        || device.type() > QTransform::TxScale) {
        paintShapes(painter, shapes);
        return;
    }
    const QPointF at = device.map(rect.topLeft());
    const QPoint pixel(qFloor(at.x()), qFloor(at.y()));
    // Only the part of the position within a pixel stays in this transform. A ribbon moved by its
    // painter from 100.5 to 140.5 has 0.5 left both times, so the same picture still fits.
    const QTransform placed = device * QTransform::fromTranslate(-pixel.x(), -pixel.y());

    if (!m_picture || m_picture->shapes != shapes || m_picture->device != placed) {
        m_picture.reset();
        // A ribbon painted once is painted directly: only one painted alike again is worth a picture.
        if (shapes != m_lastShapes || placed != m_lastDevice) {
            paintShapes(painter, shapes);
            m_lastShapes = std::move(shapes);
            m_lastDevice = placed;
            return;
        }
        Picture picture {std::move(shapes), placed, QImage(), {}, {}};
        int width = 0;
        int height = 0;
        for (const Shape &shape : picture.shapes) {
            if (shape.outline) {
                // Outlines are not kept in the strip, but get empty entries so that pieces and
                // places share the index of shapes.
                picture.pieces.emplace_back();
                picture.places.emplace_back();
                continue;
            }
            // Every pixel the shape may touch, with one to spare on each side.
            const QRect box = placed.mapRect(shape.rect.adjusted(-1, -1, 1, 1)).toAlignedRect().adjusted(-1, -1, 1, 1);
            // The pieces stand side by side: after one 12 wide, the next starts at x = 12. The
            // place remembers where the piece belongs, relative to pixel.
            picture.pieces.emplace_back(width, 0, box.width(), box.height());
            picture.places.push_back(box.topLeft());
            width += box.width();
            height = std::max(height, box.height());
        }
        picture.strip = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and those around the capsules would be drawn as well.
        picture.strip.fill(Qt::transparent);
        QPainter on(&picture.strip);
        on.setRenderHint(QPainter::Antialiasing);
        for (size_t i = 0; i < picture.shapes.size(); ++i) {
            if (picture.shapes[i].outline)
                continue;
            // Moves the shape from its place to its piece by whole pixels, so its edges are
            // smoothed as they would be in place.
            const QPoint shift = picture.pieces[i].topLeft() - picture.places[i];
            on.setTransform(placed * QTransform::fromTranslate(shift.x(), shift.y()));
            paintShape(on, picture.shapes[i]);
        }
        // The painter has to let go of the strip before the picture is moved.
        on.end();
        m_picture = std::move(picture);
    }
    // Device pixels, with the strip's pixels on them one for one.
    const QTransform world = painter.worldTransform();
    // The painter applies its remaining view transform after this one, and together they cancel
    // out, so coordinates given to drawImage() are device pixels.
    const QTransform pixels = device.inverted() * world;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    bool inPixels = false;
    for (size_t i = 0; i < m_picture->shapes.size(); ++i) {
        const Shape &shape = m_picture->shapes[i];
        // The transform is switched only where filled and outlined shapes alternate. Drawing them
        // in separate passes instead would change which of two overlapping blocks lies on top.
        if (inPixels == shape.outline) {
            inPixels = !shape.outline;
            painter.setWorldTransform(inPixels ? pixels : world);
        }
        if (shape.outline)
            paintShape(painter, shape);
        else
            painter.drawImage(pixel + m_picture->places[i], m_picture->strip, m_picture->pieces[i]);
    }
    painter.restore();
}

} // namespace DayRibbon
