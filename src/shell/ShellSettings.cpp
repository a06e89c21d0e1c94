/*
 * Reads stored settings with a check on each value's type, and on its length or range where one
 * applies; a fallback stands in for what does not pass. readText() and readFlag() do this for the
 * named readers, while the idle threshold has its own rule for numbers. Nothing here writes, so a
 * rejected value stays stored.
 */
#include "shell/ShellSettings.h"

#include <algorithm>

namespace ShellSettings {

std::optional<QString> readText(const QSettings &settings, const QString &key, qsizetype longest)
{
    const QVariant value = settings.value(key);
    // A text, or an address stored as one.
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QUrl)
        return std::nullopt;
    QString text = value.toString();
    if (text.size() > longest)
        return std::nullopt;
    return text;
}

QString lastServerText(const QSettings &settings)
{
    return readText(settings, lastServer, longestAddress).value_or(QString());
}

QString updateFeedText(const QSettings &settings)
{
    return readText(settings, updateFeedURL, longestAddress).value_or(QString());
}

bool readFlag(const QSettings &settings, const QString &key, bool fallback)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // Other texts, such as "1" or "yes", match neither word and end at the fallback.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return fallback;
}

bool hotKeyIsEnabled(const QSettings &settings)
{
    return readFlag(settings, hotKeyEnabled, true);
}

bool idleIsEnabled(const QSettings &settings)
{
    return readFlag(settings, idleEnabled, true);
}

bool checksForUpdatesAutomatically(const QSettings &settings)
{
    return readFlag(settings, automaticallyChecksForUpdates, true);
}

qint64 idleThresholdSeconds(const QSettings &settings)
{
    const QVariant value = settings.value(idleMinutes);
    bool whole = false;
    // Going through text accepts both a stored number and the "10" of an INI file. "ten" or "1.5"
    // leaves `whole` false and gives the default; 0 is whole, is raised to 1 and gives 60 seconds.
    // The clamp comes before the multiplication, so a huge number cannot overflow.
    qint64 minutes = value.toString().trimmed().toLongLong(&whole);
    if (!value.isValid() || value.typeId() == QMetaType::Bool || !whole)
        minutes = defaultIdleMinutes;
    // A value the settings window never writes: a week is as long as an absence gets.
    return std::clamp<qint64>(minutes, fewestIdleMinutes, mostIdleMinutes) * 60;
}

} // namespace ShellSettings
