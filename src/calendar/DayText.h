#pragma once

// The text colours and labels of the Day section's widgets, in one place.

#include "controls/Theme.h"

#include <QFont>

class PlainLabel;
class QWidget;

// The widget's text in a palette role of the current scheme (call again when it changes).
void tintText(QWidget *widget, const DynColor &color);
// A plain-text label at `size` pixels in `color`.
PlainLabel *dayLabel(const QString &text, qreal size, QFont::Weight weight, const DynColor &color, QWidget *parent);
