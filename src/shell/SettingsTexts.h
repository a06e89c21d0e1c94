#pragma once

// The settings window's texts that depend on a value, and its fixed ones,
// with this computer's words where the other platform named its own.

#include <QString>
#include <QStringList>

#include <optional>

namespace SettingsTexts {

QString launchAtLoginLabel();
// "Open the timer panel with Ctrl+Alt+T from anywhere"
QString hotKeyLabel();
// "System", "Dark", "Light", in the order of the stored values "system", "dark", "light".
QStringList appearanceLabels();
QStringList appearanceValues();
// The first choice of "Week starts on": the account's own first day, "Monday"
// without an account or for any value but 0.
QString accountWeekStartLabel(std::optional<int> accountWeekStart);
QString idleSwitchLabel();
// "After 1 minute away", "After 10 minutes away"
QString idleStepperLabel(int minutes);
QString idleFooter();
QString automaticUpdatesLabel();
QString checkForUpdatesLabel();

// The Account tab.
QString notSignedIn();
// "1 change", "3 changes"
QString waitingToSync(qsizetype pending);
QString signOutFooter();

struct SignOutConfirmation {
    QString title;
    QString message;
    QString button;

    friend bool operator==(const SignOutConfirmation &, const SignOutConfirmation &) = default;
};
// What the sign-out question says with `pending` changes not yet synced.
SignOutConfirmation signOutConfirmation(qsizetype pending);

} // namespace SettingsTexts
