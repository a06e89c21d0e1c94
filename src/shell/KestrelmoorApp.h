#pragma once

// What lives as long as the process once it is the one instance: the model
// (restoring the stored session), the main window, the system services (tray
// item and timer panel, hot key unless the settings turned it off, idle
// monitor, settings window, updater) and the network's reachability, which
// start once the window's first frame is painted (or when first asked for),
// and the routing of handed-over links and "activate" to the window.

#include "model/AppModel.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class GlobalHotKey;
class MainWindow;
class SingleInstance;
class SystemServices;

class KestrelmoorApp : public QObject {
    Q_OBJECT

public:
    // `instance` has claimed the lock; it outlives this object.
    KestrelmoorApp(AppModel::Environment environment, SingleInstance *instance, QObject *parent = nullptr);
    ~KestrelmoorApp() override;

    AppModel &model() { return *m_model; }
    MainWindow &window() { return *m_window; }
    GlobalHotKey &hotKey();
    SystemServices &services();
    bool servicesStarted() const { return m_services != nullptr; }

    // Shows the window and, once the event loop runs, acts on a link the
    // process was started with.
    void start(const QStringList &arguments);

private:
    static QCoro::Task<void> awaitRestore(QPointer<KestrelmoorApp> app, QCoro::Task<void> restoring);
    void restored();
    void showWindow();
    void startServices();
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<SystemServices> m_services;
    bool m_restoring = false;
    bool m_showWhenRestored = false;
};
