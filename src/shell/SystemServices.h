#pragma once

// Everything of Kestrelmoor that lives outside its main window, made once
// at start from the one model: the tray item and the timer panel, Ctrl+Alt+T,
// the idle question with sleep noticed through logind, the settings window
// and the update check with its notices.
//
// The application makes one after the model and keeps it for the process:
//
//   SystemServices services(&model);
//   connect(&services, &SystemServices::openMainWindowRequested, ...);
//   connect(&services, &SystemServices::quitRequested, qApp, &QApplication::quit);
//   // Timer ▸ Open Timer Panel: services.toggleTimerPanel()
//   // Kestrelmoor ▸ Settings…: services.showSettings()
//   // Kestrelmoor ▸ Check for Updates…: services.updater()->checkForUpdates(),
//   //   enabled by updater()->canCheck() and canCheckChanged()

#include "shell/GlobalHotKey.h"
#include "shell/IdleMonitor.h"
#include "shell/MenuPanel.h"
#include "shell/Updater.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>

class AppModel;
class SettingsWindow;
class SleepWatcher;
class StatusItemController;

class SystemServices : public QObject {
    Q_OBJECT

public:
    // Every field left empty gets the system's piece.
    struct Options {
        MenuPanelParts panelParts;
        std::unique_ptr<HotKeyRegistrar> hotKeyRegistrar;
        std::unique_ptr<IdleSource> idleSource;
        IdleMonitor::Ask idleQuestion;
        // logind on the system bus; tests pass false, or a private bus.
        bool watchSleep = true;
        std::optional<QDBusConnection> sleepBus;
        // The time spent suspended, read by the polls until logind answers.
        IdleMonitor::SuspendedSeconds suspendedSeconds;
        std::optional<Updater::Options> updater;
        // What the autostart entry starts: this program by default.
        QString executable;
    };

    explicit SystemServices(AppModel *model, QObject *parent = nullptr);
    SystemServices(AppModel *model, Options options, QObject *parent = nullptr);
    ~SystemServices() override;

    // "Open Timer Panel", the hot key and the tray item: opens or closes the panel.
    void toggleTimerPanel();
    // Opens (or raises) the settings window, centred on the main window when that shows.
    void showSettings();
    void setMainWindow(QWidget *window) { m_mainWindow = window; }

    StatusItemController *statusItem() const { return m_statusItem; }
    GlobalHotKey *hotKey() const { return m_hotKey; }
    IdleMonitor *idleMonitor() const { return m_idle; }
    SleepWatcher *sleepWatcher() const { return m_sleep; }
    Updater *updater() const { return m_updater; }
    // Made on first use.
    SettingsWindow *settingsWindow();
    // The notice of the last finished check, while it is open.
    QWidget *updateNotice() const { return m_updateNotice; }

signals:
    // The panel's "Open Kestrelmoor", "Sign In…" and revealing an entry.
    void openMainWindowRequested();
    void quitRequested();

private:
    QPointer<AppModel> m_model;
    MenuPanelParts m_parts;
    QString m_executable;
    StatusItemController *m_statusItem = nullptr;
    GlobalHotKey *m_hotKey = nullptr;
    IdleMonitor *m_idle = nullptr;
    SleepWatcher *m_sleep = nullptr;
    Updater *m_updater = nullptr;
    QPointer<SettingsWindow> m_settings;
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_updateNotice;
};
