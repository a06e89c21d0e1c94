#pragma once

// The one-line field the timer controls type a quick-entry line into: the
// main window's quick-entry line and the timer composer. The field that
// offers "@" project and "#" tag suggestions belongs to the controls kit;
// the timer views reach it only through makeLineInput, so it plugs in here.

#include <QFont>
#include <QString>

#include <functional>

class AppModel;
class QLineEdit;
class QWidget;

struct LineInputHooks {
    // Return that no suggestion took.
    std::function<void()> submit;
    // A project suggestion was accepted (its "@" token is in the line and pinned).
    std::function<void(const QString &projectId)> pickedProject;
};

struct LineInput {
    // What the host lays out.
    QWidget *widget = nullptr;
    // The text, the placeholder and the keyboard focus.
    QLineEdit *edit = nullptr;
};

// A frameless field on a clear background in `font`, made a child of
// `dressed`: the host's frame, which draws the chrome and under which the
// suggestions hang; the text starts `textInset` from its left edge.
LineInput makeLineInput(AppModel *model, const QFont &font, LineInputHooks hooks, QWidget *dressed, qreal textInset);
