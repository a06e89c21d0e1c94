#include "shell/KestrelmoorApp.h"

#include "controls/Theme.h"
#include "shell/GlobalHotKey.h"
#include "shell/MainWindow.h"
#include "shell/ShellSettings.h"
#include "shell/SingleInstance.h"
#include "shell/Updater.h"

#include <QTimer>

KestrelmoorApp::KestrelmoorApp(AppModel::Environment environment, SingleInstance *instance, QObject *parent)
    : QObject(parent)
{
    std::shared_ptr<QSettings> settings = environment.settings;
    if (!settings)
        settings = environment.settings = std::make_shared<QSettings>();
    Theme::instance().setAppearance(appearanceSetting(*settings));
    m_model = std::make_unique<AppModel>(std::move(environment));
    m_model->restore();
    m_updater = std::make_unique<Updater>(settings);
    m_window = std::make_unique<MainWindow>(m_model.get(), settings);
    m_hotKey = std::make_unique<GlobalHotKey>(GlobalHotKey::systemRegistrar());
    // The key opens the timer panel, as the Timer menu's item does.
    connect(m_hotKey.get(), &GlobalHotKey::pressed, m_window.get(), &MainWindow::toggleTimerPanel);
    if (ShellSettings::hotKeyIsEnabled(*settings))
        m_hotKey->setEnabled(true);

    connect(instance, &SingleInstance::activateRequested, m_window.get(), &MainWindow::bringForward);
    // A link reaches the model even while the window is closed; the window
    // comes forward when the link asks for it.
    connect(instance, &SingleInstance::linkReceived, m_window.get(), &MainWindow::openLink);
}

KestrelmoorApp::~KestrelmoorApp()
{
    m_hotKey.reset();
    m_window.reset();
}

void KestrelmoorApp::start(const QStringList &arguments)
{
    m_window->show();
    const QString message = SingleInstance::messageFor(arguments);
    if (message != SingleInstance::activateMessage)
        QTimer::singleShot(0, m_window.get(), [window = m_window.get(), message] { window->openLink(message); });
}
