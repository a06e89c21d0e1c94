/*
 * Switches starting at login on and off by writing or removing a desktop entry in the user's
 * autostart folder. The file is the only record of the setting, so isEnabled() reads it back and
 * sees changes made by other programs. An executable whose path holds a "%" is started through a
 * small shell script, which the entry then names instead. The functions that write return nothing
 * on success and the error text on failure.
 */
#include "shell/LaunchAtLogin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace LaunchAtLogin {

QString entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/kestrelmoor.desktop");
}

QString quoteExecArgument(const QString &argument)
{
    // Two layers: inside double quotes ", `, $ and \ take a backslash; then
    // the file's own string escapes double every backslash. "%" would start
    // a field code.
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    // The second pass also doubles the backslashes the first one added: a$b becomes a\$b and then
    // a\\$b, and a single backslash in the path ends up as four.
    QString escaped;
    for (const QChar c : quoted) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return u'"' + escaped + u'"';
}

QString entryText(const QString &executable)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrelmoor\n"
                          "Exec=%1\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(quoteExecArgument(executable));
}

QString launcherPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/kestrelmoor-launcher/kestrelmoor");
}

QString launcherText(const QString &executable)
{
    // In single quotes the shell takes every byte as it is but "'" itself.
    QString escaped = executable;
    // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s' in the
    // script.
    escaped.replace(u'\'', QStringLiteral("'\\''"));
    // With exec the program takes the shell's place instead of running as its child, and "$@"
    // hands on the arguments unchanged.
    return QStringLiteral("#!/bin/sh\n"
                          "# Starts the Kestrelmoor that install-desktop-entry was given; its\n"
                          "# path needs quoting, which not every reader of a desktop entry honours.\n"
                          "exec '%1' \"$@\"\n")
        .arg(escaped);
}

namespace {

// Writes the launcher for `executable` unless it is there already.
std::optional<QString> writeLauncher(const QString &executable)
{
    const QString path = launcherPath();
    // The script is there to give the entry a path without "%", so it is no help when its own
    // folder has one.
    if (path.contains(u'%'))
        return QStringLiteral("Couldn't write a launcher for %1: %2 holds a \"%\" too.").arg(executable, path);
    const QByteArray text = launcherText(executable).toUtf8();
    QFile current(path);
    // The execute permission is checked as well: a script with the right text that cannot be run
    // is written anew.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text && (current.permissions() & QFile::ExeOwner))
        return std::nullopt;
    current.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Couldn't create the folder %1.").arg(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and renames it on commit, so a failure part-way leaves
    // the previous script in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(text);
    // Set before the commit, so the script is executable from the moment it appears under its
    // path. A failed write above needs no check of its own, as commit() then fails.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther);
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

// A file that is missing or cannot be opened means off; one with neither of the two switches below
// means on.
bool isEnabled()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Only the main group counts; a later group may hold keys of the same name.
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
        if (line.startsWith(u'[')) {
            inEntry = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        // Comment lines need no case of their own: without "=" they are skipped here, and with one
        // their key starts with "#" and matches nothing.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // In a desktop entry Hidden=true means the same as if the file had been deleted.
        if (key == QStringLiteral("Hidden") && value == QStringLiteral("true"))
            return false;
        if (key == QStringLiteral("X-GNOME-Autostart-enabled") && value == QStringLiteral("false"))
            return false;
    }
    return true;
}

std::optional<QString> setEnabled(bool enabled, const QString &executable)
{
    const QString path = entryPath();
    if (!enabled) {
        QFile file(path);
        // An entry that is already gone counts as switched off; remove() alone would report a
        // failure.
        if (!file.exists() || file.remove())
            return std::nullopt;
        return file.errorString();
    }
    QString command = executable;
    if (executable.contains(u'%')) {
        // Written before the entry, so that a failure here leaves no new entry pointing at a
        // script that does not exist.
        if (const std::optional<QString> failure = writeLauncher(executable))
            return failure;
        command = launcherPath();
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Couldn't create the folder %1.").arg(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(entryText(command).toUtf8());
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace LaunchAtLogin
