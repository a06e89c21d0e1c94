#pragma once

// The pieces of signing in through the browser: the code verifier and its
// challenge (S256), the random state, the device name, the connect page, and
// the reading of the links that come back on the "kestrelmoor" scheme (host
// "auth": the sign-in callback; host "connect": a link naming a server).

#include <QString>
#include <QUrl>

#include <exception>
#include <optional>

namespace BrowserSignIn {

inline constexpr const char *scheme = "kestrelmoor";

struct PKCE {
    QString verifier;  // a secret until the exchange: never logged or shown
    QString challenge; // base64url(SHA-256(verifier)), no padding

    friend bool operator==(const PKCE &, const PKCE &) = default;
};

// The callback came back, but not as a completed sign-in.
class CallbackError : public std::exception {
public:
    enum class Kind {
        Cancelled,  // "Signing in was cancelled."
        Mismatched, // "That sign-in didn't come back as expected. Try again."
    };

    explicit CallbackError(Kind kind);
    Kind kind() const { return m_kind; }
    QString text() const;
    const char *what() const noexcept override;

private:
    Kind m_kind;
};

// The wait for the callback ended without one: the person cancelled it, or a
// newer sign-in took its place. Nothing to tell the person.
class Cancelled : public std::exception {
public:
    const char *what() const noexcept override { return "The sign-in was cancelled."; }
};

// A new verifier from 32 bytes of the system's secure random source (43
// base64url characters) with its challenge.
PKCE makePKCE();
// The challenge of `verifier`, returned with it.
PKCE challenge(const QString &verifier);

// A new random state: a UUID in upper-case hexadecimal, 36 characters.
QString makeState();

// The name the server gives the new token: this computer's name cut to its
// first 60 characters as the person sees them; "Linux" when there is none.
QString deviceName(const QString &computerName);
QString computerName();

// The server's connect page: <server>/connect?challenge=..&state=..&device=..
QUrl connectPage(const QUrl &server, const QString &challenge, const QString &state, const QString &device);

// Links are read from the text that arrived, not from a QUrl: QUrl lower-cases
// the scheme and host, and both must match exactly.

// The authorization code of a callback "kestrelmoor://auth?state=..&code=..";
// throws CallbackError. The state is checked first, so a foreign callback is
// Mismatched even when it reports an error.
QString parseCallback(const QString &link, const QString &expectedState);

// The value of the first "state" item of an "auth" callback, if any.
std::optional<QString> callbackState(const QString &link);

// The server address of "kestrelmoor://connect?server=..", as it stands in the
// link, when it is an address the sign-in would accept; else nothing.
std::optional<QString> parseConnectLink(const QString &link);

} // namespace BrowserSignIn
