#pragma once

// Times of day in the person's own locale: every clock text of the
// application goes through these two.

#include <QString>
#include <QTimeZone>

// The instant's local time in the zone, in the current locale's short time
// format: "9:05 AM" in en_US, "09:05" in de_DE.
QString clockTime(qint64 instant, const QTimeZone &zone);

// The label of an hour line in the current locale's hour format, without
// minutes: "1 PM" in en_US, "13" in de_DE. Hours wrap around 24.
QString hourLabel(int hour);
