#include "calendar/BlockPainter.h"

#include "controls/Fonts.h"
#include "controls/Glass.h"
#include "controls/Icons.h"
#include "controls/Theme.h"
#include "domain/ShownText.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QSet>
#include <QStaticText>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace BlockPainter {

namespace {

// The fonts of the canvases, made once: a paint of a full week draws
// hundreds of texts.
struct Type {
    QFont font;
    QFontMetricsF metrics;
    explicit Type(const QFont &f)
        : font(f)
        , metrics(f)
    {
    }
};

struct Fonts {
    Type calendarTitle {uiFont(11, QFont::DemiBold)};
    Type calendarLine {uiFont(10)};
    Type calendarTime {uiFont(10, QFont::Normal, true)};
    Type timelineTitle {uiFont(11.5, QFont::DemiBold)};
    Type timelineLine {uiFont(10.5)};
    Type timelineDuration {uiFont(10.5, QFont::Normal, true)};
    Type gapCaption {uiFont(10, QFont::Medium)};
    Type gapRow {uiFont(11, QFont::DemiBold)};
    Type gapSmall {uiFont(9.5, QFont::Medium)};
    Type gapSmallFill {uiFont(9.5, QFont::DemiBold)};
    Type fillButton {uiFont(10.5, QFont::Medium)};
    Type ghost {uiFont(10.5, QFont::DemiBold, true)};
};

const Fonts &fonts()
{
    static const Fonts f;
    return f;
}

// The lines a text is drawn as in a box of a given width: wrapped at words
// into at most `maxLines` lines, the last cut with "…". Laid out once and
// kept: a week's paint draws hundreds of texts, most of them unchanged. The
// cache hands out shared lines, never a reference into itself, which a later
// lookup could clear.
struct Laid {
    std::vector<QStaticText> lines;
    std::vector<double> widths;
};

struct LaidKey {
    QString text;
    const Type *type = nullptr;
    int width = 0; // tenths of a point
    int maxLines = 1;
    friend bool operator==(const LaidKey &, const LaidKey &) = default;
};

size_t qHash(const LaidKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, quintptr(key.type), key.width, key.maxLines);
}

