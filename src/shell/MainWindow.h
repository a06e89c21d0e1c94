#pragma once

// The one main window: the sign-in screen while no session is active (or
// the server ended it), else the signed-in window; the menus (Kestrelmoor,
// Edit, Timer); and the window's undo manager, which the Edit menu drives.
// Closing the window only hides it: the application keeps running.

#include "shell/TimelineFitter.h"

#include <QMainWindow>

#include <memory>

class AppModel;
class QAction;
class QMenu;
class QSettings;
class SignInScreen;
class SignedInWindow;
class TimerCommands;
class UndoManager;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize defaultSize {1360, 860};
    static constexpr QSize minimumSize {980, 620};
    // The settings key of the window's size and place, as saveGeometry() writes it.
    static constexpr const char *geometryKey = "mainWindowGeometry";

    // With `awaitingSession` the stored session is still being loaded: no
    // sign-in screen is built for it until sessionRestored() (or until the
    // window is shown before that), so a stored session opens straight on
    // the signed-in window.
    MainWindow(AppModel *model, std::shared_ptr<QSettings> settings,
        TimelineFitter::Clock clock = TimelineFitter::monotonicClock(), QWidget *parent = nullptr,
        bool awaitingSession = false);
    ~MainWindow() override;

    UndoManager *undoManager() const { return m_undoManager; }
    SignInScreen *signInScreen() const { return m_signIn; }
    SignedInWindow *signedInWindow() const { return m_signedIn; }
    QAction *checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction *settingsAction() const { return m_settings; }
    QMenu *timerMenu() const { return m_timerMenu; }
    TimerCommands *timerCommands() const { return m_timerCommands; }

    // Shows the window and brings it forward.
    void bringForward();
    // A "kestrelmoor:" link handed to the application.
    void openLink(const QString &link);
    // The stored session is loaded (or there was none).
    void sessionRestored();
    void setVisible(bool visible) override;

signals:
    void toggleTimerPanel();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void restorePlacement();
    void savePlacement();
    void chooseScreen();
    void makeMenus();
    void followUndo();
    void fillTimerMenu();

    AppModel *m_model;
    std::shared_ptr<QSettings> m_store;
    TimelineFitter::Clock m_clock;
    UndoManager *m_undoManager;
    TimerCommands *m_timerCommands;
    SignInScreen *m_signIn = nullptr;
    SignedInWindow *m_signedIn = nullptr;
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QAction *m_checkForUpdates = nullptr;
    QAction *m_settings = nullptr;
    QMenu *m_timerMenu = nullptr;
    bool m_awaitingSession = false;
};
