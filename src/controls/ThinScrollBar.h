#pragma once

// The scroll bar of the lists in popovers and floating panels: a slim
// rounded handle on a clear groove, without arrows, in the palette's
// colours (followed when the scheme changes).

class QScrollBar;

void makeThin(QScrollBar *bar);
