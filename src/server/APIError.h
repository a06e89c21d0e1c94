#pragma once

#include <QString>

#include <exception>

// The one failure of the server client. Its text is what the person reads in a
// toast, the sync status or on the sign-in screen, so it never carries a
// token, an authorization code or a code verifier.
class APIError : public std::exception {
public:
    enum class Kind {
        Server,       // the server answered with a status and a message; status 0: before or outside an exchange
        Offline,      // no usable answer: the network, a timeout, a gateway
        Unauthorized, // 401: the token is no longer accepted
        BadResponse,  // an answer that is not HTTP or does not decode
    };

    // A blank message from the server reads as "The server answered <status>.".
    static APIError server(int status, const QString &message);
    static APIError offline(const QString &text);
    static APIError unauthorized();
    static APIError badResponse();

    Kind kind() const { return m_kind; }
    // The status of a Server error, else 0.
    int status() const { return m_status; }
    // The user's sentence.
    QString text() const;

    const char *what() const noexcept override { return m_what.constData(); }

    friend bool operator==(const APIError &a, const APIError &b)
    {
        return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_message == b.m_message;
    }

private:
    APIError(Kind kind, int status, const QString &message);

    Kind m_kind;
    int m_status = 0;
    QString m_message; // the payload of Server and Offline
    QByteArray m_what;
};
