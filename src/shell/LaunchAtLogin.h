#pragma once

// Opening Kestrelmoor at login: an XDG autostart entry,
// <config>/autostart/kestrelmoor.desktop. Its file is the state: nothing else
// remembers whether the login item is on, so the switch always shows what
// the desktop will do.

#include <QString>

#include <optional>

namespace LaunchAtLogin {

// <XDG_CONFIG_HOME or ~/.config>/autostart/kestrelmoor.desktop
QString entryPath();

// The autostart entry that starts `executable`.
QString entryText(const QString &executable);
// `argument` as one argument of a desktop entry's Exec line: quoted, with
// the characters the quoting and the file format give a meaning escaped.
QString quoteExecArgument(const QString &argument);

// <XDG_DATA_HOME or ~/.local/share>/kestrelmoor-launcher/kestrelmoor: the
// launcher scripts/install-desktop-entry writes for a path that needs
// quoting.
QString launcherPath();
// The launcher's text: a shell script that starts `executable` with its
// arguments, the path in single quotes.
QString launcherText(const QString &executable);

// The entry exists and the desktop will start it (it is not marked Hidden or
// switched off for GNOME).
bool isEnabled();

// Writes the entry (all at once: a crash leaves the old one or the new one)
// or removes it. Absent on success, else the system's text of the failure.
// An executable whose path holds "%" is started through the launcher,
// written for it as scripts/install-desktop-entry writes it: GLib looks for
// the program before it reads "%%", so no desktop starts such a path.
std::optional<QString> setEnabled(bool enabled, const QString &executable);

} // namespace LaunchAtLogin
