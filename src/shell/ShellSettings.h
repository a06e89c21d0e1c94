#pragma once

// The settings the shell reads and the settings window writes, by the names
// they are stored under, with the rules for reading them back. QSettings'
// INI files keep every value as text ("true", "10"), so a Boolean is told
// from other text by what it says.

#include <QSettings>
#include <QString>

#include <optional>

namespace ShellSettings {

inline const QString appearance = QStringLiteral("appearance");
inline const QString hotKeyEnabled = QStringLiteral("hotKeyEnabled");
inline const QString idleEnabled = QStringLiteral("idleEnabled");
inline const QString idleMinutes = QStringLiteral("idleMinutes");
inline const QString lastServer = QStringLiteral("lastServer");
inline const QString section = QStringLiteral("section");
inline const QString timelineHidden = QStringLiteral("timelineHidden");
inline const QString updateFeedURL = QStringLiteral("updateFeedURL");
inline const QString automaticallyChecksForUpdates = QStringLiteral("automaticallyChecksForUpdates");

// The minutes of absence the idle question waits for: the default, the
// settings window's range, and the most a stored value is taken for (a week).
inline constexpr int defaultIdleMinutes = 10;
inline constexpr int fewestIdleMinutes = 1;
inline constexpr int mostIdleMinutesShown = 120;
inline constexpr qint64 mostIdleMinutes = 7 * 24 * 60;

// The longest address read back from "lastServer" or "updateFeedURL":
// longer than any address a browser or a server takes. A longer value (a
// damaged file) is not used, and the file keeps it.
inline constexpr qsizetype longestAddress = 4096;

// A stored text (or address) of at most `longest` characters; absent when
// missing, when not one text (a list, bytes) or when longer.
std::optional<QString> readText(const QSettings &settings, const QString &key, qsizetype longest);

// "lastServer", the address last typed; empty unless readText() takes it.
QString lastServerText(const QSettings &settings);
// "updateFeedURL", the same way.
QString updateFeedText(const QSettings &settings);

// A stored Boolean: a Boolean value, or the text "true" or "false" in any
// case. Missing or anything else gives `fallback`.
bool readFlag(const QSettings &settings, const QString &key, bool fallback);

// "hotKeyEnabled", "idleEnabled", "automaticallyChecksForUpdates": on unless
// stored off.
bool hotKeyIsEnabled(const QSettings &settings);
bool idleIsEnabled(const QSettings &settings);
bool checksForUpdatesAutomatically(const QSettings &settings);

// Seconds from "idleMinutes": 600 when missing or not a whole number; at
// least one minute and at most a week.
qint64 idleThresholdSeconds(const QSettings &settings);

} // namespace ShellSettings
