/*
 * Converts between seconds and the duration texts people read and type, reads clock times as
 * minutes since midnight, and checks a typed elapsed time for a timer. Typed text is first
 * stripped of whitespace and lower-cased, then matched as a whole against fixed patterns, and its
 * digits are converted with integer arithmetic. Text that does not fit, or a number too large,
 * travels up as an empty optional. validateElapsed() builds on parseDuration() and turns such
 * failures into messages for the person typing.
 */
#include "domain/Durations.h"

#include "domain/Unicode.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Lower-cased, with every whitespace character removed (also inside).
QString compacted(const QString &text)
{
    QString out;
    const QString lowered = text.toLower();
    out.reserve(lowered.size());
    for (QChar c : lowered) {
        if (!c.isSpace())
            out.append(c);
    }
    return out;
}

QRegularExpression whole(const QString &pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

// A run of ASCII digits as a number; no result when it does not fit.
std::optional<qint64> digitsValue(QStringView digits)
{
    // Leading zeros go first so that they do not count toward the length limit; one digit is kept,
    // so "000" still reads 0.
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    // Any 18-digit number fits in qint64, so the loop below needs no overflow check.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// round(number × factor), halves away from zero, where number is the decimal
// whole.fraction (fraction may be empty). Computed exactly on the digits so
// that 0.00125h is exactly 4.5 seconds and rounds to 5.
std::optional<qint64> scaledRounded(QStringView whole, QStringView fraction, qint64 factor)
{
    // For 2.5 with factor 3600, the whole part gives 7200 and the fraction carries 1800, 9000
    // together.
    const std::optional<qint64> units = digitsValue(whole);
    qint64 result = 0;
    if (!units || __builtin_mul_overflow(*units, factor, &result))
        return std::nullopt;

    // fraction × factor, digit by digit from the right: what carries past the
    // decimal point is whole, the first digit after it decides the rounding.
    std::vector<int> product(size_t(fraction.size()), 0);
    qint64 carry = 0;
    for (qsizetype i = fraction.size() - 1; i >= 0; --i) {
        const qint64 v = qint64(fraction[i].unicode() - u'0') * factor + carry;
        product[size_t(i)] = int(v % 10);
        carry = v / 10;
    }
    // The first decimal digit settles the rounding by itself. For 0.00125 with factor 3600 the
    // carry is 4 and this digit 5, so the result is 5.
    if (!product.empty() && product.front() >= 5)
        ++carry;
    if (__builtin_add_overflow(result, carry, &result))
        return std::nullopt;
    return result;
}

std::optional<qint64> times(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

// Accepts missing operands so that a failed conversion can be passed in unchecked and comes out as
// no result.
std::optional<qint64> plus(std::optional<qint64> a, std::optional<qint64> b)
{
    qint64 r = 0;
    if (!a || !b || __builtin_add_overflow(*a, *b, &r))
        return std::nullopt;
    return r;
}

} // namespace

// Negative input shows as zero, and hours are not wrapped at 24. Leftover seconds are cut, not
// rounded: 3725 gives "1:02", or "1:02:05" with seconds.
QString formatDuration(qint64 seconds, bool withSeconds)
{
    // Made by hand: the views format several durations every second, and
    // asprintf costs many times more.
    const qint64 s = std::max<qint64>(seconds, 0);
    // Expects 0 to 99; a larger value would yield a character that is not a digit.
    const auto twoDigits = [](QString &out, qint64 value) {
        out += QLatin1Char(char('0' + value / 10));
        out += QLatin1Char(char('0' + value % 10));
    };
    QString out = QString::number(s / 3600);
    out.reserve(out.size() + 6);
    out += QLatin1Char(':');
    twoDigits(out, s % 3600 / 60);
    if (withSeconds) {
        out += QLatin1Char(':');
        twoDigits(out, s % 60);
    }
    return out;
}

std::optional<qint64> parseDuration(const QString &text)
{
    const QString t = compacted(text);
    if (t.isEmpty())
        return std::nullopt;

    // The first pattern that matches the whole text decides; a later one is
    // never tried, so 1h75 has no result rather than some other reading.
    static const QRegularExpression clock = whole(QStringLiteral("([0-9]{1,3}):([0-9]{1,2})(?::([0-9]{1,2}))?"));
    // Minutes after the hour unit may lack their own unit: "1h30" gives 5400 seconds.
    static const QRegularExpression hours = whole(QStringLiteral(
        "([0-9]+)(?:\\.([0-9]+))?(?:h|hr|hrs|hour|hours)(?:([0-9]{1,2})(?:m|min|mins|minute|minutes)?)?"));
    static const QRegularExpression minutes = whole(QStringLiteral("([0-9]+)(?:m|min|mins|minute|minutes)"));
    static const QRegularExpression bare = whole(QStringLiteral("([0-9]+)(?:\\.([0-9]+))?"));

    if (const auto m = clock.match(t); m.hasMatch()) {
        // Dereferenced without a check because the pattern guarantees one to three digits, which
        // digitsValue() can always convert.
        const qint64 h = *digitsValue(m.capturedView(1));
        const qint64 min = *digitsValue(m.capturedView(2));
        const qint64 sec = m.hasCaptured(3) ? *digitsValue(m.capturedView(3)) : 0;
        if (min > 59 || sec > 59)
            return std::nullopt;
        return h * 3600 + min * 60 + sec;
    }
    if (const auto m = hours.match(t); m.hasMatch()) {
        const qint64 min = m.hasCaptured(3) ? *digitsValue(m.capturedView(3)) : 0;
        if (min > 59)
            return std::nullopt;
        // A fraction of an hour and minutes simply add up: "1.5h30" is 5400 + 1800 = 7200 seconds.
        return plus(scaledRounded(m.capturedView(1), m.capturedView(2), 3600), min * 60);
    }
    if (const auto m = minutes.match(t); m.hasMatch()) {
        // Unlike minutes after an hour, a lone count may pass 59: "90m" gives 5400.
        const std::optional<qint64> count = digitsValue(m.capturedView(1));
        return count ? times(*count, 60) : std::nullopt;
    }
    if (const auto m = bare.match(t); m.hasMatch()) {
        const QStringView whole = m.capturedView(1);
        const QStringView fraction = m.capturedView(2);
        const std::optional<qint64> units = digitsValue(whole);
        const bool fractionIsZero = std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c == u'0'; });
        // A number without a unit means hours up to and including 24, and minutes above that: "24"
        // and "24.0" are 86400 seconds, "25" is 1500. An empty fraction counts as zero.
        const bool asHours = units && (*units < 24 || (*units == 24 && fractionIsZero));
        if (asHours)
            return scaledRounded(whole, fraction, 3600);
        // Minutes are rounded to whole ones before the conversion, so "24.5" becomes 25 minutes,
        // 1500 seconds.
        const std::optional<qint64> count = scaledRounded(whole, fraction, 1);
        return count ? times(*count, 60) : std::nullopt;
    }
    return std::nullopt;
}

