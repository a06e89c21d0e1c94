#include "shell/UpdateFeed.h"

#include "domain/ShownText.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace UpdateFeed {

namespace {

struct Version {
    QList<qulonglong> numbers;
    QStringList preRelease;
};

std::optional<Version> readVersion(QString text)
{
    text = text.trimmed();
    if (text.startsWith(u'v') || text.startsWith(u'V'))
        text.remove(0, 1);
    // Build metadata ("+build.5") does not order versions.
    text = text.section(u'+', 0, 0);
    static const QRegularExpression shape(
        QStringLiteral("^(\\d{1,9}(?:\\.\\d{1,9}){0,3})(?:-([0-9A-Za-z]+(?:\\.[0-9A-Za-z]+)*))?$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    Version v;
    for (const QString &part : match.captured(1).split(u'.'))
        v.numbers.append(part.toULongLong());
    if (match.hasCaptured(2) && !match.captured(2).isEmpty())
        v.preRelease = match.captured(2).split(u'.');
    return v;
}

int comparePreRelease(const QStringList &a, const QStringList &b)
{
    // No pre-release part means the release itself, which comes last.
    if (a.isEmpty() != b.isEmpty())
        return a.isEmpty() ? 1 : -1;
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
        bool aNumber = false;
        bool bNumber = false;
        const qulonglong an = a[i].toULongLong(&aNumber);
        const qulonglong bn = b[i].toULongLong(&bNumber);
        if (aNumber && bNumber) {
            if (an != bn)
                return an < bn ? -1 : 1;
        } else if (aNumber != bNumber) {
            return aNumber ? -1 : 1; // numbers come before names
        } else if (const int c = QString::compare(a[i], b[i]); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

std::optional<int> compareVersions(const QString &a, const QString &b)
{
    const auto va = readVersion(a);
    const auto vb = readVersion(b);
    if (!va || !vb)
        return std::nullopt;
    const qsizetype parts = std::max(va->numbers.size(), vb->numbers.size());
    for (qsizetype i = 0; i < parts; ++i) {
        const qulonglong x = va->numbers.value(i, 0);
        const qulonglong y = vb->numbers.value(i, 0);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return comparePreRelease(va->preRelease, vb->preRelease);
}

std::optional<UpdateRelease> parse(const QByteArray &body, QString *error)
{
    const auto fail = [error](const QString &text) -> std::optional<UpdateRelease> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (body.size() > maxBytes)
        return fail(QStringLiteral("The update feed is too large."));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("The update feed isn't readable."));
    const QJsonObject feed = document.object();
    const QJsonValue version = feed.value(QStringLiteral("version"));
    if (!version.isString() || !readVersion(version.toString()))
        return fail(QStringLiteral("The update feed names no version this app can read."));

    UpdateRelease release;
    release.version = shownVersion(version.toString());
    release.notes = feed.value(QStringLiteral("notes")).toString();
    // Only a secure page is ever opened for the person.
    const QUrl url(feed.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
    if (isOfferedPage(url))
        release.url = url;
    return release;
}

QString shownVersion(const QString &version)
{
    // Build metadata is no part of the version as compared, and may hold
    // anything: lines by the thousand, direction overrides.
    QString shown = version.trimmed().section(u'+', 0, 0);
    // A version the parser took is digits, letters, dots and hyphens; one
    // made otherwise loses whatever is not plain.
    shown.removeIf([](QChar c) {
        return c.category() == QChar::Other_Format || c.category() == QChar::Other_Control || c.isSpace();
    });
    return shownText::bounded(shown, shownVersionLength);
}

bool isOfferedPage(const QUrl &url)
{
    // A user part is refused as connect links refuse it:
    // "https://trusted.example@elsewhere" reads as the one and opens the other.
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty() && url.userInfo().isEmpty()
        && !url.authority(QUrl::FullyEncoded).contains(u'@');
}

bool isAcceptableFeedURL(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return true;
    if (url.scheme() != QStringLiteral("http"))
        return false;
    if (url.host() == QStringLiteral("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

} // namespace UpdateFeed
