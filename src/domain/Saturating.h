#pragma once

// Arithmetic on seconds and cents that come from server data: an absurd rate
// or span must give a huge result, not wrap around to a negative one.

#include <QtGlobal>

#include <limits>

inline qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

inline qint64 saturatingMul(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return r;
}

// end − start when end is later, else 0.
inline qint64 elapsedSeconds(qint64 start, qint64 end)
{
    qint64 r = 0;
    if (end <= start)
        return 0;
    if (__builtin_sub_overflow(end, start, &r))
        return std::numeric_limits<qint64>::max();
    return r;
}
