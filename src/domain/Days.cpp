#include "domain/Days.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace {

constexpr qint64 secondsPerDay = 86400;
// Beyond this QDateTime's millisecond range runs out; such instants are read
// at UTC rather than risking an overflow.
constexpr qint64 farInstant = 9'000'000'000'000'000;
// About 270 million years either way: far past any real entry, well inside
// the range above.
constexpr qint64 farDay = 100'000'000'000;

constexpr auto floorDiv = Days::floorDiv;
constexpr auto floorMod = Days::floorMod;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar
// (month 1-12), and back.
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year;
    qint64 month;
    qint64 day;
};

Civil civilFromDays(qint64 z)
{
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 d = doy - (153 * mp + 2) / 5 + 1;
    const qint64 m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2), m, d};
}

QDateTime utcAt(qint64 instant)
{
    return QDateTime::fromSecsSinceEpoch(instant, Qt::UTC);
}

int offsetAt(const QTimeZone &zone, qint64 instant)
{
    if (instant > farInstant || instant < -farInstant)
        return 0;
    return zone.offsetFromUtc(utcAt(instant));
}

// The instant's reading on the zone's wall clock, as seconds since 1970.
qint64 wallSeconds(const QTimeZone &zone, qint64 instant)
{
    qint64 wall = 0;
    if (__builtin_add_overflow(instant, qint64(offsetAt(zone, instant)), &wall))
        return instant;
    return wall;
}

// Year, month and day as a key gives them, read the way a lenient calendar
// reads date components: a month or day past its end rolls over into the
// next ones. Keys holding anything but three plain numbers have no day.
std::optional<qint64> dayOfKey(const QString &key)
{
    std::vector<qint64> numbers;
    for (const QString &piece : key.split(u'-', Qt::SkipEmptyParts)) {
        QStringView digits(piece);
        if (digits.startsWith(u'+'))
            digits = digits.mid(1);
        if (digits.isEmpty()
            || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        if (ok)
            numbers.push_back(value);
    }
    if (numbers.size() != 3)
        return std::nullopt;
    const auto [unsignedYear, month, day] = std::tuple {numbers[0], numbers[1], numbers[2]};
    if (unsignedYear > 1'000'000'000 || month > 100'000'000'000 || day > 1'000'000'000'000)
        return std::nullopt;
    // dayKey() writes a year before year 0 with its minus sign ("-001-12-31"):
    // read back as a plain separator it would name a day thousands of years
    // after the one written.
    const bool yearBeforeZero = key.size() > 1 && key.at(0) == u'-' && key.at(1) >= u'0' && key.at(1) <= u'9';
    const qint64 year = yearBeforeZero ? -unsignedYear : unsignedYear;
    const qint64 months = year * 12 + month - 1;
    const qint64 days = daysFromCivil(floorDiv(months, 12), floorMod(months, 12) + 1, 1) + day - 1;
    if (days > farDay || days < -farDay)
        return std::nullopt;
    return days;
}

// The first instant at which the wall clock of the zone reads the given
// seconds of the given day. Qt settles skipped and repeated times its own
// way, so both are resolved here from the zone's offsets: a repeated time
// gives the earlier instant, a skipped one the instant the clock jumps.
qint64 instantOfWallTime(const QTimeZone &zone, qint64 day, qint64 secondOfDay)
{
    const qint64 wall = day * secondsPerDay + secondOfDay;
    // Offsets never exceed a day, so every offset that could apply is in
    // force somewhere within a day and a half of the wall reading.
    const qint64 from = wall - 3 * secondsPerDay / 2;
    const qint64 to = wall + 3 * secondsPerDay / 2;

    struct Change {
        qint64 at;
        int before;
        int after;
    };
    std::vector<int> offsets {offsetAt(zone, from), offsetAt(zone, to)};
    std::vector<Change> changes;
    if (zone.hasTransitions() && from > -farInstant && to < farInstant) {
        for (const QTimeZone::OffsetData &t : zone.transitions(utcAt(from), utcAt(to))) {
            const qint64 at = t.atUtc.toSecsSinceEpoch();
            offsets.push_back(t.offsetFromUtc);
            changes.push_back({at, offsetAt(zone, at - 1), t.offsetFromUtc});
        }
    }

    std::optional<qint64> first;
    for (int offset : offsets) {
        const qint64 candidate = wall - offset;
        if (offsetAt(zone, candidate) == offset && (!first || candidate < *first))
            first = candidate;
    }
    if (first)
        return *first;

    // In a gap: the clock jumped over this reading at the change whose
    // skipped stretch holds it.
    for (const Change &c : changes) {
        if (c.after > c.before && c.at + c.before <= wall && wall < c.at + c.after)
            return c.at;
    }
    return wall - offsetAt(zone, wall);
}

} // namespace

