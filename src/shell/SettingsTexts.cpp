/*
 * Builds the wording of the settings window from plain values, without widgets or state, so each
 * function gives the same text for the same arguments. Counts choose between singular and plural
 * here, and the window asks again whenever a count changes.
 */
#include "shell/SettingsTexts.h"

#include "controls/Shortcuts.h"

namespace SettingsTexts {

QString launchAtLoginLabel()
{
    return QStringLiteral("Open Kestrelmoor when you log in");
}

QString hotKeyLabel()
{
    // The key's name comes from the shortcut itself, so the label follows a change of the key.
    return QStringLiteral("Open the timer panel with %1 from anywhere").arg(shortcutText(Shortcut::hotKey));
}

QStringList appearanceLabels()
{
    return {QStringLiteral("System"), QStringLiteral("Dark"), QStringLiteral("Light")};
}

QStringList appearanceValues()
{
    // Paired with appearanceLabels() by index: the picker stores the value at the same position as
    // the chosen label, so both lists change together.
    return {QStringLiteral("system"), QStringLiteral("dark"), QStringLiteral("light")};
}

QString accountWeekStartLabel(std::optional<int> accountWeekStart)
{
    // An empty optional does not equal 0, so no account reads "Monday" without a case of its own.
    return QStringLiteral("Account setting (%1)")
        .arg(accountWeekStart == 0 ? QStringLiteral("Sunday") : QStringLiteral("Monday"));
}

QString idleSwitchLabel()
{
    return QStringLiteral("Ask about idle time");
}

QString idleStepperLabel(int minutes)
{
    // Only 1 is singular: 1 gives "After 1 minute away", 10 gives "After 10 minutes away".
    return QStringLiteral("After %1 minute%2 away").arg(minutes).arg(minutes == 1 ? QString() : QStringLiteral("s"));
}

QString idleFooter()
{
    return QStringLiteral("When a timer runs and you've been away (or the computer slept) that long, Kestrelmoor "
                          "asks whether to keep the time, discard it and continue, or discard it and stop.");
}

QString automaticUpdatesLabel()
{
    return QStringLiteral("Check for updates automatically");
}

QString checkForUpdatesLabel()
{
    return QStringLiteral("Check for Updates\u2026");
}

QString notSignedIn()
{
    return QStringLiteral("Not signed in.");
}

QString waitingToSync(qsizetype pending)
{
    // 0 reads "0 changes"; the window hides the line then.
    return QStringLiteral("%1 change%2").arg(pending).arg(pending == 1 ? QString() : QStringLiteral("s"));
}

QString signOutFooter()
{
    return QStringLiteral("Signing out revokes this computer's API token and removes the time stored on this "
                          "computer. The app stays, and everything that has synced stays on the server: sign in "
                          "again and it comes back.");
}

SignOutConfirmation signOutConfirmation(qsizetype pending)
{
    // With nothing pending no time is lost, so the question is the mild one.
    if (pending <= 0) {
        return {QStringLiteral("Sign out of Kestrelmoor?"),
            QStringLiteral("The time stored on this computer is removed and its token revoked. Everything synced "
                           "stays on the server, and comes back when you sign in again."),
            QStringLiteral("Sign Out")};
    }
    // The second part carries the plural and the verb together: 1 gives "1 change hasn't synced
    // yet", 3 gives "3 changes haven't synced yet".
    return {QStringLiteral("%1 change%2 synced yet")
                .arg(pending)
                .arg(pending == 1 ? QStringLiteral(" hasn't") : QStringLiteral("s haven't")),
        QStringLiteral("They'll be lost if you sign out now. Reconnect to the server first to keep them."),
        QStringLiteral("Sign Out and Lose Them")};
}

} // namespace SettingsTexts
