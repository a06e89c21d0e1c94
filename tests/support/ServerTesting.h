#pragma once

// Helpers for tests that drive the server client: waiting for a task on the
// test's event loop and catching the APIError it ends with.

#include "server/APIError.h"
#include "support/AwaitTask.h"

#include <QCoroTask>
#include <QTest>

#include <optional>

// QTest prints APIErrors it compares.
inline char *toString(const APIError &error)
{
    static const char *kinds[] = {"server", "offline", "unauthorized", "badResponse"};
    const QByteArray text = QByteArray(kinds[int(error.kind())]) + '(' + QByteArray::number(error.status()) + ", \""
        + error.text().toUtf8() + "\")";
    return qstrdup(text.constData());
}

// The APIError a task throws, or nothing when it succeeds.
template <class T>
std::optional<APIError> apiErrorOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const APIError &error) {
        return error;
    }
    return std::nullopt;
}
