#pragma once

// The whole application as the executable makes it, for the benchmarks that
// measure it running: its single-instance folder, and its start up to a
// signed-in window with a timer running.

#include "shell/KestrelmoorApp.h"
#include "shell/MainWindow.h"
#include "shell/SignedInWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace bench {

// A runtime folder of the user's alone inside `dir`, for the app's socket.
inline QString runtimeFolder(const QTemporaryDir &dir)
{
    const QString runtime = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return runtime;
}

// Starts the app, waits for its signed-in window and starts a timer; says
// what failed on standard error.
inline bool startWithTimer(KestrelmoorApp &kestrelmoor)
{
    kestrelmoor.start({});
    if (!QTest::qWaitFor([&] { return kestrelmoor.window().signedInWindow() != nullptr; }, 30000)) {
        std::fprintf(stderr, "no signed-in window\n");
        return false;
    }
    AppModel &model = kestrelmoor.model();
    EntryDraft draft;
    draft.description = QStringLiteral("Benchmark");
    model.startTimer(draft);
    if (!QTest::qWaitFor([&] { return model.running().has_value(); }, 5000)) {
        std::fprintf(stderr, "the timer did not start\n");
        return false;
    }
    return true;
}

} // namespace bench
