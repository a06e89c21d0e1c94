#pragma once

// The shell's message boxes: the question about time away, the notice of a
// newer version and the sign-out confirmation. Their texts may carry data
// (a description, release notes), and a message box guesses rich text by
// itself, so every text is set as plain text.

#include "shell/IdleMonitor.h"
#include "shell/Updater.h"

#include <QMessageBox>

// A message box that shows its text and informative text as typed, and
// deletes itself once closed.
QMessageBox *plainMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
    const QString &informativeText = QString(), QWidget *parent = nullptr);

// Asks the idle question in an application-modal box without a nested event
// loop. Closing it or pressing Escape answers "Keep It".
IdleMonitor::Ask idleQuestionBox();

// What a finished check tells: a newer version with its notes and, when the
// feed gave one, a "Download…" button for its https page; that this version
// is the newest; or why the check failed. Returns the box, already open.
QMessageBox *showUpdateResult(const UpdateCheck &result, const QString &currentVersion, QWidget *parent = nullptr);
