/*
 * Prepares a sign-in through the browser and reads the links that come back from it. The caller
 * takes a verifier with its challenge and a state, sends the challenge and the state out in the
 * connect page's URL, and later hands the returned link and the same state to parseCallback, which
 * yields the code. The verifier is not put in that URL. Nothing is remembered between calls, so
 * the caller must hold the verifier and the state until the link arrives.
 */
#include "server/BrowserSignIn.h"

#include "domain/Unicode.h"
#include "server/APIClient.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QUuid>

#include <array>
#include <vector>

namespace BrowserSignIn {

namespace {

// Writes "-" and "_" where plain base64 has "+" and "/", so the result needs no escaping in a
// query.
QByteArray base64url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

struct QueryItem {
    QString name;
    std::optional<QString> value; // absent for "name" without "="
};

// The query items as they stand, in order. Values are percent-decoded; a "+"
// stays a "+".
std::vector<QueryItem> queryItems(const QUrl &url)
{
    std::vector<QueryItem> items;
    if (!url.hasQuery())
        return items;
    // Split while still encoded: a "%26" or "%3D" inside a value must not be taken for a
    // separator. Empty pieces are dropped, so "a=1&&b" gives two items.
    const QStringList pieces = url.query(QUrl::FullyEncoded).split(u'&', Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        // Only the first "=" separates: "code=x=y" has the value "x=y".
        const qsizetype equals = piece.indexOf(u'=');
        const auto decode = [](QStringView text) { return QUrl::fromPercentEncoding(text.toLatin1()); };
        if (equals < 0)
            items.push_back({decode(piece), std::nullopt});
        else
            items.push_back({decode(QStringView(piece).left(equals)), decode(QStringView(piece).mid(equals + 1))});
    }
    return items;
}

// Names match with case, and the first of several duplicates wins. The result points into `items`
// and is good only while that vector stays alive and unchanged.
const QueryItem *firstItem(const std::vector<QueryItem> &items, QStringView name)
{
    for (const QueryItem &item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

// The link as a URL when it begins with exactly "kestrelmoor://<host>" and
// nothing else (a port, a user) stands in its authority.
std::optional<QUrl> linkTo(const QString &link, QStringView host)
{
    const QString prefix = QLatin1String(scheme) + QStringLiteral("://") + host.toString();
    if (!link.startsWith(prefix))
        return std::nullopt;
    const QStringView rest = QStringView(link).mid(prefix.size());
    if (!rest.isEmpty() && rest.front() != u'/' && rest.front() != u'?' && rest.front() != u'#')
        return std::nullopt;
    // Strict parsing refuses a malformed link, which the default mode would try to repair.
    QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

CallbackError::CallbackError(Kind kind)
    : m_kind(kind)
{
}

QString CallbackError::text() const
{
    return QString::fromLatin1(what());
}

const char *CallbackError::what() const noexcept
{
    return m_kind == Kind::Cancelled ? "Signing in was cancelled."
                                     : "That sign-in didn't come back as expected. Try again.";
}

PKCE makePKCE()
{
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof(words));
    return challenge(QString::fromLatin1(base64url(bytes)));
}

PKCE challenge(const QString &verifier)
{
    // The hash covers the verifier's text, not the random bytes it was made from.
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return {verifier, QString::fromLatin1(base64url(digest))};
}

QString makeState()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString deviceName(const QString &computerName)
{
    const QString name = computerName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Linux");
    const std::vector<qsizetype> bounds = unicode::graphemeBoundaries(name);
    constexpr size_t kMaxCharacters = 60;
    // n characters count as n + 1 boundaries: 60 give 61 entries and stay whole, 61 give 62 and
    // are cut at bounds[60], where the last one starts. A cut at a boundary never splits a
    // surrogate pair.
    return bounds.size() > kMaxCharacters + 1 ? name.left(bounds[kMaxCharacters]) : name;
}

QString computerName()
{
    return QSysInfo::machineHostName();
}

QUrl connectPage(const QUrl &server, const QString &challenge, const QString &state, const QString &device)
{
    // Nothing is sent; this client without a token only builds the URL, so a path prefix of the
    // server is kept.
    const APIClient client(server);
    return client.url({QStringLiteral("connect")}, {{QStringLiteral("challenge"), challenge},
                                                    {QStringLiteral("state"), state},
                                                    {QStringLiteral("device"), device}});
}

QString parseCallback(const QString &link, const QString &expectedState)
{
    const CallbackError mismatched(CallbackError::Kind::Mismatched);
    const std::optional<QUrl> url = linkTo(link, u"auth");
    if (!url)
        throw mismatched;
    const std::vector<QueryItem> items = queryItems(*url);
    if (items.empty())
        throw mismatched;
    const QueryItem *state = firstItem(items, u"state");
    // A bare "state" without "=" is a mismatch too, even when the expected state is empty.
    if (!state || !state->value || *state->value != expectedState)
        throw mismatched;
    // The item's presence is enough, whatever its value, and it outweighs a code in the same link.
    if (firstItem(items, u"error"))
        throw CallbackError(CallbackError::Kind::Cancelled);
    const QueryItem *code = firstItem(items, u"code");
    if (!code || !code->value || code->value->isEmpty())
        throw mismatched;
    return *code->value;
}

std::optional<QString> callbackState(const QString &link)
{
    const std::optional<QUrl> url = linkTo(link, u"auth");
    if (!url)
        return std::nullopt;
    const std::vector<QueryItem> items = queryItems(*url);
    const QueryItem *state = firstItem(items, u"state");
    if (!state)
        return std::nullopt;
    // A bare "state" gives nothing, while "state=" gives an empty string.
    return state->value;
}

std::optional<QString> parseConnectLink(const QString &link)
{
    const std::optional<QUrl> url = linkTo(link, u"connect");
    if (!url)
        return std::nullopt;
    const std::vector<QueryItem> items = queryItems(*url);
    const QueryItem *server = firstItem(items, u"server");
    if (!server || !server->value)
        return std::nullopt;
    try {
        // A user part ("user:pass@") is refused, as a port in the link's own
        // authority is: the sign-in screen would show the password, and the
        // app never sends one.
        const QUrl address = APIClient::normalizeServer(*server->value);
        if (!address.userInfo().isEmpty() || address.authority(QUrl::FullyEncoded).contains(u'@'))
            return std::nullopt;
    } catch (const APIError &) {
        return std::nullopt;
    }
    // The percent-decoded text is returned, not the normalized address, so it has to be normalized
    // again before use.
    return *server->value;
}

} // namespace BrowserSignIn
