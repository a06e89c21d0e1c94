#pragma once

// Fitting a text into a width it may not have, as a rule of its own: the
// caller measures (a font's advance in the views, anything in a test).
//
// A cut text ends in "…". It is cut after a whole word when that keeps at
// least half of the room in use, so a name reads as words ("Website
// redesign…", not "Website redesign · Glo…"); a single long word is cut
// between two characters as a person sees them, never inside one. Spaces
// and separators ("·", ",", "–", "-", ":", "/") left dangling before the
// cut go with it.

#include <QString>

#include <functional>

namespace textFit {

using Measure = std::function<qreal(const QString &)>;

inline constexpr QChar ellipsis = QChar(0x2026);

// `text` as it fits `width`: the text itself when it fits, else a cut of it
// ending in "…", or "…" alone when not even one character fits.
QString elided(const QString &text, qreal width, const Measure &measure);

// Whether elided() would cut `text` at `width`.
bool isCut(const QString &text, qreal width, const Measure &measure);

} // namespace textFit
