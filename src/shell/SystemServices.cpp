/*
 * Builds the tray item, hot key, idle monitor, optional sleep watcher and updater around one
 * model, and connects their signals to each other and to this object's own. The hot key and
 * outside callers open or close the panel by the same path, toggleTimerPanel(), which leaves the
 * decision to the tray item's controller. The settings window comes later, on demand, because it
 * borrows the hot key and the updater made here. Those services are children of this object, while
 * the two windows are deleted by hand.
 */
#include "shell/SystemServices.h"

#include "model/AppModel.h"
#include "shell/SettingsWindow.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellSettings.h"
#include "shell/SleepWatcher.h"
#include "shell/StatusItemController.h"

#include <QApplication>

// The model must not be null: its settings are read during construction.
SystemServices::SystemServices(AppModel *model, Options options, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_parts(MenuPanelParts::completed(std::move(options.panelParts)))
    , m_executable(options.executable)
{
    m_statusItem = new StatusItemController(model, m_parts, this);
    connect(m_statusItem, &StatusItemController::openMainRequested, this, &SystemServices::openMainWindowRequested);
    connect(m_statusItem, &StatusItemController::openSettingsRequested, this, &SystemServices::showSettings);
    connect(m_statusItem, &StatusItemController::quitRequested, this, &SystemServices::quitRequested);

    m_hotKey = new GlobalHotKey(
        options.hotKeyRegistrar ? std::move(options.hotKeyRegistrar) : GlobalHotKey::systemRegistrar(), this);
    // The press arrives inside X's event dispatch: the panel opens after it.
    connect(m_hotKey, &GlobalHotKey::pressed, this, &SystemServices::toggleTimerPanel, Qt::QueuedConnection);
    // Enabled only after the press is connected, and only when the stored setting says so.
    if (ShellSettings::hotKeyIsEnabled(*model->environment().settings))
        m_hotKey->setEnabled(true);

    m_idle = new IdleMonitor(model, options.idleSource ? std::move(options.idleSource) : systemIdleSource(),
        options.idleQuestion ? std::move(options.idleQuestion) : idleQuestionBox(), this);
    // With watchSleep false, m_sleep stays null and so does sleepWatcher().
    if (options.watchSleep) {
        m_sleep = new SleepWatcher(options.sleepBus.value_or(QDBusConnection::systemBus()), this);
        // Until logind answers, the polls notice the time spent asleep.
        m_idle->followSleep(m_sleep,
            options.suspendedSeconds ? std::move(options.suspendedSeconds) : IdleMonitor::systemSuspendedSeconds);
        connect(m_sleep, &SleepWatcher::wokeUp, model, &AppModel::handleWake);
        connect(m_idle, &IdleMonitor::wokeUp, model, &AppModel::handleWake);
    }

    m_updater = new Updater(model->environment().settings, options.updater.value_or(Updater::Options()), this);
    connect(m_updater, &Updater::checked, this, [this](const UpdateCheck &result, bool) {
        // A background check reports only a newer version (the updater sees to that).
        if (m_updateNotice)
            m_updateNotice->close();
        m_updateNotice = showUpdateResult(result, m_updater->currentVersion());
    });
}

SystemServices::SystemServices(AppModel *model, QObject *parent)
    : SystemServices(model, Options(), parent)
{
}

SystemServices::~SystemServices()
{
    // Runs before QObject deletes the children, so the settings window goes while the hot key and
    // updater it was given still exist. A window already destroyed has left its QPointer null, and
    // deleting null does nothing.
    delete m_settings;
    delete m_updateNotice;
}

void SystemServices::toggleTimerPanel()
{
    m_statusItem->toggle();
}

SettingsWindow *SystemServices::settingsWindow()
{
    // The QPointer turns null if the window is destroyed, and the next call then makes a new one.
    if (!m_settings) {
        SettingsWindow::Services services;
        services.hotKey = m_hotKey;
        services.updater = m_updater;
        services.syncBadge = m_parts.syncBadge;
        services.executable = m_executable;
        m_settings = new SettingsWindow(m_model, std::move(services));
    }
    return m_settings;
}

void SystemServices::showSettings()
{
    settingsWindow()->present(m_mainWindow);
}
