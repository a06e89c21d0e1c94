#pragma once

// The timer panel's content, 372 wide: signed out, a page that leads to the
// sign-in; signed in, the timer composer, the toast, the recent work to
// start again and a footer with the sync state and the buttons that open
// the window, the settings or quit; and a page for picking the project of
// the timer or of a recent group. The views it shows come from factories, so
// that a test or the gallery can put others in their place.

#include "timer/RecentDays.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppModel;
class QStackedWidget;
class QVBoxLayout;
class ToastBar;

// The timer's views, made once per panel.
struct MenuPanelParts {
    struct Composer {
        QWidget *widget = nullptr;
        // The project page's pick for the timer: the running entry's project
        // while one runs, else the draft's.
        std::function<void(const std::optional<QString> &)> applyProject;
    };
    // The large timer composer; `pickProject` opens the project page for the timer.
    std::function<Composer(AppModel *, std::function<void()> pickProject)> composer;
    // The recent days with Ctrl+1–9, at most 380 high. `pickProject` opens
    // the project page for a group; `reveal` shows an entry in the calendar.
    std::function<QWidget *(AppModel *, std::function<void(const RecentDays::Group &)> pickProject,
        std::function<void(const TimeEntry &)> reveal)>
        recentList;
    std::function<QWidget *(AppModel *)> syncBadge;
    // The project list: `selected` is marked, `pick` takes the choice (none:
    // no project), `cancel` goes back.
    std::function<QWidget *(AppModel *, const std::optional<QString> &selected,
        std::function<void(const std::optional<QString> &)> pick, std::function<void()> cancel)>
        projectPicker;

    // The timer's own views and the controls kit's project picker.
    static MenuPanelParts standard();
    // `parts` with every missing factory taken from the standard ones.
    static MenuPanelParts completed(MenuPanelParts parts);
};

class MenuPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 372;
    static constexpr int projectPageHeight = 460;
    static constexpr int recentListHeight = 380;

    enum class Page { SignedOut, Main, Project };

    explicit MenuPanel(AppModel *model, MenuPanelParts parts = {}, QWidget *parent = nullptr);

    Page page() const;
    // The group whose project the project page changes; none: the timer's.
    const std::optional<RecentDays::Group> &projectFor() const { return m_projectFor; }

    void showProjectPage(std::optional<RecentDays::Group> group);
    void showMainPage();
    // The project page's choice: the group's entries, else the timer, then back.
    void pickProject(const std::optional<QString> &projectId);
    void reveal(const TimeEntry &entry);
    void openMain();
    void openSettings();

    QSize sizeHint() const override;

signals:
    // The panel should close (before the window or the settings open).
    void closeRequested();
    void openMainRequested();
    void openSettingsRequested();
    void quitRequested();

private:
    QWidget *makeSignedOutPage();
    QWidget *makeMainPage();
    QWidget *makeProjectPage();
    void choosePage();

    QPointer<AppModel> m_model;
    MenuPanelParts m_parts;
    MenuPanelParts::Composer m_composer;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_signedOut = nullptr;
    QWidget *m_main = nullptr;
    QWidget *m_project = nullptr;
    QVBoxLayout *m_pickerSlot = nullptr;
    QPointer<QWidget> m_picker;
    bool m_pickingProject = false;
    std::optional<RecentDays::Group> m_projectFor;
};
