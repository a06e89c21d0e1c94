#pragma once

// The view in which the person composes the next timer or edits the running
// one: the description field, the row of project, task, tag and billable
// controls, and the elapsed time with the start/stop button. Large in the
// menu-bar panel, small in the timer dock's popover. What it shows and does
// is the controller's; the view keeps only widgets, so the clock's tick
// never replaces the field or what is typed in it.

#include "controls/ElapsedField.h"
#include "controls/QuickEntryInput.h"
#include "timer/TimerComposerController.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppModel;
class BillableToggle;
class DotLabelButton;
class ProjectButton;

class TagMenu;
class TaskMenu;
class QShortcut;
class StartStopButton;
class ToneLabel;
class UndoManager;

class TimerComposer : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // The panel's sizes of the elapsed time and the button.
        bool large = false;
        // When set the project control is a button that calls it (Ctrl+P).
        std::function<void()> onPickProject;
        std::optional<ElapsedField::Preview> previewElapsed;
        // The window's, for the elapsed field's "Change Timer Start"; none in the panel.
        UndoManager *undoManager = nullptr;
    };

    TimerComposer(AppModel *model, Options options, QWidget *parent = nullptr);

    TimerComposerController *controller() const { return m_controller; }
    QuickEntryInput *lineEdit() const { return m_input; }
    // Without onPickProject: the project button with its picker.
    ProjectButton *projectPicker() const { return m_projectPicker; }
    TaskMenu *taskMenu() const { return m_taskMenu; }
    TagMenu *tagMenu() const { return m_tagMenu; }
    BillableToggle *billableToggle() const { return m_billable; }
    ElapsedField *elapsedField() const { return m_elapsed; }
    StartStopButton *startStopButton() const { return m_startStop; }
    // The panel's project button; none without onPickProject.
    DotLabelButton *projectButton() const { return m_projectButton; }

    // The panel's project page applies its pick here.
    void applyProject(const std::optional<QString> &projectId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showText();
    void showValues();
    void showCaption();

    QPointer<AppModel> m_model;
    TimerComposerController *m_controller = nullptr;
    QWidget *m_chrome = nullptr;
    QuickEntryInput *m_input = nullptr;
    ProjectButton *m_projectPicker = nullptr;
    TaskMenu *m_taskMenu = nullptr;
    TagMenu *m_tagMenu = nullptr;
    BillableToggle *m_billable = nullptr;
    DotLabelButton *m_projectButton = nullptr;
    QShortcut *m_projectShortcut = nullptr;
    ElapsedField *m_elapsed = nullptr;
    ToneLabel *m_caption = nullptr;
    ToneLabel *m_captionDot = nullptr;
    ToneLabel *m_earned = nullptr;
    StartStopButton *m_startStop = nullptr;
};