std::shared_ptr<const Laid> laidOut(const QString &whole, const Type &type, double width, int maxLines)
{
    static QHash<LaidKey, std::shared_ptr<const Laid>> cache;
    // A block shows a few lines: a head of a long text is all it lays out,
    // and all the cache keeps.
    const QString raw = shownText::bounded(whole);
    const LaidKey key {raw, &type, int(std::lround(width * 10)), maxLines};
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    if (cache.size() > 4000)
        cache.clear();

    // Data is shown as typed: line breaks read as spaces, nothing as markup.
    QString text = raw;
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    QStringList lines;
    if (maxLines <= 1 || type.metrics.horizontalAdvance(text) <= width) {
        lines << type.metrics.elidedText(text, Qt::ElideRight, width);
    } else {
        QTextLayout layout(text, type.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        while (lines.size() < maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            const int from = line.textStart();
            const bool last = lines.size() == maxLines - 1;
            const QString part = last ? text.mid(from) : text.mid(from, line.textLength()).trimmed();
            lines << type.metrics.elidedText(part, Qt::ElideRight, width);
        }
        layout.endLayout();
    }
    auto laid = std::make_shared<Laid>();
    for (const QString &line : std::as_const(lines)) {
        QStaticText staticText(line);
        staticText.setTextFormat(Qt::PlainText);
        staticText.setPerformanceHint(QStaticText::AggressiveCaching);
        staticText.prepare(QTransform(), type.font);
        laid->lines.push_back(staticText);
        laid->widths.push_back(type.metrics.horizontalAdvance(line));
    }
    cache.insert(key, laid);
    return laid;
}

// Draws `text` from the top left of `box` (at most `maxLines` lines, see
// laidOut); returns the height used.
double drawLines(QPainter &p, const QRectF &box, const QString &text, const Type &type, const QColor &color,
    int maxLines, Qt::Alignment align = Qt::AlignLeft)
{
    if (!(box.width() > 0))
        return 0;
    const std::shared_ptr<const Laid> laid = laidOut(text, type, box.width(), maxLines);
    const double lineHeight = type.metrics.height();
    p.setFont(type.font);
    p.setPen(color);
    double y = box.top();
    for (size_t i = 0; i < laid->lines.size(); ++i) {
        const double x = align.testFlag(Qt::AlignRight) ? box.right() - laid->widths[i] : box.left();
        p.drawStaticText(QPointF(x, y), laid->lines[i]);
        y += lineHeight;
    }
    return y - box.top();
}

void strokeInside(QPainter &p, const QRectF &rect, const BlockLook::Shape &shape, const QPen &pen)
{
    const double half = pen.widthF() / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(blockShape(inner, {std::max(0.0, shape.top - half), std::max(0.0, shape.bottom - half)}));
}

QPen dashedPen(const QColor &color, double width, double on, double off)
{
    QPen pen(color, width);
    pen.setDashPattern({on / width, off / width});
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// What a block shows in its current state, worked out once per paint: it
// is drawn from this, and it keys the block's image in the cache.
struct BlockTexts {
    BlockLook::Title title;
    BlockLook::CalendarLabels calendar;
    BlockLook::TimelineLabels timeline;
    QString duration; // the timeline's
};

BlockTexts textsOf(const QRectF &rect, const CalendarMath::Segment &segment, BlockHost host, const Catalog &catalog,
    qint64 now, const Days &days)
{
    BlockTexts texts;
    texts.title = BlockLook::title(segment.entry, catalog, host);
    if (host == BlockHost::Calendar) {
        texts.calendar = BlockLook::calendarLabels(rect.height(), segment, catalog, now, days);
    } else {
        texts.timeline = BlockLook::timelineLabels(rect.height(), segment, catalog);
        if (texts.timeline.shown)
            texts.duration = BlockLook::durationText(segment.entry, now);
    }
    return texts;
}

void paintCalendarLabels(QPainter &p, const QRectF &rect, const BlockTexts &texts)
{
    const BlockLook::CalendarLabels &labels = texts.calendar;
    if (!labels.shown)
        return;
    const Fonts &f = fonts();
    double x = rect.left() + 7;
    const double right = rect.right() - 3;
    double y = rect.top() + labels.topInset;
    if (labels.lock) {
        const double line = f.calendarTitle.metrics.height();
        paintGlyph(p, Glyph::lock, QRectF(x, y, 8, line), colorOf(palette::textTertiary), 7.5);
        x += 8 + 3;
    }
    y += drawLines(p, QRectF(x, y, right - x, 0), texts.title.text, f.calendarTitle,
             colorOf(texts.title.fallback ? palette::textTertiary : palette::textPrimary), labels.titleLines)
        + 1;
    x = rect.left() + 7;
    if (labels.projectLine)
        y += drawLines(
                 p, QRectF(x, y, right - x, 0), *labels.projectLine, f.calendarLine, colorOf(palette::textSecondary), 1)
            + 1;
    if (labels.timeLine)
        drawLines(p, QRectF(x, y, right - x, 0), *labels.timeLine, f.calendarTime, colorOf(palette::textSecondary), 1);
}

void paintTimelineLabels(QPainter &p, const QRectF &rect, const BlockTexts &texts)
{
    const BlockLook::TimelineLabels &labels = texts.timeline;
    if (!labels.shown)
        return;
    const Fonts &f = fonts();
    const QString &title = texts.title.text;
    const double top = rect.top() + labels.topInset;
    if (labels.compact) {
        const double left = rect.left() + 9;
        const double width = rect.right() - 4 - left;
        double y = top;
        y += drawLines(
                 p, QRectF(left, y, width, 0), title, f.timelineTitle, colorOf(palette::textPrimary), labels.titleLines)
            + 1;
        if (labels.duration)
            drawLines(
                p, QRectF(left, y, width, 0), texts.duration, f.timelineDuration, colorOf(palette::textSecondary), 1);
        return;
    }
    const double left = rect.left() + 10;
    const double right = rect.right() - 7;
    const double durationWidth = std::min(f.timelineDuration.metrics.horizontalAdvance(texts.duration), right - left);
    // The duration keeps its place at the top right; the title takes what is left.
    drawLines(p, QRectF(right - durationWidth, top, durationWidth, 0), texts.duration, f.timelineDuration,
        colorOf(palette::textSecondary), 1, Qt::AlignRight);
    const double width = right - durationWidth - 6 - left;
    double y = top;
    y += drawLines(
             p, QRectF(left, y, width, 0), title, f.timelineTitle, colorOf(palette::textPrimary), labels.titleLines)
        + 1;
    if (labels.projectLine)
        drawLines(
            p, QRectF(left, y, width, 0), *labels.projectLine, f.timelineLine, colorOf(palette::textSecondary), 1);
}

} // namespace

QPainterPath blockShape(const QRectF &rect, const BlockLook::Shape &shape)
{
    const double limit = std::min(rect.width(), rect.height()) / 2;
    const double t = std::clamp(shape.top, 0.0, limit);
    const double b = std::clamp(shape.bottom, 0.0, limit);
    QPainterPath path;
    path.moveTo(rect.left() + t, rect.top());
    path.lineTo(rect.right() - t, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * t, rect.top(), 2 * t, 2 * t), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - b);
    path.arcTo(QRectF(rect.right() - 2 * b, rect.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
    path.lineTo(rect.left() + b, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
    path.lineTo(rect.left(), rect.top() + t);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * t, 2 * t), 180, -90);
    path.closeSubpath();
    return path;
}

namespace {

// The two rounded ends of a block's shape, the rows that its corners take at
// the top and at the bottom; between them the shape is a plain rectangle.
struct Ends {
    QPainterPath path;
    double top = 0; // the rows the top end takes
    double bottom = 0;
};

Ends makeEnds(const QRectF &rect, const BlockLook::Shape &shape)
{
    const double limit = std::min(rect.width(), rect.height()) / 2;
    Ends ends;
    ends.top = std::clamp(shape.top, 0.0, limit);
    ends.bottom = std::clamp(shape.bottom, 0.0, limit);
    const double t = ends.top;
    const double b = ends.bottom;
    if (t > 0) {
        ends.path.moveTo(rect.left(), rect.top() + t);
        ends.path.arcTo(QRectF(rect.left(), rect.top(), 2 * t, 2 * t), 180, -90);
        ends.path.lineTo(rect.right() - t, rect.top());
        ends.path.arcTo(QRectF(rect.right() - 2 * t, rect.top(), 2 * t, 2 * t), 90, -90);
        ends.path.closeSubpath();
    }
    if (b > 0) {
        ends.path.moveTo(rect.right(), rect.bottom() - b);
        ends.path.arcTo(QRectF(rect.right() - 2 * b, rect.bottom() - 2 * b, 2 * b, 2 * b), 0, -90);
        ends.path.lineTo(rect.left() + b, rect.bottom());
        ends.path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * b, 2 * b, 2 * b), 270, -90);
        ends.path.closeSubpath();
    }
    return ends;
}