Days::Days()
    : m_zone(QTimeZone::systemTimeZone())
{
    if (!m_zone.isValid())
        m_zone = QTimeZone::utc();
}

Days::Days(const QTimeZone &zone)
    : m_zone(zone.isValid() ? zone : QTimeZone::systemTimeZone())
{
    if (!m_zone.isValid())
        m_zone = QTimeZone::utc();
}

Days Days::forZoneName(const QString &ianaId)
{
    // The name comes from the server and Qt looks zones up as files under
    // the system's zone folder: anything but a plain zone name (letters,
    // digits and "/_+-:") is not one, and is never handed to Qt.
    const bool plain
        = !ianaId.isEmpty() && !ianaId.startsWith(u'/') && std::all_of(ianaId.begin(), ianaId.end(), [](QChar c) {
              return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'/'
                  || c == u'_' || c == u'+' || c == u'-' || c == u':';
          });
    if (plain) {
        const QTimeZone zone(ianaId.toLatin1());
        if (zone.isValid())
            return Days(zone);
    }
    return Days();
}

QString Days::dayKey(qint64 instant) const
{
    const Civil c = civilFromDays(floorDiv(wallSeconds(m_zone, instant), secondsPerDay));
    return QString::asprintf("%04lld-%02lld-%02lld", c.year, c.month, c.day);
}

qint64 Days::startOfDay(const QString &key) const
{
    const std::optional<qint64> day = dayOfKey(key);
    if (!day)
        return QDateTime::currentSecsSinceEpoch();
    return instantOfWallTime(m_zone, *day, 0);
}

QString Days::addingDays(const QString &key, qint64 n) const
{
    // Step the wall clock of the day's start by whole calendar days, as a
    // calendar adds days, so 23- and 25-hour days still count as one.
    const qint64 wall = wallSeconds(m_zone, startOfDay(key));
    const qint64 day = floorDiv(wall, secondsPerDay);
    if (n > farDay || n < -farDay)
        return dayKey(startOfDay(key));
    const qint64 target = std::clamp(day + n, -farDay, farDay);
    return dayKey(instantOfWallTime(m_zone, target, floorMod(wall, secondsPerDay)));
}

int Days::minuteOfDay(qint64 instant) const
{
    return int(floorMod(wallSeconds(m_zone, instant), secondsPerDay) / 60);
}

qint64 Days::epochSecond(const QString &key, int minute) const
{
    const qint64 start = startOfDay(key);
    const int hour = minute / 60;
    const int minutePart = minute % 60;
    if (hour < 0 || hour > 23 || minutePart < 0)
        return start;
    const qint64 day = floorDiv(wallSeconds(m_zone, start), secondsPerDay);
    // The search runs forward from the day's start: nothing before it. (For a
    // malformed key `start` is the current instant, and the day is today.)
    return std::max(instantOfWallTime(m_zone, day, 0), instantOfWallTime(m_zone, day, hour * 3600 + minutePart * 60));
}

int Days::weekday(const QString &key) const
{
    const qint64 day = floorDiv(wallSeconds(m_zone, startOfDay(key)), secondsPerDay);
    return int(floorMod(day + 4, 7)); // 1970-01-01 was a Thursday
}
