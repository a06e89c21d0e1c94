#pragma once

// The scroll bar of every scrolling view: a slim rounded handle on a clear
// groove, without arrows, in the palette's colours (followed when the
// scheme changes).

class QScrollBar;

// `endInset`: room left above and below the groove, so that a bar on a
// rounded card stays clear of its corners.
void makeThin(QScrollBar *bar, int endInset = 2);
// Whether makeThin dressed `bar`.
bool isThin(const QScrollBar *bar);
