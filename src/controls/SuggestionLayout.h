#pragma once

// The suggestion list's measures and texts, and where its panel goes on the
// screen: pure arithmetic, so that it is tested without a window.

#include "controls/QuickEntryRules.h"
#include "domain/Typeahead.h"

#include <QRect>
#include <QString>

#include <vector>

namespace suggestions {

inline constexpr int listWidth = 300;
inline constexpr int rowHeight = 30;
inline constexpr int rowSpacing = 1;
inline constexpr int visibleRows = 8;
// Between the field and the panel, and between the panel and the screen's sides.
inline constexpr int fieldGap = 6;
inline constexpr int screenMargin = 4;

// The rows area: at most eight rows show at once (31 points a row, 4 below).
int rowsAreaHeight(int count);
// The highlight as drawn: at most the last row, 0 without rows.
int clampedHighlight(int highlight, int count);

// "Projects" or "Tags".
QString title(Typeahead::Trigger trigger);
// Shown in place of rows.
QString emptyText(Typeahead::Trigger trigger, bool online);
// "Recent first" shows when an option is marked recent.
bool showsRecentFirst(const std::vector<QuickEntryOption> &options);
// "Create tag “name”".
QString createText(const QString &name);
// "Project suggestions" or "Tag suggestions".
QString accessibleName(Typeahead::Trigger trigger);
// What a screen reader calls a row: its texts, joined by commas.
QString rowName(const QuickEntryOption &option);

// The panel's left edge relative to the dressed field: `x` points in from
// the field's leading edge, where the token begins, less 10.
int panelOffset(qreal tokenWidth, qreal textInset);

// Where a panel of `size` goes for a field at `anchor` (global coordinates)
// on a screen whose available area is `available`: 6 points under the
// field, or 6 points above it when the screen ends below (then no higher
// than the area's top); `x` from the field's left edge but 4 points inside
// the area's sides, the right side winning when both cannot hold; never
// below the area's bottom.
QRect panelGeometry(const QRect &anchor, const QRect &available, const QSize &size, int x);

} // namespace suggestions
