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

// "#1f6feb" (or "1f6feb") as a colour; a colour too dark to see on a dark
// background is lightened there, and darkened on a light one. Any other text
// gives the grey.
Rgba projectColor(const QString &hex, ColorScheme appearance);
