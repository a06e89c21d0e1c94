#pragma once

// What tracked time is worth: totals per currency in integer cents, derived
// each time from the entries' billable flag, rate and span.

#include "domain/TimeEntry.h"

#include <QMap>
#include <QString>
#include <vector>

struct Amounts {
    // Currency code -> total in cents. A zero total is never kept, so an
    // empty map means no money at all.
    QMap<QString, qint64> cents;

    // The worth of the entries (running ones up to now). Each entry's worth is
    // seconds × cents per hour; each currency's sum is rounded to the nearest
    // cent, half up. With roundDown every entry is first cut down to whole
    // cents.
    static Amounts totals(const std::vector<TimeEntry> &entries, qint64 now, bool roundDown);

    Amounts adding(const Amounts &other) const;
    bool isEmpty() const { return cents.isEmpty(); }

    // "€12.00 + $5.00": the given currency first, the others by code. No
    // money at all shows as zero in the given currency.
    QString formatted(const QString &currency, bool wholeUnits) const;

    friend bool operator==(const Amounts &, const Amounts &) = default;
};

// One amount in en_US style whatever the desktop's language: $1,234.56,
// €1,234.56, -$0.05, or $1,235 in whole units (half a unit rounds up).
QString formatMoney(qint64 cents, const QString &currency, bool wholeUnits);
