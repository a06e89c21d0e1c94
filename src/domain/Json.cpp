#include "domain/Json.h"

#include "domain/Unicode.h"

#include <QJsonParseError>

#include <cmath>

QString snakeCase(QStringView name)
{
    QString out;
    out.reserve(name.size() + 4);
    for (const QChar c : name) {
        if (c.isUpper()) {
            out.append(u'_');
            out.append(c.toLower());
        } else {
            out.append(c);
        }
    }
    return out;
}

QString camelCase(QStringView key)
{
    QString out;
    out.reserve(key.size());
    bool raise = false;
    for (const QChar c : key) {
        if (c == u'_') {
            raise = true;
            continue;
        }
        out.append(raise ? c.toUpper() : c);
        raise = false;
    }
    return out;
}

bool textEquals(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // Only texts that differ in code units can still be canonically equal.
    return unicode::composed(a) == unicode::composed(b);
}

size_t textHash(const QString &text, size_t seed)
{
    return qHash(unicode::composed(text), seed);
}

DecodeError::DecodeError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

namespace json {

QString Path::text() const
{
    QString out = parent ? parent->text() : QString();
    if (name) {
        if (!out.isEmpty())
            out.append(u'.');
        out.append(QLatin1String(name));
    } else if (parent) {
        out.append(u'[' + QString::number(index) + u']');
    }
    return out;
}

void fail(const Path &path, const char *what)
{
    const QString text = path.text();
    const QString where = text.isEmpty() ? QStringLiteral("The document") : QStringLiteral("Field \"%1\"").arg(text);
    throw DecodeError(where + u' ' + QLatin1String(what) + u'.');
}

std::optional<qint64> exactInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Qt keeps integers that fit in 64 bits exactly; anything else arrives as
    // a double, which must then be whole and inside the 64-bit range.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a == b)
        return a;
    const double d = value.toDouble();
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return qint64(d);
    return std::nullopt;
}

} // namespace json

namespace {

// Qt's reader decodes each text as UTF-8 that may open with a byte order
// mark, and drops a U+FEFF that begins a text: a description pasted with one
// would lose it on every read. Spelled as an escape it is kept. In JSON a raw
// mark can stand only inside a text, or before the document, where Qt skips
// it.
QByteArray withTextMarksEscaped(const QByteArray &bytes)
{
    static const QByteArray mark = QByteArrayLiteral("\xEF\xBB\xBF");
    const qsizetype from = bytes.startsWith(mark) ? mark.size() : 0;
    qsizetype at = bytes.indexOf(mark, from);
    if (at < 0)
        return bytes;
    QByteArray escaped = bytes.first(from);
    qsizetype copied = from;
    for (; at >= 0; at = bytes.indexOf(mark, at + mark.size())) {
        // After an odd run of backslashes the mark is what the last one
        // escapes, an escape JSON does not have: the document stays as
        // broken as it came, where "\\ufeff" would read as a backslash and text.
        qsizetype slashes = 0;
        while (at - slashes > from && bytes.at(at - slashes - 1) == '\\')
            ++slashes;
        if (slashes % 2)
            continue;
        escaped += QByteArrayView(bytes).sliced(copied, at - copied);
        escaped += QByteArrayLiteral("\\ufeff");
        copied = at + mark.size();
    }
    escaped += QByteArrayView(bytes).sliced(copied);
    return escaped;
}

QJsonDocument parseJson(const QByteArray &bytes)
{
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(withTextMarksEscaped(bytes), &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(QStringLiteral("The document is not valid JSON (%1).").arg(error.errorString()));
    return document;
}

} // namespace

QJsonObject parseJsonObject(const QByteArray &bytes)
{
    const QJsonDocument document = parseJson(bytes);
    if (!document.isObject())
        throw DecodeError(QStringLiteral("The document is not a JSON object."));
    return document.object();
}

QJsonArray parseJsonArray(const QByteArray &bytes)
{
    const QJsonDocument document = parseJson(bytes);
    if (!document.isArray())
        throw DecodeError(QStringLiteral("The document is not a JSON array."));
    return document.array();
}
