/*
 * Keeps two bounded stacks of steps and moves work between them by running handlers. Undo and redo
 * share run(), which takes the top step off one stack and gathers whatever its handlers register
 * into a reverse step for the other. While that happens, m_collecting points to the reverse step,
 * and registrations go there instead of starting a new edit.
 */
#include "model/UndoManager.h"

#include <algorithm>

UndoManager::UndoManager(QObject *parent)
    : QObject(parent)
{
}

UndoManager::~UndoManager() = default;

void UndoManager::registerUndo(Target target, Handler handler)
{
    if (!handler)
        return;
    if (m_collecting) {
        m_collecting->actions.push_back({std::move(target), std::move(handler)});
        m_last = Last::Collecting;
        return;
    }
    // A new edit: what was undone before it can no longer be redone.
    m_redo.clear();
    Step step;
    step.actions.push_back({std::move(target), std::move(handler)});
    push(m_undo, std::move(step));
    m_last = Last::Undo;
    emit changed();
}

void UndoManager::push(std::vector<Step> &steps, Step step)
{
    // Makes room before adding: with 200 steps stored, 200 - 200 + 1 = 1 is erased from the front,
    // and the push brings the stack back to 200.
    if (steps.size() >= depthLimit)
        steps.erase(steps.begin(), steps.begin() + qsizetype(steps.size() - depthLimit + 1));
    steps.push_back(std::move(step));
}

void UndoManager::setActionName(const QString &name)
{
    switch (m_last) {
    case Last::None:
        return;
    case Last::Collecting:
        if (m_collecting)
            m_collecting->name = name;
        return;
    case Last::Undo:
        if (!m_undo.empty()) {
            m_undo.back().name = name;
            emit changed();
        }
        return;
    }
}

QString UndoManager::undoActionName() const
{
    return m_undo.empty() ? QString() : m_undo.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redo.empty() ? QString() : m_redo.back().name;
}

bool UndoManager::nextUndoHas(const void *target) const
{
    if (m_undo.empty())
        return false;
    const std::vector<Action> &actions = m_undo.back().actions;
    return std::any_of(actions.begin(), actions.end(), [&](const Action &a) { return a.target.get() == target; });
}

void UndoManager::undo()
{
    run(m_undo, m_redo, State::Undoing);
}

void UndoManager::redo()
{
    run(m_redo, m_undo, State::Redoing);
}

void UndoManager::run(std::vector<Step> &from, std::vector<Step> &to, State state)
{
    if (m_state != State::Idle || from.empty())
        return;
    // Taken off the stack before the handlers run, so one that drops actions can't destroy the
    // step being run.
    Step step = std::move(from.back());
    from.pop_back();

    // The reverse step keeps this step's name unless an action names it.
    Step reverse {step.name, {}};
    m_state = state;
    m_collecting = &reverse;
    m_last = Last::None;
    // Restores the idle state even if a handler throws; otherwise m_collecting would keep pointing
    // to a local that is gone, and every later undo would be refused.
    struct Restore {
        UndoManager *self;
        ~Restore()
        {
            self->m_state = State::Idle;
            self->m_collecting = nullptr;
            self->m_last = Last::None;
        }
    } restore {this};

    // Later actions may build on earlier ones, so they are reversed from the last back to the
    // first.
    for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it)
        it->handler();

    // If no handler registered a reverse action, the step ends here and can't be redone or undone
    // again.
    if (!reverse.actions.empty())
        push(to, std::move(reverse));
    emit changed();
}

void UndoManager::removeAllActions(const void *target)
{
    bool removed = false;
    const auto dropFrom = [&](std::vector<Step> &steps) {
        for (Step &step : steps) {
            const auto before = step.actions.size();
            std::erase_if(step.actions, [&](const Action &a) { return a.target.get() == target; });
            removed = removed || step.actions.size() != before;
        }
        std::erase_if(steps, [](const Step &s) { return s.actions.empty(); });
    };
    dropFrom(m_undo);
    dropFrom(m_redo);
    // The step being collected is on neither stack yet, so a removal here doesn't count as a
    // visible change.
    if (m_collecting) {
        std::erase_if(m_collecting->actions, [&](const Action &a) { return a.target.get() == target; });
    }
    if (removed) {
        // The last registered step may be gone, and a late setActionName() would otherwise rename
        // the step now on top.
        m_last = m_collecting ? m_last : Last::None;
        emit changed();
    }
}

void UndoManager::removeAllActions()
{
    m_undo.clear();
    m_redo.clear();
    // Only the actions are cleared: run() still owns the step and discards it if it stays empty.
    if (m_collecting)
        m_collecting->actions.clear();
    if (!m_collecting)
        m_last = Last::None;
    emit changed();
}
