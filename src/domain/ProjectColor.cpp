#include "domain/ProjectColor.h"

#include <cmath>

namespace {

Rgba blended(const Rgba &color, const Rgba &toward, double fraction)
{
    const auto mix = [fraction](double from, double to) { return from + (to - from) * fraction; };
    return {mix(color.red, toward.red), mix(color.green, toward.green), mix(color.blue, toward.blue),
        mix(color.alpha, toward.alpha)};
}

} // namespace

Rgba projectColor(const QString &hex, ColorScheme appearance)
{
    qsizetype first = 0;
    qsizetype last = hex.size();
    while (first < last && hex[first] == u'#')
        ++first;
    while (last > first && hex[last - 1] == u'#')
        --last;
    if (last - first != 6)
        return palette::grey;
    quint32 value = 0;
    // A leading "+" is read as the integer parser reads a sign: it takes one
    // of the six places, so "+12345" is 0x012345.
    if (hex[first] == u'+')
        ++first;
    for (qsizetype i = first; i < last; ++i) {
        const char16_t c = hex[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return palette::grey;
        value = value << 4 | quint32(digit);
    }
    const Rgba color {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, 1};

    // Near-black would vanish on a dark background and read as text on a light
    // one: blend it toward the scheme's own ink so it stays a visible mark.
    // Relative luminance is taken on linear light, as the eye sees it.
    const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const double luminance = 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
    if (luminance >= 0.012)
        return color;
    if (appearance == ColorScheme::Dark)
        return blended(color, {243 / 255.0, 244 / 255.0, 246 / 255.0, 1}, 0.38);
    return blended(color, {20 / 255.0, 22 / 255.0, 27 / 255.0, 1}, 0.38);
}