// The ends of the shapes drawn lately: blocks are drawn into images at the
// same place, so the same few sizes come back, and a path kept also keeps
// what the raster engine made of it. Handed out as a copy (the path is
// shared, not copied): a later lookup may clear the cache while a caller
// still holds what an earlier one gave.
Ends endsOf(const QRectF &rect, const BlockLook::Shape &shape)
{
    static QHash<QByteArray, Ends> kept;
    const double values[] {rect.left(), rect.top(), rect.width(), rect.height(), shape.top, shape.bottom};
    const QByteArray key(reinterpret_cast<const char *>(values), sizeof values);
    if (const auto it = kept.constFind(key); it != kept.cend())
        return *it;
    if (kept.size() > 2000)
        kept.clear();
    return *kept.insert(key, makeEnds(rect, shape));
}

} // namespace

void fillShape(QPainter &p, const QRectF &rect, const BlockLook::Shape &shape, const QColor &color, const QRectF &part)
{
    const Ends ends = endsOf(rect, shape);
    const QRectF middle
        = QRectF(rect.left(), rect.top() + ends.top, rect.width(), rect.height() - ends.top - ends.bottom) & part;
    if (!middle.isEmpty())
        fillTall(p, middle, color);
    if (ends.path.isEmpty())
        return;
    p.save();
    p.setClipRect(part, Qt::IntersectClip);
    p.fillPath(ends.path, color);
    p.restore();
}

