#pragma once

// The main window's content while a session is active: the sidebar with the
// sections, the start-again list and the sync badge; the section's screen
// with the toasts and the timer dock over its bottom; the day timeline
// beside it, hidden by the window when the detail gets narrow or by the
// person; and the toolbar for moving through days and weeks.
//
// The section and whether the person hid the timeline are kept in the
// settings ("section", "timelineHidden"), so they outlast this widget.

#include "shell/MainSection.h"
#include "shell/TimelineFitter.h"
#include "shell/ViewFactories.h"
#include "shell/WindowNavigation.h"

#include "controls/Background.h"

#include <QPointer>

#include <array>
#include <memory>

class AppModel;
class Popover;
class QAction;
class QButtonGroup;
class QListWidget;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class TimelineInspector;
class ToastBar;
class UndoManager;

class SignedInWindow : public QuorvaneBackground {
    Q_OBJECT

public:
    SignedInWindow(AppModel *model, UndoManager *undoManager, std::shared_ptr<QSettings> settings,
        TimelineFitter::Clock clock = TimelineFitter::monotonicClock(), QWidget *parent = nullptr);

    MainSection section() const { return m_nav.section; }
    // Shows the section and gives it the keyboard: its keys work at once,
    // whichever way it was chosen.
    void setSection(MainSection section);
    const WindowNavigation &navigation() const { return m_nav; }
    const TimelineFitter &fitter() const { return *m_fitter; }
    QString title() const;
    QWidget *currentScreen() const;
    QWidget *detail() const { return m_detail; }
    TimelineInspector *inspector() const { return m_inspector; }
    QToolBar *toolBar() const { return m_toolBar; }

    void step(int n);
    void goToToday();

signals:
    void titleChanged(const QString &title);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void paintSectionIcons();
    QWidget *makeSidebar();
    void makeToolBar();
    void daysMoved();
    void sectionShown();
    void showSection(MainSection section, bool giveKeys);
    void giveKeysToSection();
    void applyFitting();
    void placeOverlay();
    void updateTitle();
    void pickDate();

    AppModel *m_model;
    UndoManager *m_undoManager;
    std::shared_ptr<QSettings> m_settings;
    WindowNavigation m_nav;
    std::unique_ptr<TimelineFitter> m_fitter;
    SectionContext *m_context;
    QString m_todayKey;

    QToolBar *m_toolBar = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    QAction *m_today = nullptr;
    QAction *m_goToDate = nullptr;
    QAction *m_openInBrowser = nullptr;
    QAction *m_timeline = nullptr;
    QButtonGroup *m_viewSwitch = nullptr;
    QListWidget *m_sections = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_detail = nullptr;
    QStackedWidget *m_screens = nullptr;
    std::array<QWidget *, 3> m_screenOf {};
    QWidget *m_overlay = nullptr;
    ToastBar *m_toastBar = nullptr;
    TimelineInspector *m_inspector = nullptr;
    QPointer<Popover> m_datePopover;
    int m_inspectorWidth = 280;
    QString m_title;
    bool m_shownOnce = false;
};
