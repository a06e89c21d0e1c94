#pragma once

// The bar of timer controls over the bottom of the main window's detail
// column: the start/stop button, the large elapsed time, while a timer runs
// a summary of it (which opens a popover to edit it) and the money it has
// earned so far, and the quick-entry line. The host places it.

#include "controls/ElapsedField.h"
#include "controls/Popover.h"
#include "timer/RunningSummary.h"
#include "timer/TimerComposer.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppModel;
class ProjectDot;
class QuickEntryField;
class StartStopButton;
class ToneLabel;
class UndoManager;

// The running entry's description over its project and start; one button.
class RunningSummaryButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit RunningSummaryButton(QWidget *parent = nullptr);
    void setSummary(const RunningSummary &summary, const QColor &dot);
    const RunningSummary &summary() const { return m_summary; }
    ToneLabel *titleLabel() const { return m_title; }
    ToneLabel *projectLabel() const { return m_project; }
    ToneLabel *sinceLabel() const { return m_since; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The project line's width with `project` as its text.
    int lineWidth(const QString &project) const;
    // The project cut to the room the start time leaves it.
    void fitLine();

    RunningSummary m_summary;
    ToneLabel *m_title = nullptr;
    ProjectDot *m_dot = nullptr;
    ToneLabel *m_project = nullptr;
    ToneLabel *m_since = nullptr;
};

// The money earned so far between two hairlines.
class EarnedView : public QWidget {
    Q_OBJECT

public:
    explicit EarnedView(QWidget *parent = nullptr);
    void setAmount(const QString &amount);
    QString amount() const;
    // On an opaque surface the amount fills its own ground with the
    // surface's colour, so that its change each second repaints it alone.
    void setOpaqueSurface(bool opaque)
    {
        m_opaqueSurface = opaque;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The amount's ground, the surface's colour in the scheme shown.
    void followSurface();

    ToneLabel *m_amount = nullptr;
    bool m_opaqueSurface = false;
};

class TimerDock : public QWidget {
    Q_OBJECT

public:
    static constexpr int dockHeight = 68;

    // `undoManager`: the window's, for the elapsed field's "Change Timer Start".
    TimerDock(AppModel *model, UndoManager *undoManager, std::optional<ElapsedField::Preview> previewElapsed = {},
        QWidget *parent = nullptr);

    StartStopButton *startStopButton() const { return m_startStop; }
    ElapsedField *elapsedField() const { return m_elapsed; }
    RunningSummaryButton *summaryButton() const { return m_summary; }
    EarnedView *earnedView() const { return m_earned; }
    QuickEntryField *quickEntry() const { return m_quickEntry; }

    // The editing popover, while open.
    bool isEditing() const { return m_editor != nullptr; }
    Popover *editor() const { return m_editor; }
    TimerComposer *editorComposer() const { return m_editorComposer; }
    void openEditor();
    void closeEditor();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QPointer<AppModel> m_model;
    QPointer<UndoManager> m_undoManager;
    StartStopButton *m_startStop = nullptr;
    ElapsedField *m_elapsed = nullptr;
    RunningSummaryButton *m_summary = nullptr;
    EarnedView *m_earned = nullptr;
    QuickEntryField *m_quickEntry = nullptr;
    QPointer<Popover> m_editor;
    QPointer<TimerComposer> m_editorComposer;
    qreal m_glassOpacity = 1.0;
};