// The border inside a block's edge, `width` wide: the outer shape less the
// inner one.
void fillBorder(QPainter &p, const QRectF &rect, const BlockLook::Shape &shape, double width, const QColor &color)
{
    const QRectF inner = rect.adjusted(width, width, -width, -width);
    if (inner.width() <= 0 || inner.height() <= 0) {
        fillShape(p, rect, shape, color, rect);
        return;
    }
    const Ends outer = endsOf(rect, shape);
    const Ends in = endsOf(inner, {std::max(0.0, shape.top - width), std::max(0.0, shape.bottom - width)});
    // The rounded ends, the inner ends cut out of the outer ones.
    QPainterPath ring = outer.path;
    ring.addPath(in.path);
    // Where a corner's radius is below the border's width (or held to half a
    // tiny block), the outer end and the inner shape's straight part do not
    // meet on one row: the rows between belong to the border when the outer
    // end stops first, to the inside when it reaches further. Either way
    // they flip under the odd-even rule.
    const double outerTop = rect.top() + outer.top;
    const double innerTop = inner.top() + in.top;
    if (outerTop != innerTop)
        ring.addRect(QRectF(inner.left(), std::min(outerTop, innerTop), inner.width(), std::abs(outerTop - innerTop)));
    const double outerBottom = rect.bottom() - outer.bottom;
    const double innerBottom = inner.bottom() - in.bottom;
    if (outerBottom != innerBottom)
        ring.addRect(QRectF(
            inner.left(), std::min(outerBottom, innerBottom), inner.width(), std::abs(outerBottom - innerBottom)));
    ring.setFillRule(Qt::OddEvenFill);
    p.fillPath(ring, color);
    // The straight sides.
    const double top = rect.top() + outer.top;
    const double height = rect.height() - outer.top - outer.bottom;
    if (height > 0) {
        fillTall(p, QRectF(rect.left(), top, width, height), color);
        fillTall(p, QRectF(rect.right() - width, top, width, height), color);
    }
}

namespace {

// The fill and the colour bar (the shape's first few points) together: one
// path for both rounded ends. The border drawn over the bar later leaves it
// as it was, being the same colour.
void fillWithBar(QPainter &p, const QRectF &rect, const BlockLook::Shape &shape, const QColor &fill, const QColor &bar)
{
    const Ends ends = endsOf(rect, shape);
    const double barWidth = std::min(BlockLook::colourBarWidth, rect.width());
    const double top = rect.top() + ends.top;
    const double height = rect.height() - ends.top - ends.bottom;
    if (height > 0) {
        fillTall(p, QRectF(rect.left(), top, barWidth, height), bar);
        fillTall(p, QRectF(rect.left() + barWidth, top, rect.width() - barWidth, height), fill);
    }
    if (ends.path.isEmpty())
        return;
    QLinearGradient sides(rect.left(), 0, rect.right(), 0);
    const double at = barWidth / rect.width();
    sides.setColorAt(0, bar);
    sides.setColorAt(at, bar);
    sides.setColorAt(std::min(1.0, at + 1e-6), fill);
    sides.setColorAt(1, fill);
    p.fillPath(ends.path, sides);
}

void paintBlockNow(QPainter &p, const QRectF &rect, const CalendarMath::Segment &segment,
    const CalendarMath::Grips &grips, BlockHost host, const BlockState &state, const QColor &color,
    const BlockTexts &texts)
{
    const TimeEntry &entry = segment.entry;
    const BlockLook::Shape shape = BlockLook::shape(segment, host);
    const BlockLook::Paint look = BlockLook::paint(entry.billable, state.selected, host);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (state.ghosted)
        p.setOpacity(BlockLook::ghostedOpacity);
    fillWithBar(p, rect, shape, look.tinted ? withOpacity(color, look.fillOpacity) : colorOf(palette::wash3), color);
    if (look.borderOpacity > 0)
        fillBorder(p, rect, shape, look.borderWidth, withOpacity(color, look.borderOpacity));
    if (entry.isRunning())
        fillShape(p, rect, shape, withOpacity(color, BlockLook::runningBarOpacity(host)),
            QRectF(
                rect.left(), rect.bottom() - BlockLook::runningBarHeight, rect.width(), BlockLook::runningBarHeight));
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    if (host == BlockHost::Calendar)
        paintCalendarLabels(p, rect, texts);
    else
        paintTimelineLabels(p, rect, texts);
    p.restore();

    const bool hovered = state.hovered || state.hoveredGrip.has_value();
    for (const CalendarMath::Grip edge : {CalendarMath::Grip::Top, CalendarMath::Grip::Bottom}) {
        if (DragVisuals::handleShown(grips, edge, hovered, state.ghosted))
            paintGripHandle(p, DragVisuals::gripHandle(rect, grips, edge, state.hoveredGrip == edge), color);
    }
    p.restore();
}

// Room around a block's image for its border, and for the grip handles of
// a hovered block.
constexpr double imageMargin = 1;
constexpr double handleMargin = 8;
constexpr int imageCacheLimit = 1500;

QHash<QByteArray, QImage> &blockImages()
{
    static QHash<QByteArray, QImage> images;
    return images;
}

// The looks drawn once so far, not yet kept as images.
QSet<QByteArray> &blocksSeen()
{
    static QSet<QByteArray> seen;
    return seen;
}

void appendText(QByteArray &key, const QString &whole)
{
    // What is drawn of it: a head of a long text.
    const QString text = shownText::bounded(whole);
    key.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    key.append('\0');
    key.append('\0');
}

void appendText(QByteArray &key, const std::optional<QString> &text)
{
    key.append(text ? '1' : '0');
    appendText(key, text.value_or(QString()));
}

} // namespace

