/*
 * Computes the status item's text and icon, and the panel's place, size and whether it stays open,
 * from the arguments alone, keeping no state between calls. Placement asks opensAbove() which side
 * of the anchor to use, while fit() is told by its caller which edge to hold still.
 */
#include "shell/StatusItem.h"

#include "domain/Durations.h"

#include <algorithm>
#include <cmath>

namespace StatusItem {

QString title(const std::optional<TimeEntry> &running, qint64 now)
{
    if (!running)
        return QString();
    // An entry that has ended counts to its own end, not to now; a start later than that shows as
    // zero, never negative.
    const qint64 elapsed = running->endAt.value_or(now) - running->startAt;
    return u' ' + formatDuration(elapsed < 1 ? 0 : elapsed, true);
}

Icon icon(bool running)
{
    return {running, running ? QStringLiteral("Timer running") : QStringLiteral("No timer running")};
}

} // namespace StatusItem

namespace PanelPlacement {

QPoint position(const QRect &anchor, const QSize &size, const QRect &available)
{
    int x = anchor.x() + (anchor.width() - size.width()) / 2;
    x = std::max(x, available.left() + margin);
    // Applied last: on a screen too narrow for the panel the right edge wins.
    x = std::min(x, available.left() + available.width() - size.width() - margin);
    const int y = opensAbove(anchor, available) ? anchor.top() - gap - size.height()
                                                : anchor.top() + anchor.height() + gap;
    return {x, y};
}

bool opensAbove(const QRect &anchor, const QRect &available)
{
    // Compares doubled centres, so no half pixel is lost: an anchor at y 980, 20 high, on an area
    // from 0 to 1000 gives 1980 > 1000, above. Equal centres open below.
    return 2 * anchor.y() + anchor.height() > 2 * available.y() + available.height();
}

QPoint fallbackPosition(const QSize &size, const QRect &available)
{
    return {available.left() + available.width() - size.width() - margin, available.top() + margin};
}

std::optional<QRect> fit(const QRect &frame, const QSizeF &content, KeptEdge kept)
{
    if (content.width() <= 0 || content.height() <= 0)
        return std::nullopt;
    // Under half a pixel off in both directions rounds to the present size, so there is nothing to
    // change.
    if (std::abs(content.width() - frame.width()) < 0.5 && std::abs(content.height() - frame.height()) < 0.5)
        return std::nullopt;
    const QSize size(int(std::lround(content.width())), int(std::lround(content.height())));
    // Frame y 100, height 200, content 150: y becomes 150 and the bottom stays at 300.
    if (kept == KeptEdge::bottom)
        return QRect(QPoint(frame.x(), frame.y() + frame.height() - size.height()), size);
    return QRect(frame.topLeft(), size);
}

bool staysOpen(const FocusChange &change)
{
    if (!change.panelVisible)
        return true;
    switch (change.focus) {
    case FocusChange::Focus::Panel:
    case FocusChange::Focus::PanelChild:
        return true;
    case FocusChange::Focus::OtherOwnWindow:
        return false;
    case FocusChange::Focus::None:
        return change.appActive;
    }
    return false;
}

} // namespace PanelPlacement
