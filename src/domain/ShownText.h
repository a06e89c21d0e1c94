#pragma once

// A person's text as a view shows it. A description may be a pasted log of
// megabytes, kept whole by the model; laying all of it out for a card, a
// row, a block, a panel line or a tooltip costs seconds and hundreds of MB
// for what shows as a line or a few. Every view lays out at most a head of
// the text, cut with "…"; only the field that edits the text holds it
// whole, and only while it edits.

#include <QString>

namespace shownText {

// The most characters a view lays out of one text: more than the largest
// tooltip shows, far less than what costs a view to lay out.
inline constexpr qsizetype shownLength = 1000;

// `text` itself when it holds at most `length` code units; else its head of
// whole characters (as a person sees them) ending in "…", at most `length`
// code units in all.
QString bounded(const QString &text, qsizetype length = shownLength);

// Whether bounded() cuts `text`.
inline bool isBounded(const QString &text, qsizetype length = shownLength)
{
    return text.size() > length;
}

} // namespace shownText
