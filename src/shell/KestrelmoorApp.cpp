#include "shell/KestrelmoorApp.h"

#include "controls/ClockFollower.h"
#include "controls/Fonts.h"
#include "controls/Theme.h"
#include "shell/GlobalHotKey.h"
#include "shell/MainWindow.h"
#include "shell/ShellSettings.h"
#include "shell/SingleInstance.h"
#include "shell/SystemServices.h"
#include "shell/Updater.h"

#include <QAction>
#include <QApplication>
#include <QEvent>

#include <QTimer>

KestrelmoorApp::KestrelmoorApp(AppModel::Environment environment, SingleInstance *instance, QObject *parent)
    : QObject(parent)
{
    std::shared_ptr<QSettings> settings = environment.settings;
    if (!settings)
        settings = environment.settings = std::make_shared<QSettings>();
    Theme::instance().setAppearance(appearanceSetting(*settings));
    m_model = std::make_unique<AppModel>(std::move(environment));
    // The keyring answers over D-Bus: until it has, the window is neither
    // shown nor given a sign-in screen it would drop a moment later.
    QCoro::Task<void> restoring = m_model->restore();
    m_restoring = !restoring.isReady();
    m_window
        = std::make_unique<MainWindow>(m_model.get(), settings, TimelineFitter::monotonicClock(), nullptr, m_restoring);
    if (m_restoring) {
        awaitRestore(this, std::move(restoring));
        // The keyring answers from another process, asked from a thread of
        // its own; meanwhile the fonts the first frame needs are loaded here.
        QMetaObject::invokeMethod(this, [] { loadCommonUiFonts(); }, Qt::QueuedConnection);
    }
    // Closed to the tray, nothing on screen shows seconds: the clock rests
    // until a window shows again (the tray's tooltip is made when it is asked for).
    m_model->setTickOnDemand(true);
    holdClockWhileShown(*m_model, m_window.get());
    // The tray item, the hot key, the idle monitor and the network's
    // reachability are not in the window's first frame: they start once it
    // is painted.
    m_window->installEventFilter(this);
    // A window that never paints (no screen to show it on) still gets them.
    QTimer::singleShot(std::chrono::seconds(2), this, &KestrelmoorApp::startServices);

    connect(instance, &SingleInstance::activateRequested, m_window.get(), &MainWindow::bringForward);
    // A link reaches the model even while the window is closed; the window
    // comes forward when the link asks for it.
    connect(instance, &SingleInstance::linkReceived, m_window.get(), &MainWindow::openLink);
}

KestrelmoorApp::~KestrelmoorApp()
{
    m_services.reset();
    m_window.reset();
}

GlobalHotKey &KestrelmoorApp::hotKey()
{
    return *services().hotKey();
}

SystemServices &KestrelmoorApp::services()
{
    startServices();
    return *m_services;
}

bool KestrelmoorApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get() && event->type() == QEvent::Paint) {
        m_window->removeEventFilter(this);
        // After this frame is flushed to the screen.
        QTimer::singleShot(0, this, &KestrelmoorApp::startServices);
    }
    return QObject::eventFilter(watched, event);
}

void KestrelmoorApp::startServices()
{
    if (m_services)
        return;
    m_window->removeEventFilter(this);
    m_model->environment().reachability->watchSystem();
    // The tray item, the timer panel, the hot key (taken unless the settings
    // turned it off), the idle monitor, sleep and wake, settings and updates.
    m_services = std::make_unique<SystemServices>(m_model.get());
    m_services->setMainWindow(m_window.get());
    connect(m_window.get(), &MainWindow::toggleTimerPanel, m_services.get(), &SystemServices::toggleTimerPanel);
    connect(m_services.get(), &SystemServices::openMainWindowRequested, m_window.get(), &MainWindow::bringForward);
    connect(m_services.get(), &SystemServices::quitRequested, qApp, &QApplication::quit);
    QAction *settingsItem = m_window->settingsAction();
    settingsItem->setEnabled(true);
    connect(settingsItem, &QAction::triggered, m_services.get(), &SystemServices::showSettings);
    QAction *updatesItem = m_window->checkForUpdatesAction();
    Updater *updater = m_services->updater();
    updatesItem->setEnabled(updater->canCheck());
    connect(updater, &Updater::canCheckChanged, updatesItem,
        [updatesItem, updater] { updatesItem->setEnabled(updater->canCheck()); });
    connect(updatesItem, &QAction::triggered, updater, &Updater::checkForUpdates);
}

QCoro::Task<void> KestrelmoorApp::awaitRestore(QPointer<KestrelmoorApp> app, QCoro::Task<void> restoring)
{
    co_await restoring;
    if (app)
        app->restored();
}

void KestrelmoorApp::restored()
{
    m_restoring = false;
    m_window->sessionRestored();
    if (m_showWhenRestored)
        showWindow();
}

void KestrelmoorApp::showWindow()
{
    m_showWhenRestored = false;
    m_window->show();
}

void KestrelmoorApp::start(const QStringList &arguments)
{
    if (m_restoring) {
        // A keyring that waits for its password gets a moment; then the
        // window shows the sign-in screen until it answers, as it did.
        m_showWhenRestored = true;
        QTimer::singleShot(std::chrono::seconds(1), this, [this] {
            if (m_showWhenRestored)
                showWindow();
        });
    } else {
        showWindow();
    }
    const QString message = SingleInstance::messageFor(arguments);
    if (message != SingleInstance::activateMessage)
        QTimer::singleShot(0, m_window.get(), [window = m_window.get(), message] { window->openLink(message); });
}
