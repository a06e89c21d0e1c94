#pragma once

// The sign-in screen's state: the address as typed, whether a sign-in is
// under way and the error of the last one. Idle → signing in when a sign-in
// starts with an address that is not empty once trimmed; back to idle when it
// ends, with an error line only for a failure that is not a cancellation.
// The typed text is kept untrimmed.

#include <QString>

#include <optional>

class SignInFlow {
public:
    enum class Outcome { SignedIn, Cancelled, Failed };

    QString server;
    bool busy = false;
    std::optional<QString> error;

    // Without the spaces and tabs around it; line breaks stay (they make the
    // address fail with its own sentence rather than vanish).
    static QString trimmed(const QString &address);

    bool canStart() const { return !busy && !trimmed(server).isEmpty(); }
    // Starts a sign-in when one may start: the address to sign in with.
    std::optional<QString> start();
    void finish(Outcome outcome, const QString &errorText = QString());

    // A connect link's address: it replaces the typed one unless a sign-in is
    // under way (then it waits). True when it was taken.
    bool takeLinkedAddress(const QString &address);

    // The screen's texts in this state.
    static QString subtitle(bool sessionEnded);
    QString buttonText() const;
    bool showsCancel() const { return busy; }
};
