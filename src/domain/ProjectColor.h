#pragma once

// The colour that marks a project, as plain sRGB components (0...1), so the
// domain stays free of the GUI library; views turn it into their own colour.

#include <QString>

enum class ColorScheme {
    Light,
    Dark,
};

struct Rgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const Rgba &, const Rgba &) = default;
};

namespace palette {
// The fallback colour of projects, the same in light and dark.
inline constexpr Rgba grey {139 / 255.0, 144 / 255.0, 154 / 255.0, 1};
} // namespace palette

// "#1f6feb" (or "1f6feb", "##1F6FEB#") as a colour: every "#" at either end
// is dropped, and the six characters left are read as one hexadecimal number,
// a leading "+" taking one of the six places. A colour whose relative
// luminance (on linear light) is below 0.012 would vanish on a dark background
// and read as text on a light one: it is blended 38 % toward the scheme's
// primary text colour. Any other text gives the grey.
Rgba projectColor(const QString &hex, ColorScheme appearance);
