#pragma once

// The timer composer without its widgets. While no timer runs it composes
// the model's draft: the typed text is mirrored into the draft's description,
// the controls edit the draft, Return commits it. While a timer runs it edits
// the running entry: the controls save each change at once, and the typed
// text is applied on Return or when the field loses focus.
//
// Applying typed text to the running entry may wait for new tags to be made
// on the server. One such update runs at a time per composer: the same text
// asked for again meanwhile (Return, then the focus leaving) is dropped, so a
// tag is never created twice; another text waits its turn. Just before it
// saves, the update reads the entry again and gives up when that timer no
// longer runs, so a stopped or replaced timer is never brought back.

#include "model/AppModel.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TimerComposerController : public QObject {
    Q_OBJECT

public:
    // Below the elapsed time: a line while idle, the start and the money
    // earned so far while a timer runs.
    struct Caption {
        QString text;
        std::optional<QString> earned; // "$1.25 so far", palette amber

        friend bool operator==(const Caption &, const Caption &) = default;
    };

    explicit TimerComposerController(AppModel *model, QObject *parent = nullptr);

    AppModel *model() const { return m_model; }
    bool isRunning() const { return m_model && m_model->running().has_value(); }

    // ---- the field ----

    const QString &text() const { return m_text; }
    // The person typed; while idle the draft's description follows.
    void setText(const QString &text);
    bool focused() const { return m_focused; }
    // The field gained or lost the keyboard focus. The view reports no loss
    // while the focus moves into the composer's own menus or suggestion
    // panel, nor a loss for Qt::PopupFocusReason: opening those is not leaving.
    void setFocused(bool focused);
    // Whether a focus-out of the field is leaving the composer: not for
    // Qt::PopupFocusReason (a menu opened from it), nor when the focus goes
    // to the composer itself or anything it owns (its menus, its suggestion
    // panel: their parent chain leads back to it).
    static bool isLeaving(Qt::FocusReason reason, const QObject *newFocus, const QObject *composer);
    QString placeholder() const;
    static QString accessibleName() { return QStringLiteral("Description"); }

    // ---- the controls' values: the running entry's, else the draft's ----

    std::optional<QString> projectId() const;
    std::optional<QString> taskId() const;
    QStringList tagIds() const;
    bool billable() const;
    // "No project", "Deleted project", or the name with its client.
    QString projectText() const;
    // The project button of the panel, which opens its project page.
    static QString projectTooltip();
    Caption caption() const;

    // ---- changes ----

    // A change from the controls, applied to the draft, or to a draft made
    // from the running entry whose project, task, tags and billable flag are
    // then saved (its description is left alone).
    void editTimer(const std::function<void(EntryDraft &)> &change);
    void pickProject(const std::optional<QString> &projectId);
    void pickTask(const std::optional<QString> &taskId);
    void setTags(const QStringList &tagIds);
    void setBillable(bool billable);
    // The project change of a draft: the task goes when the project changes,
    // the billable flag follows the project (unset without one).
    static void setProject(EntryDraft &draft, const std::optional<QString> &projectId, const AppModel &model);
    // The panel's project page: the draft's billable flag is unset; a running
    // entry takes the project's flag, false without a known project.
    void applyProject(const std::optional<QString> &projectId);

    // Return in the field: idle, commits the text with the draft (through the
    // model's one DraftCommit); running, applies the text and gives up focus.
    void submit();
    // Applies the text to the running entry, unless it is its description.
    void updateRunning();
    // An update of the running entry is under way.
    bool updating() const { return m_updating.has_value(); }

signals:
    void textChanged();
    void focusedChanged();
    void updatingChanged();

private:
    void assignText(const QString &text);
    void runningChanged();
    void startUpdate(const QString &text);
    void updateFinished();
    static QCoro::Task<void> update(
        QPointer<TimerComposerController> self, QPointer<AppModel> model, QString text, QString entryId);

    QPointer<AppModel> m_model;
    QString m_text;
    bool m_focused = false;
    // What the composer last saw of the running entry.
    std::optional<QString> m_runningId;
    QString m_runningDescription;
    // The text being applied to the running entry, one asked for meanwhile,
    // and the last one applied while the entry has not caught up with it.
    std::optional<QString> m_updating;
    std::optional<QString> m_queued;
    std::optional<QString> m_applied;
};
