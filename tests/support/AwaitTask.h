#pragma once

// Runs a coroutine to its end on a nested event loop, for tests. Unlike
// QCoro::waitFor (which never returns when the task throws), an exception of
// the task is rethrown here, and a task that never ends fails after a while.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace awaiting {

template <class T>
QCoro::Task<void> runInto(QCoro::Task<T> task, std::optional<T> &result, std::exception_ptr &error, QEventLoop &loop)
{
    try {
        result.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    loop.quit();
}

inline QCoro::Task<void> runInto(QCoro::Task<void> task, std::optional<bool> &result, std::exception_ptr &error,
                                 QEventLoop &loop)
{
    try {
        co_await std::move(task);
        result.emplace(true);
    } catch (...) {
        error = std::current_exception();
    }
    loop.quit();
}

} // namespace awaiting

template <class T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 20000)
{
    QEventLoop loop;
    std::conditional_t<std::is_void_v<T>, std::optional<bool>, std::optional<T>> result;
    std::exception_ptr error;
    awaiting::runInto(std::move(task), result, error, loop);
    if (!result && !error) {
        QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 0)
            throw std::runtime_error("awaitTask: the task did not finish in time");
    }
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}
