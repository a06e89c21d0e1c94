#pragma once

// The tray item's and the timer panel's rules without their widgets: the
// running time in the item's title, where the panel opens, how it follows
// its content's size, when losing the focus closes it, and the pause after
// such a close in which a click on the item does not open it again.

#include "domain/TimeEntry.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace StatusItem {

// " 0:04:07" while a timer runs (never negative), else empty.
QString title(const std::optional<TimeEntry> &running, qint64 now);

struct Icon {
    bool running = false;
    QString accessibleText; // "Timer running" / "No timer running"

    friend bool operator==(const Icon &, const Icon &) = default;
};
Icon icon(bool running);

} // namespace StatusItem

namespace PanelPlacement {

inline constexpr int width = 372;
inline constexpr int margin = 8;
inline constexpr int gap = 6;

// The panel's top-left corner: centred under the tray item, kept 8 from the
// screen's edges (the right edge wins when it is too wide), 6 below the item,
// or above it when the tray is at the bottom of the screen.
QPoint position(const QRect &anchor, const QSize &size, const QRect &available);
// Whether the panel opens above the tray item: the tray is at the bottom.
bool opensAbove(const QRect &anchor, const QRect &available);
// Where it opens without a tray item to hang from: the top right corner of
// the screen under the pointer.
QPoint fallbackPosition(const QSize &size, const QRect &available);

// The edge of the panel that stays where it is when its content grows or
// shrinks: the one that faces the tray item.
enum class KeptEdge { top, bottom };

// The frame for a new content size, keeping x and the `kept` edge; none
// when the change is below half a point either way.
std::optional<QRect> fit(const QRect &frame, const QSizeF &content, KeptEdge kept = KeptEdge::top);

// Where the focus went, about 50 ms after the panel lost it.
struct FocusChange {
    enum class Focus { None, Panel, PanelChild, OtherOwnWindow };

    bool panelVisible = true;
    bool appActive = true;
    Focus focus = Focus::None;
};
bool staysOpen(const FocusChange &change);

// A click on the tray item right after the panel closed on losing the focus
// (the click itself took the focus) must not open it again.
class ToggleDebounce {
public:
    static constexpr qint64 pauseMs = 250;

    void closedByFocusLoss(qint64 nowMs) { m_closedAt = nowMs; }
    bool ignoresToggle(qint64 nowMs) const { return m_closedAt && nowMs - *m_closedAt < pauseMs; }

private:
    std::optional<qint64> m_closedAt;
};

} // namespace PanelPlacement
