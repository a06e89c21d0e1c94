/*
 * Picks the screen sharing the largest area with the saved frame, then limits the frame's size and
 * position to it.
 */
#include "shell/WindowPlacement.h"

#include <algorithm>

QRect fitToScreens(const QRect &saved, const QList<QRect> &screens, const QSize &minimum)
{
    if (screens.isEmpty() || saved.isEmpty())
        return saved;
    QRect target = screens.first();
    qint64 bestArea = 0;
    for (const QRect &screen : screens) {
        // Without overlap the intersection is empty and its area 0, so the first screen stays
        // chosen; on a tie the earlier screen wins.
        const QRect common = screen.intersected(saved);
        const qint64 area = qint64(common.width()) * common.height();
        if (area > bestArea) {
            bestArea = area;
            target = screen;
        }
    }
    // The minimum is applied last, so it wins even over a smaller screen.
    const QSize size = saved.size().boundedTo(target.size()).expandedTo(minimum);
    // Left and top edges win when the window cannot fit: the title bar stays reachable.
    const int x = std::max(target.left(), std::min(saved.left(), target.left() + target.width() - size.width()));
    const int y = std::max(target.top(), std::min(saved.top(), target.top() + target.height() - size.height()));
    return QRect(QPoint(x, y), size);
}