void paintBlock(QPainter &p, const QRectF &rect, const CalendarMath::Segment &segment, const CalendarMath::Grips &grips,
    BlockHost host, const BlockState &state, const QColor &color, const Catalog &catalog, qint64 now, const Days &days)
{
    const BlockTexts texts = textsOf(rect, segment, host, catalog, now, days);
    // A block is drawn once into an image and then copied while nothing it
    // shows changes: repaints during a drag, a hover, a scroll or the
    // clock's tick then cost a copy per block. Only under a plain scale.
    const QTransform device = p.deviceTransform();
    const double scale = device.m11();
    if (device.type() > QTransform::TxScale || !(scale > 0) || !qFuzzyCompare(scale, device.m22())
        || rect.width() > 4000 || rect.height() > 4000 || rect.isEmpty()) {
        paintBlockNow(p, rect, segment, grips, host, state, color, texts);
        return;
    }
    // Whole device pixels: crisp edges, and the same image for the same
    // block wherever it stands.
    const QRectF exact = device.mapRect(rect);
    const QRectF shown(QPointF(std::round(exact.left()), std::round(exact.top())),
        QPointF(std::max(std::round(exact.right()), std::round(exact.left()) + 1),
            std::max(std::round(exact.bottom()), std::round(exact.top()) + 1)));
    const double margin = (state.hovered || state.hoveredGrip ? handleMargin : imageMargin) * scale;
    const QPointF origin(std::floor(shown.left() - margin), std::floor(shown.top() - margin));
    const QPointF offset = shown.topLeft() - origin;

    struct Look {
        qint32 width, height, offsetX, offsetY, scale;
        quint32 color, fill;
        quint8 host, hasStart, hasEnd, billable, running, locked, selected, ghosted, hovered, grip;
        qint32 lanes;
        double depth, reachTop, reachBottom;
        quint8 top, bottom;
    } look;
    std::memset(&look, 0, sizeof look);
    look.width = qint32(std::lround(shown.width() * 16));
    look.height = qint32(std::lround(shown.height() * 16));
    look.offsetX = qint32(std::lround(offset.x() * 8));
    look.offsetY = qint32(std::lround(offset.y() * 8));
    look.scale = qint32(std::lround(scale * 100));
    look.color = color.rgba();
    // The palette's colours come with the scheme.
    look.fill = colorOf(palette::wash3).rgba() ^ colorOf(palette::textPrimary).rgba();
    look.host = quint8(host);
    look.hasStart = segment.hasStart;
    look.hasEnd = segment.hasEnd;
    look.billable = segment.entry.billable;
    look.running = segment.entry.isRunning();
    look.locked = segment.entry.isLocked();
    look.selected = state.selected;
    look.ghosted = state.ghosted;
    look.hovered = state.hovered;
    look.grip = state.hoveredGrip ? quint8(int(*state.hoveredGrip) + 1) : 0;
    look.lanes = segment.lanes;
    look.top = grips.top;
    look.bottom = grips.bottom;
    look.depth = grips.depth;
    look.reachTop = grips.reachTop;
    look.reachBottom = grips.reachBottom;
    QByteArray key(reinterpret_cast<const char *>(&look), sizeof look);
    appendText(key, texts.title.text);
    key.append(texts.title.fallback ? '1' : '0');
    if (host == BlockHost::Calendar) {
        const BlockLook::CalendarLabels &l = texts.calendar;
        key.append(char('0' + l.shown)).append(char('0' + l.titleLines)).append(char('0' + l.lock));
        key.append(QByteArray::number(l.topInset));
        appendText(key, l.projectLine);
        appendText(key, l.timeLine);
    } else {
        const BlockLook::TimelineLabels &l = texts.timeline;
        key.append(char('0' + l.shown)).append(char('0' + l.compact)).append(char('0' + l.titleLines));
        key.append(char('0' + l.duration)).append(QByteArray::number(l.topInset));
        appendText(key, l.projectLine);
        appendText(key, texts.duration);
    }

    QHash<QByteArray, QImage> &images = blockImages();
    auto found = images.constFind(key);
    if (found == images.cend()) {
        // A block seen for the first time is drawn straight away: a new week
        // or width draws hundreds of blocks once, and an image for each would
        // only cost. Seen again, it is worth keeping.
        QSet<QByteArray> &seen = blocksSeen();
        if (!seen.contains(key)) {
            if (seen.size() >= imageCacheLimit)
                seen.clear();
            seen.insert(key);
            paintBlockNow(p, device.inverted().mapRect(shown), segment, grips, host, state, color, texts);
            return;
        }
        seen.remove(key);
        if (images.size() >= imageCacheLimit)
            images.clear();
        QImage image(int(std::ceil(offset.x() + shown.width() + margin)) + 1,
            int(std::ceil(offset.y() + shown.height() + margin)) + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter inside(&image);
            inside.scale(scale, scale);
            paintBlockNow(
                inside, QRectF(offset / scale, shown.size() / scale), segment, grips, host, state, color, texts);
        }
        image.setDevicePixelRatio(scale);
        found = images.insert(key, image);
    }
    p.drawImage(device.inverted().map(origin), *found);
}

