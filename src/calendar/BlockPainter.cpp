#include "calendar/BlockPainter.h"

#include "controls/Fonts.h"
#include "controls/Glass.h"
#include "controls/Icons.h"
#include "controls/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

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

// One line of data text: line breaks read as spaces.
QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

// Draws `text` from the top left of `box`, wrapped at words into at most
// `maxLines` lines, the last cut with "…"; returns the height used.
double drawLines(QPainter &p, const QRectF &box, const QString &raw, const Type &type, const QColor &color,
    int maxLines, Qt::Alignment align = Qt::AlignLeft)
{
    if (box.width() <= 0)
        return 0;
    const QString text = oneLine(raw);
    const double lineHeight = type.metrics.height();
    p.setFont(type.font);
    p.setPen(color);
    if (maxLines <= 1 || type.metrics.horizontalAdvance(text) <= box.width()) {
        const QString shown = type.metrics.elidedText(text, Qt::ElideRight, box.width());
        p.drawText(QRectF(box.left(), box.top(), box.width(), lineHeight), int(align | Qt::AlignTop), shown);
        return lineHeight;
    }
    QTextLayout layout(text, type.font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = box.top();
    int lines = 0;
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(box.width());
        const int from = line.textStart();
        const bool last = lines == maxLines - 1;
        const QString part = last ? text.mid(from) : text.mid(from, line.textLength()).trimmed();
        const QString shown = type.metrics.elidedText(part, Qt::ElideRight, box.width());
        p.drawText(QRectF(box.left(), y, box.width(), lineHeight), int(align | Qt::AlignTop), shown);
        y += lineHeight;
        ++lines;
    }
    layout.endLayout();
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

void paintCalendarLabels(QPainter &p, const QRectF &rect, const CalendarMath::Segment &segment, const Catalog &catalog,
    qint64 now, const Days &days)
{
    const BlockLook::CalendarLabels labels = BlockLook::calendarLabels(rect.height(), segment, catalog, now, days);
    if (!labels.shown)
        return;
    const Fonts &f = fonts();
    const BlockLook::Title title = BlockLook::title(segment.entry, catalog, BlockHost::Calendar);
    double x = rect.left() + 7;
    const double right = rect.right() - 3;
    double y = rect.top() + labels.topInset;
    if (labels.lock) {
        const double line = f.calendarTitle.metrics.height();
        paintGlyph(p, Glyph::lock, QRectF(x, y, 8, line), colorOf(palette::textTertiary), 7.5);
        x += 8 + 3;
    }
    y += drawLines(p, QRectF(x, y, right - x, 0), title.text, f.calendarTitle,
             colorOf(title.fallback ? palette::textTertiary : palette::textPrimary), labels.titleLines)
        + 1;
    x = rect.left() + 7;
    if (labels.projectLine)
        y += drawLines(
                 p, QRectF(x, y, right - x, 0), *labels.projectLine, f.calendarLine, colorOf(palette::textSecondary), 1)
            + 1;
    if (labels.timeLine)
        drawLines(p, QRectF(x, y, right - x, 0), *labels.timeLine, f.calendarTime, colorOf(palette::textSecondary), 1);
}

void paintTimelineLabels(
    QPainter &p, const QRectF &rect, const CalendarMath::Segment &segment, const Catalog &catalog, qint64 now)
{
    const BlockLook::TimelineLabels labels = BlockLook::timelineLabels(rect.height(), segment, catalog);
    if (!labels.shown)
        return;
    const Fonts &f = fonts();
    const QString title = BlockLook::title(segment.entry, catalog, BlockHost::Timeline).text;
    const QString duration = BlockLook::durationText(segment.entry, now);
    const double top = rect.top() + labels.topInset;
    if (labels.compact) {
        const double left = rect.left() + 9;
        const double width = rect.right() - 4 - left;
        double y = top;
        y += drawLines(
                 p, QRectF(left, y, width, 0), title, f.timelineTitle, colorOf(palette::textPrimary), labels.titleLines)
            + 1;
        if (labels.duration)
            drawLines(p, QRectF(left, y, width, 0), duration, f.timelineDuration, colorOf(palette::textSecondary), 1);
        return;
    }
    const double left = rect.left() + 10;
    const double right = rect.right() - 7;
    const double durationWidth = std::min(f.timelineDuration.metrics.horizontalAdvance(duration), right - left);
    // The duration keeps its place at the top right; the title takes what is left.
    drawLines(p, QRectF(right - durationWidth, top, durationWidth, 0), duration, f.timelineDuration,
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

void paintBlock(QPainter &p, const QRectF &rect, const CalendarMath::Segment &segment, const CalendarMath::Grips &grips,
    BlockHost host, const BlockState &state, const QColor &color, const Catalog &catalog, qint64 now, const Days &days)
{
    const TimeEntry &entry = segment.entry;
    const BlockLook::Shape shape = BlockLook::shape(segment, host);
    const BlockLook::Paint look = BlockLook::paint(entry.billable, state.selected, host);
    const QPainterPath outline = blockShape(rect, shape);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (state.ghosted)
        p.setOpacity(BlockLook::ghostedOpacity);
    p.fillPath(outline, look.tinted ? withOpacity(color, look.fillOpacity) : colorOf(palette::wash3));
    if (look.borderOpacity > 0)
        strokeInside(p, rect, shape, QPen(withOpacity(color, look.borderOpacity), look.borderWidth));

    p.save();
    p.setClipPath(outline, Qt::IntersectClip);
    p.fillRect(QRectF(rect.left(), rect.top(), BlockLook::colourBarWidth, rect.height()), color);
    if (entry.isRunning())
        p.fillRect(
            QRectF(rect.left(), rect.bottom() - BlockLook::runningBarHeight, rect.width(), BlockLook::runningBarHeight),
            withOpacity(color, BlockLook::runningBarOpacity(host)));
    p.setClipRect(rect, Qt::IntersectClip);
    if (host == BlockHost::Calendar)
        paintCalendarLabels(p, rect, segment, catalog, now, days);
    else
        paintTimelineLabels(p, rect, segment, catalog, now);
    p.restore();

    const bool hovered = state.hovered || state.hoveredGrip.has_value();
    for (const CalendarMath::Grip edge : {CalendarMath::Grip::Top, CalendarMath::Grip::Bottom}) {
        if (DragVisuals::handleShown(grips, edge, hovered, state.ghosted))
            paintGripHandle(p, DragVisuals::gripHandle(rect, grips, edge, state.hoveredGrip == edge), color);
    }
    p.restore();
}

void paintCalendarGap(QPainter &p, const QRectF &rect, const DayTimeline::Gap &gap)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    strokeInside(p, rect, {6, 6}, dashedPen(colorOf(palette::separator), 1, 4, 3));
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
    if (hovered)
        p.fillPath(blockShape(rect, shape), withOpacity(colorOf(palette::separator), 0.22));
    strokeInside(p, rect, shape, dashedPen(colorOf(palette::separator), 1, 4, 3));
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
