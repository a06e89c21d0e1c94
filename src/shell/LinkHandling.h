#pragma once

// What a "kestrelmoor:" link does when it reaches the application (at
// launch, or handed over by a second launch). A sign-in callback completes
// the waiting browser sign-in, and only when its state matches. A connect
// link brings the window forward and, unless a session is live, fills the
// sign-in screen's address; it never signs in by itself and never touches a
// live session. Anything else does nothing.

#include <QString>
#include <QUrl>

#include <optional>

class AppModel;

struct LinkOutcome {
    bool raiseWindow = false;
    // The address for the sign-in screen.
    std::optional<QString> server;

    friend bool operator==(const LinkOutcome &, const LinkOutcome &) = default;
};

// The connect-link rule: `liveSession` is signed in with a session the
// server has not ended.
// Links are judged on their raw text: the URL parser lower-cases scheme and host.
LinkOutcome connectLinkOutcome(const QString &link, bool liveSession);

// Applies a received link to the model; true when the main window should
// come forward (opening it first if it was closed).
bool handleLink(AppModel &model, const QString &link);
