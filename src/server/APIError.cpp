/*
 * Each factory fixes the kind, and text() turns the kind into a sentence: Server and Offline speak
 * with the message they carry, the other two with fixed words.
 */
#include "server/APIError.h"

APIError::APIError(Kind kind, int status, const QString &message)
    : m_kind(kind)
    , m_status(status)
    , m_message(message)
{
    // what() returns a pointer into these bytes, so they are made once here; text() needs m_kind
    // and m_message to be set already.
    m_what = text().toUtf8();
}

APIError APIError::server(int status, const QString &message)
{
    // Some servers answer an error with {"message": ""}: a toast that says
    // nothing helps no one, so the status speaks instead.
    if (status > 0 && message.trimmed().isEmpty())
        return APIError(Kind::Server, status, QStringLiteral("The server answered %1.").arg(status));
    // With status 0 even a blank message stays as given, since there is no number to report.
    return APIError(Kind::Server, status, message);
}

APIError APIError::offline(const QString &text)
{
    return APIError(Kind::Offline, 0, text);
}

APIError APIError::unauthorized()
{
    return APIError(Kind::Unauthorized, 0, QString());
}

APIError APIError::badResponse()
{
    return APIError(Kind::BadResponse, 0, QString());
}

QString APIError::text() const
{
    switch (m_kind) {
    case Kind::Server:
    case Kind::Offline:
        return m_message;
    case Kind::Unauthorized:
        return QStringLiteral("Sign in to continue.");
    case Kind::BadResponse:
        return QStringLiteral("The server sent something unexpected.");
    }
    return m_message;
}
