#include "timesheet/DayRibbon.h"

#include "controls/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace DayRibbon {

std::vector<Block> blocks(
    const std::vector<TimeEntry> &entries, Window window, qreal width, qint64 now, const Days &days)
{
    const int low = window.low;
    const int high = std::max(window.high, window.low);
    const qreal span = std::max(high - low, 60);
    const auto held = [low, high](int minute) { return std::clamp(minute, low, high); };

    std::vector<Block> out;
    out.reserve(entries.size());
    for (const TimeEntry &e : entries) {
        const int start = held(days.minuteOfDay(e.startAt));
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
        b.x = (start - low) / span * width;
        b.width = std::max<qreal>(2, (end - start) / span * width);
        b.billable = e.billable;
        out.push_back(std::move(b));
    }
    return out;
}

void paint(QPainter &painter, const QRectF &rect, const std::vector<Block> &blocks,
    const std::function<QColor(const Block &)> &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = rect.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorOf(palette::wash3));
    painter.drawRoundedRect(rect, radius, radius);
    for (const Block &b : blocks) {
        const QRectF r(rect.left() + b.x, rect.top(), b.width, rect.height());
        const qreal rr = std::min(r.width(), r.height()) / 2;
        const QColor c = color(b);
        if (b.billable) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(c);
            painter.drawRoundedRect(r, rr, rr);
        } else {
            // An outline 0.8 wide drawn inside the capsule.
            const qreal w = 0.8;
            const QRectF inner = r.adjusted(w / 2, w / 2, -w / 2, -w / 2);
            painter.setPen(QPen(c, w));
            painter.setBrush(Qt::NoBrush);
            const qreal ir = std::max<qreal>(0, std::min(inner.width(), inner.height()) / 2);
            painter.drawRoundedRect(inner, ir, ir);
        }
    }
    painter.restore();
}

} // namespace DayRibbon