void forgetBlockImages()
{
    blockImages().clear();
    blocksSeen().clear();
}

void paintCalendarGap(QPainter &p, const QRectF &rect, const DayTimeline::Gap &gap)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintInBands(p, rect, [&] { strokeInside(p, rect, {6, 6}, dashedPen(colorOf(palette::separator), 1, 4, 3)); });
    if (const std::optional<QString> caption = BlockLook::calendarGapCaption(rect.height(), gap)) {
        p.setClipRect(rect, Qt::IntersectClip);
        drawLines(p, QRectF(rect.left() + 6, rect.top() + 4, rect.width() - 12, 0), *caption, fonts().gapCaption,
            colorOf(palette::textTertiary), 1);
    }
    p.restore();
}

QRectF fillButtonRect(const QRectF &gapRect)
{
    constexpr double width = 34;
    constexpr double height = 18;
    return QRectF(gapRect.right() - 8 - width, gapRect.top() + 3, width, height);
}

QString fillButtonTooltip()
{
    return QStringLiteral("Add an entry for this time");
}

void paintTimelineGap(QPainter &p, const QRectF &rect, const DayTimeline::Gap &gap, bool hovered)
{
    const double radius = BlockLook::timelineGapRadius(rect.height());
    const BlockLook::Shape shape {radius, radius};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintInBands(p, rect, [&] {
        if (hovered)
            p.fillPath(blockShape(rect, shape), withOpacity(colorOf(palette::separator), 0.22));
        strokeInside(p, rect, shape, dashedPen(colorOf(palette::separator), 1, 4, 3));
    });
    const Fonts &f = fonts();
    const QString untracked = BlockLook::gapUntracked(gap);
    switch (BlockLook::timelineGapContent(rect.height())) {
    case BlockLook::TimelineGapContent::FillButton: {
        const QRectF button = fillButtonRect(rect);
        const double textWidth = button.left() - 2 - (rect.left() + 8);
        const double textTop = button.center().y() - f.gapRow.metrics.height() / 2;
        drawLines(
            p, QRectF(rect.left() + 8, textTop, textWidth, 0), untracked, f.gapRow, colorOf(palette::textSecondary), 1);
        paintGlass(p, button, button.height() / 2);
        p.setFont(f.fillButton.font);
        p.setPen(colorOf(palette::textPrimary));
        p.drawText(button, Qt::AlignCenter, QStringLiteral("Fill"));
        break;
    }
    case BlockLook::TimelineGapContent::SmallRow: {
        const QString fill = QStringLiteral("Fill");
        const double fillWidth = f.gapSmallFill.metrics.horizontalAdvance(fill);
        const double right = rect.right() - 8;
        const double lineTop = rect.center().y() - f.gapSmall.metrics.height() / 2;
        drawLines(p, QRectF(rect.left() + 8, lineTop, right - fillWidth - 2 - (rect.left() + 8), 0), untracked,
            f.gapSmall, colorOf(palette::textTertiary), 1);
        drawLines(p, QRectF(right - fillWidth, lineTop, fillWidth, 0), fill, f.gapSmallFill, colorOf(palette::blue), 1);
        break;
    }
    case BlockLook::TimelineGapContent::None:
        break;
    }
    p.restore();
}

