#pragma once

// Standard widgets in a palette colour of ours, kept in it when the scheme changes.

#include "controls/PlainText.h"
#include "controls/Theme.h"

#include <QPalette>

// Sets `role` of `widget` to `color` now and again at each change of scheme.
void followPaletteColor(QWidget *widget, QPalette::ColorRole role, const DynColor &color);

// A plain-text label in `font` and `color`.
PlainLabel *paletteLabel(const QString &text, const QFont &font, const DynColor &color);
