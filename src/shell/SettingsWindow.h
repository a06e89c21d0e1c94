#pragma once

// The settings window: General (open at login, the hot key, appearance, the
// first day of the week, the idle question, software updates) and Account
// (who is signed in where, the sync state, signing out). Each control writes
// its setting as soon as it changes; the hot key and the login item are
// applied at once.

#include <QPointer>
#include <QWidget>

#include <functional>

class AppModel;
class GlobalHotKey;
class QCheckBox;
class QComboBox;
class QLabel;
class QMessageBox;
class QPushButton;
class QSettings;
class QSpinBox;
class QStackedWidget;
class Updater;

class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    struct Services {
        GlobalHotKey *hotKey = nullptr;
        Updater *updater = nullptr;
        // The sync state's badge; the timer's SyncBadge when absent.
        std::function<QWidget *(AppModel *)> syncBadge;
        // What the autostart entry starts.
        QString executable;
    };

    SettingsWindow(AppModel *model, Services services, QWidget *parent = nullptr);

    // Shows the window with its switches read again from the system. A
    // window not yet shown opens centred on `over` when that is shown, else
    // on its screen (or the primary one), kept on the screen either way.
    void present(const QWidget *over = nullptr);

    // General.
    QCheckBox *launchAtLoginSwitch() const { return m_launch; }
    QLabel *launchError() const { return m_launchError; }
    QCheckBox *hotKeySwitch() const { return m_hotKey; }
    QLabel *hotKeyProblem() const { return m_hotKeyProblem; }
    QComboBox *appearancePicker() const { return m_appearance; }
    QComboBox *weekStartPicker() const { return m_weekStart; }
    QCheckBox *idleSwitch() const { return m_idle; }
    QSpinBox *idleStepper() const { return m_idleMinutes; }
    QLabel *idleStepperLabel() const { return m_idleMinutesLabel; }
    QCheckBox *automaticUpdatesSwitch() const { return m_automaticUpdates; }
    QPushButton *checkForUpdatesButton() const { return m_checkForUpdates; }
    // Account.
    QWidget *accountFacts() const { return m_accountFacts; }
    QLabel *notSignedInLabel() const { return m_notSignedIn; }
    // Shown while the keyring does not keep the sign-in.
    QLabel *credentialsNotKeptLabel() const { return m_credentialsNotKept; }
    QLabel *waitingToSyncValue() const { return m_waitingValue; }
    QPushButton *signOutButton() const { return m_signOut; }
    bool isSigningOut() const { return m_signingOut; }

    // The sign-out question, as "Sign Out…" opens it; nothing when one is up.
    QMessageBox *confirmSignOut();
    QMessageBox *signOutConfirmation() const { return m_confirmation; }
    void showTab(int index);

protected:
    // Escape closes the window, as a preferences window's does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *makeGeneral();
    QWidget *makeAccount();
    void readSystemState();
    void followCredentials();
    void followPending();
    void followHotKey();
    void setLaunchAtLogin(bool on);
    void signOut();
    void setSigningOut(bool on);

    QPointer<AppModel> m_model;
    Services m_services;
    std::shared_ptr<QSettings> m_settings;
    class QTabWidget *m_tabs = nullptr;
    QCheckBox *m_launch = nullptr;
    QLabel *m_launchError = nullptr;
    QCheckBox *m_hotKey = nullptr;
    QLabel *m_hotKeyProblem = nullptr;
    QComboBox *m_appearance = nullptr;
    QComboBox *m_weekStart = nullptr;
    QCheckBox *m_idle = nullptr;
    QSpinBox *m_idleMinutes = nullptr;
    QLabel *m_idleMinutesLabel = nullptr;
    QCheckBox *m_automaticUpdates = nullptr;
    QPushButton *m_checkForUpdates = nullptr;
    QStackedWidget *m_account = nullptr;
    QLabel *m_notSignedIn = nullptr;
    QLabel *m_credentialsNotKept = nullptr;
    QWidget *m_accountFacts = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_email = nullptr;
    QLabel *m_organization = nullptr;
    QLabel *m_server = nullptr;
    QLabel *m_timeZone = nullptr;
    QLabel *m_waitingLabel = nullptr;
    QLabel *m_waitingValue = nullptr;
    QPushButton *m_signOut = nullptr;
    bool m_signingOut = false;
    QPointer<QMessageBox> m_confirmation;
};
