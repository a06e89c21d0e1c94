#pragma once

// Runs a coroutine to its end on a nested event loop, for tests. Unlike
// QCoro::waitFor (which never returns when the task throws), an exception of
// the task is rethrown here, and a task that never ends fails after a while.
// The state the coroutine writes into is shared, so a task that finishes
// after the timeout writes into live memory instead of a dead stack frame.

#include <QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace awaiting {

template <class T>
struct State {
    std::conditional_t<std::is_void_v<T>, std::optional<bool>, std::optional<T>> result;
    std::exception_ptr error;
    QPointer<QEventLoop> loop;
};

template <class T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::shared_ptr<State<T>> state)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            state->result.emplace(true);
        } else {
            state->result.emplace(co_await std::move(task));
        }
    } catch (...) {
        state->error = std::current_exception();
    }
    if (state->loop)
        state->loop->quit();
}

} // namespace awaiting

template <class T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 20000)
{
    QEventLoop loop;
    auto state = std::make_shared<awaiting::State<T>>();
    state->loop = &loop;
    awaiting::runInto<T>(std::move(task), state);
    if (!state->result && !state->error) {
        QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 0)
            throw std::runtime_error("awaitTask: the task did not finish in time");
    }
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*state->result);
}