// Gives minutes since midnight, 0 to 1439. A dot works as a colon, so "9.30pm" is 21 * 60 + 30 =
// 1290.
std::optional<int> parseClockTime(const QString &text)
{
    const QString t = compacted(text).replace(u'.', u':');
    // Backtracking tries the two-digit hour first, so 930 reads 9:30 and 123 reads 1:23.
    static const QRegularExpression clock = whole(QStringLiteral("([0-9]{1,2})(?::?([0-9]{2}))?(a|am|p|pm)?"));
    const auto m = clock.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    int hour = int(*digitsValue(m.capturedView(1)));
    const int minute = m.hasCaptured(2) ? int(*digitsValue(m.capturedView(2))) : 0;
    if (minute > 59)
        return std::nullopt;
    if (m.hasCaptured(3)) {
        // With a day-period marker the hour must be on the 12-hour clock, so "13pm" and "0am" are
        // refused.
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // Twelve is the special case: "12am" becomes hour 0, while "12pm" stays 12.
        const bool pm = m.capturedView(3).startsWith(u'p');
        if (pm && hour < 12)
            hour += 12;
        else if (!pm && hour == 12)
            hour = 0;
    } else if (hour > 23) {
        return std::nullopt;
    }
    return hour * 60 + minute;
}

// The checks run from the text to the timer, and the first failure decides the message. A valid
// result carries the start that the typed time implies, counted back from now, and the finished
// entries it would overlap.
ElapsedCheck validateElapsed(
    const QString &text, qint64 now, const std::vector<TimeEntry> &entries, const std::optional<TimeEntry> &running)
{
    // Horizontal blanks only: a line break is not trimmed.
    const auto horizontal = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && horizontal(text[from]))
        ++from;
    while (to > from && horizontal(text[to - 1]))
        --to;
    const QString trimmed = text.mid(from, to - from);

    if (trimmed.isEmpty())
        return ElapsedCheck::invalid(QStringLiteral("Type the time so far, like 1:15 or 45m."));
    // Looked for before parsing, which would refuse a sign with the general hint; U+2212 is the
    // typographic minus.
    if (trimmed.startsWith(u'-') || trimmed.startsWith(QChar(0x2212)))
        return ElapsedCheck::invalid(QStringLiteral("The time can't be negative."));
    const std::optional<qint64> seconds = parseDuration(trimmed);
    if (!seconds)
        return ElapsedCheck::invalid(QStringLiteral("Try a time like 1:15, 2.5h or 45m."));
    // 86399 is 23:59:59, so "24", which parses as 86400, is refused here.
    if (*seconds > 86399)
        return ElapsedCheck::invalid(QStringLiteral("Enter less than 24 hours."));

    const qint64 start = now - *seconds;
    if (running) {
        if (running->isLocked())
            return ElapsedCheck::invalid(QStringLiteral("This timer is invoiced or locked."));
        // Compared to the second: typing exactly the time already elapsed changes nothing, and no
        // overlaps are gathered.
        if (start == running->startAt)
            return ElapsedCheck::unchanged();
    }

    std::vector<TimeEntry> overlaps;
    for (const TimeEntry &e : entries) {
        // The running timer is not checked against itself.
        if (running && textEquals(e.id, running->id))
            continue;
        // Entries that merely touch do not overlap. With now at 10000 and "1:15" typed, the start
        // is 5500, and an entry ending at 5500 is skipped. Entries without an end are left out,
        // which lets the sort below read endAt unchecked.
        if (e.isDeleted() || !e.endAt || *e.endAt <= start || e.startAt >= now)
            continue;
        overlaps.push_back(e);
    }
    // Latest end first, then latest start, then the greater id, so ties do not depend on the order
    // of the input.
    std::stable_sort(overlaps.begin(), overlaps.end(), [](const TimeEntry &a, const TimeEntry &b) {
        if (*a.endAt != *b.endAt)
            return *a.endAt > *b.endAt;
        if (a.startAt != b.startAt)
            return a.startAt > b.startAt;
        return unicode::less(b.id, a.id);
    });
    return ElapsedCheck::valid(start, *seconds, std::move(overlaps));
}