void paintGripHandle(QPainter &p, const QRectF &rect, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = rect.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, int(255 * 0.18)));
    p.drawRoundedRect(rect.translated(0, 0.5).adjusted(-0.75, -0.75, 0.75, 0.75), radius + 0.75, radius + 0.75);
    p.setBrush(color);
    p.drawRoundedRect(rect, radius, radius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colorOf(palette::surface), 1.25));
    const double half = 1.25 / 2;
    p.drawRoundedRect(rect.adjusted(half, half, -half, -half), radius - half, radius - half);
    p.restore();
}

void paintGhost(QPainter &p, const QRectF &area, double top, const DragVisuals::Ghost &ghost, const QColor &color)
{
    const QRectF rect(area.left(), top, area.width(), ghost.height);
    const BlockLook::Shape shape {6, 6};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = blockShape(rect, shape);
    // A soft shadow a little below the ghost, kept outside it so that its
    // see-through fill shows the canvas rather than the shadow.
    p.save();
    QPainterPath outside;
    outside.addRect(rect.adjusted(-10, -10, 10, 12));
    p.setClipPath(outside.subtracted(outline), Qt::IntersectClip);
    p.setPen(Qt::NoPen);
    // Rings that fade outward, a little lower than the ghost.
    for (int i = 6; i >= 1; --i) {
        p.setBrush(QColor(0, 0, 0, int(255 * 0.2 / 6)));
        const double spread = i;
        p.drawPath(
            blockShape(rect.translated(0, 2).adjusted(-spread, -spread, spread, spread), {6 + spread, 6 + spread}));
    }
    p.restore();
    p.fillPath(outline, withOpacity(color, ghost.fillOpacity));
    strokeInside(p, rect, shape, ghost.dashed ? dashedPen(color, 1.5, 5, 3) : QPen(color, 1.5));
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    drawLines(p, QRectF(rect.left() + 6, rect.top() + ghost.labelTopInset, rect.width() - 12, 0), ghost.label,
        fonts().ghost, colorOf(palette::textPrimary), 1);
    p.restore();
    if (ghost.handleEdge) {
        const double y = *ghost.handleEdge == CalendarMath::Grip::Top ? rect.top() : rect.bottom();
        paintGripHandle(p, QRectF(rect.center().x() - 15, y - 2.5, 30, 5), color);
    }
    p.restore();
}

} // namespace BlockPainter
