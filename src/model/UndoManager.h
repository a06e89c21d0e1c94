#pragma once

// The undo and redo stacks of one window, driven by its Edit menu and by the
// model's undo toasts. Each registered action belongs to a target (the
// identity of one edit): all actions of a target can be dropped at once,
// which is how a toast that took its edit back directly makes sure the Edit
// menu cannot take it back a second time. (QUndoStack runs a command as it
// is pushed and cannot drop one edit's commands, so it does not serve here.)
//
// An action registered while an undo runs becomes the redo action of that
// step; one registered while a redo runs goes back on the undo stack; one
// registered at any other time is a new edit and clears the redo stack.
// Main thread only.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class UndoManager : public QObject {
    Q_OBJECT

public:
    // Kept alive by the registration; compared by address.
    using Target = std::shared_ptr<const void>;
    using Handler = std::function<void()>;

    // The steps kept on each stack: more than a person takes back by hand,
    // so that a long day of editing does not keep every edit's snapshot.
    // The oldest step goes first.
    static constexpr size_t depthLimit = 200;

    explicit UndoManager(QObject *parent = nullptr);
    ~UndoManager() override;

    // Adds an action for `target`: to the step being collected while an undo
    // or redo runs, else as a new step on the undo stack.
    void registerUndo(Target target, Handler handler);
    // Names the step that received the last registration ("Move Entry").
    void setActionName(const QString &name);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    size_t undoDepth() const { return m_undo.size(); }
    size_t redoDepth() const { return m_redo.size(); }
    // The name of the step undo() or redo() would run; empty when there is none.
    QString undoActionName() const;
    QString redoActionName() const;

    // Runs the top step's actions (last registered first). Nothing happens
    // when there is no step, or when called from inside an action.
    void undo();
    void redo();

    // Whether the step undo() would run holds an action of `target`.
    bool nextUndoHas(const void *target) const;

    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    // Drops every action of `target` from both stacks, and steps left empty.
    void removeAllActions(const void *target);
    void removeAllActions();

signals:
    // Anything that the Edit menu shows may have changed.
    void changed();

private:
    struct Action {
        Target target;
        Handler handler;
    };
    struct Step {
        QString name;
        std::vector<Action> actions;
    };
    enum class State { Idle, Undoing, Redoing };

    void run(std::vector<Step> &from, std::vector<Step> &to, State state);
    static void push(std::vector<Step> &steps, Step step);

    std::vector<Step> m_undo;
    std::vector<Step> m_redo;
    State m_state = State::Idle;
    // The step collecting registrations while an undo or redo runs.
    Step *m_collecting = nullptr;
    // Where setActionName() applies: the step of the last registration.
    enum class Last { None, Undo, Collecting } m_last = Last::None;
};
