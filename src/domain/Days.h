#pragma once

// Calendar arithmetic in one named time zone: day keys ("2025-03-09"), day
// starts, stepping by calendar days, the clock minute of an instant and the
// weekday. Instants are whole seconds since 1970.
//
// Everything works from the zone's own offsets, never from the process's
// local time, so the answers do not depend on TZ or on the machine.

#include <QString>
#include <QTimeZone>

class Days {
public:
    // The system's zone (UTC when the system has none Qt can read).
    Days();
    explicit Days(const QTimeZone &zone);

    // The zone named by an account's IANA identifier, else the system's.
    static Days forZoneName(const QString &ianaId);

    const QTimeZone &timeZone() const { return m_zone; }

    // Key of the day that contains the instant, "%04d-%02d-%02d".
    QString dayKey(qint64 instant) const;
    // The first moment of the day. A key that does not hold three numbers
    // stands for the current day: the answer is the current instant.
    qint64 startOfDay(const QString &key) const;
    // The key n calendar days later (earlier for negative n), whatever the
    // length of the days in between.
    QString addingDays(const QString &key, qint64 n) const;
    // Minutes since midnight as the clock reads them (03:00 right after a
    // jump from 02:00 reads 180).
    int minuteOfDay(qint64 instant) const;
    // The instant at which the day's clock reads minute / 60 : minute % 60.
    // A time skipped by a clock change gives the moment the clock jumps to;
    // a time that occurs twice gives its first occurrence. A minute outside
    // the clock's 0:00-23:59 gives the start of the day.
    qint64 epochSecond(const QString &key, int minute) const;
    // 0 = Sunday ... 6 = Saturday.
    int weekday(const QString &key) const;

    friend bool operator==(const Days &a, const Days &b) { return a.m_zone == b.m_zone; }

    // Quotient and remainder rounded toward minus infinity (b > 0), for every
    // a, the limits of qint64 included: a day count or a second of the day of
    // any instant a server may send.
    static constexpr qint64 floorDiv(qint64 a, qint64 b)
    {
        const qint64 q = a / b;
        return a % b < 0 ? q - 1 : q;
    }
    static constexpr qint64 floorMod(qint64 a, qint64 b)
    {
        const qint64 r = a % b;
        return r < 0 ? r + b : r;
    }

private:
    QTimeZone m_zone;
};
