#pragma once

// Every view's font comes from here. The sizes the views are drawn to are
// logical pixels ("13.5 points" is 13.5 pixels at a scale of 1), whereas
// QFont's point sizes are converted at the screen's logical DPI (13 pt is
// about 17 px at 96 DPI): this helper asks for the pixel size itself.

#include <QFont>

// The application's font family at `size` logical pixels (fractions kept).
// `monoDigits` asks for digits of equal width, for figures that tick or line
// up in columns: Qt 6.4 has no font-feature switch, so it relies on the
// family's digits being tabular already, as DejaVu's and Noto's are.
QFont uiFont(qreal size, QFont::Weight weight = QFont::Normal, bool monoDigits = false);

// Finds and loads the faces the views use most, at their sizes, so that the
// first window to show them need not: for a moment the application waits
// on anyway (the keyring's answer at start).
void loadCommonUiFonts();
