#include "shell/MainWindow.h"

#include "controls/Shortcuts.h"
#include "model/AppModel.h"
#include "model/UndoManager.h"
#include "shell/LinkHandling.h"
#include "shell/SignInScreen.h"
#include "shell/SignedInWindow.h"
#include "shell/TimerCommands.h"
#include "shell/WindowPlacement.h"

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>

MainWindow::MainWindow(AppModel *model, std::shared_ptr<QSettings> settings, TimelineFitter::Clock clock,
    QWidget *parent, bool awaitingSession)
    : QMainWindow(parent)
    , m_model(model)
    , m_store(std::move(settings))
    , m_clock(std::move(clock))
    , m_undoManager(new UndoManager(this))
    , m_timerCommands(new TimerCommands(model, this))
    , m_awaitingSession(awaitingSession)
{
    // The reopen rule finds the window by this name first, then by its title.
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Kestrelmoor"));
    setMinimumSize(minimumSize);
    restorePlacement();
    makeMenus();
    // Quitting with the window open is the other way its place is left.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (isVisible())
            savePlacement();
    });

    connect(model, &AppModel::credentialsChanged, this, &MainWindow::chooseScreen);
    connect(model, &AppModel::dbChanged, this, &MainWindow::chooseScreen);
    connect(model, &AppModel::sessionEndedChanged, this, &MainWindow::chooseScreen);
    // Undo steps belong to the session they were made in.
    connect(model, &AppModel::dbChanged, m_undoManager, qOverload<>(&UndoManager::removeAllActions));
    chooseScreen();
}

MainWindow::~MainWindow() = default;

void MainWindow::restorePlacement()
{
    resize(defaultSize);
    const QByteArray saved = m_store ? m_store->value(QLatin1String(geometryKey)).toByteArray() : QByteArray();
    if (saved.isEmpty() || !restoreGeometry(saved))
        return;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // Qt keeps a window on the screen it was saved on only when that screen
    // is still there: the place is fitted to the screens present.
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    const QRect fitted = fitToScreens(geometry(), screens, minimumSize);
    if (fitted != geometry())
        setGeometry(fitted);
}

void MainWindow::savePlacement()
{
    if (m_store)
        m_store->setValue(QLatin1String(geometryKey), saveGeometry());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    savePlacement();
    QMainWindow::closeEvent(event);
}

void MainWindow::chooseScreen()
{
    const bool live = m_model->isSignedIn() && !m_model->sessionEnded();
    if (live && !m_signedIn) {
        m_signedIn = new SignedInWindow(m_model, m_undoManager, m_store, m_clock);
        connect(m_signedIn, &SignedInWindow::titleChanged, this, [this](const QString &title) {
            setWindowTitle(title.isEmpty() ? QStringLiteral("Kestrelmoor") : title);
        });
        setWindowTitle(m_signedIn->title().isEmpty() ? QStringLiteral("Kestrelmoor") : m_signedIn->title());
        m_signIn = nullptr;
        setCentralWidget(m_signedIn); // deletes the sign-in screen
    } else if (!live && !m_signIn && !m_awaitingSession) {
        m_signIn = new SignInScreen(m_model);
        m_signedIn = nullptr;
        setWindowTitle(QStringLiteral("Kestrelmoor"));
        setCentralWidget(m_signIn);
    }
}

void MainWindow::sessionRestored()
{
    m_awaitingSession = false;
    chooseScreen();
}

void MainWindow::setVisible(bool visible)
{
    // Shown before the keyring answered (it may be waiting for its
    // password): the sign-in screen until it does.
    if (visible && m_awaitingSession)
        sessionRestored();
    QMainWindow::setVisible(visible);
    // Qt queues a repaint of every widget it shows. Shown from a queued call
    // (the keyring's answer), the display's expose could come first and
    // paint the first frame, and the queued repaints then paint it all again;
    // taken now, they are part of the first frame.
    if (visible)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void MainWindow::makeMenus()
{
    QMenu *app = menuBar()->addMenu(QStringLiteral("Kestrelmoor"));
    QAction *about = app->addAction(QStringLiteral("About Kestrelmoor"));
    connect(about, &QAction::triggered, this, [this] {
        QMessageBox box(this);
        box.setWindowTitle(QStringLiteral("About Kestrelmoor"));
        box.setTextFormat(Qt::PlainText);
        box.setText(QStringLiteral("Kestrelmoor " KESTRELMOOR_VERSION));
        box.setInformativeText(QStringLiteral("Time tracking for your team's server, online and offline."));
        box.exec();
    });
    // Enabled by the application once its settings and updates services exist.
    m_checkForUpdates = app->addAction(QStringLiteral("Check for Updates…"));
    m_checkForUpdates->setEnabled(false);
    m_settings = app->addAction(QStringLiteral("Settings…"));
    m_settings->setShortcut(keySequence(Shortcut::settings));
    m_settings->setAutoRepeat(false);
    m_settings->setEnabled(false);
    app->addSeparator();
    QAction *quit = app->addAction(QStringLiteral("Quit Kestrelmoor"));
    quit->setShortcut(keySequence(Shortcut::quit));
    quit->setAutoRepeat(false);
    connect(quit, &QAction::triggered, qApp, &QApplication::quit);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("Edit"));
    m_undo = edit->addAction(QStringLiteral("Undo"));
    m_undo->setShortcut(keySequence(Shortcut::undo));
    // Held, Ctrl+Z would undo everything there is, one repeat at a time.
    m_undo->setAutoRepeat(false);
    connect(m_undo, &QAction::triggered, m_undoManager, &UndoManager::undo);
    m_redo = edit->addAction(QStringLiteral("Redo"));
    m_redo->setShortcut(keySequence(Shortcut::redo));
    m_redo->setAutoRepeat(false);
    connect(m_redo, &QAction::triggered, m_undoManager, &UndoManager::redo);
    connect(m_undoManager, &UndoManager::changed, this, &MainWindow::followUndo);
    followUndo();

    m_timerMenu = menuBar()->addMenu(QStringLiteral("Timer"));
    connect(m_timerCommands, &TimerCommands::itemsChanged, this, &MainWindow::fillTimerMenu);
    connect(m_timerCommands, &TimerCommands::toggleTimerPanel, this, &MainWindow::toggleTimerPanel);
    fillTimerMenu();
}

void MainWindow::followUndo()
{
    const QString undoName = m_undoManager->undoActionName();
    const QString redoName = m_undoManager->redoActionName();
    // The step names are the application's own ("Move Entry").
    m_undo->setText(undoName.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + undoName);
    m_redo->setText(redoName.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + redoName);
    m_undo->setEnabled(m_undoManager->canUndo());
    m_redo->setEnabled(m_undoManager->canRedo());
}

void MainWindow::fillTimerMenu()
{
    m_timerMenu->clear();
    for (const TimerMenuItem &item : m_timerCommands->items()) {
        if (item.dividerBefore)
            m_timerMenu->addSeparator();
        QAction *action = m_timerMenu->addAction(item.text);
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, m_timerCommands,
            [commands = m_timerCommands, what = item.action] { commands->trigger(what); });
    }
}

void MainWindow::bringForward()
{
    if (isMinimized())
        showNormal();
    else
        show();
    raise();
    activateWindow();
}

void MainWindow::openLink(const QString &link)
{
    if (handleLink(*m_model, link))
        bringForward();
}
