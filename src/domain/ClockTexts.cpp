#include "domain/ClockTexts.h"

#include <QDateTime>
#include <QLocale>

namespace {

bool isFieldLetter(QChar c)
{
    return QStringView(u"hHmsztaApP").contains(c);
}

// The locale's short time format with its minute, second and zone fields
// (and the separator before each) taken out: "h:mm AP" becomes "h AP",
// "HH:mm" becomes "HH". Qt has no hour-only skeleton; this keeps the
// locale's 12- or 24-hour choice, its padding and its day-period marker.
QString hourFormat(const QString &timeFormat)
{
    struct Token {
        QString text;
        bool field;
    };
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < timeFormat.size();) {
        const QChar c = timeFormat[i];
        qsizetype j = i + 1;
        if (c == u'\'') {
            while (j < timeFormat.size()) {
                if (timeFormat[j] == u'\'' && !(j + 1 < timeFormat.size() && timeFormat[j + 1] == u'\''))
                    break;
                j += timeFormat[j] == u'\'' ? 2 : 1;
            }
            j = std::min(j + 1, timeFormat.size());
            tokens.push_back({timeFormat.mid(i, j - i), false});
        } else if (isFieldLetter(c)) {
            if ((c == u'a' || c == u'A') && j < timeFormat.size() && (timeFormat[j] == u'p' || timeFormat[j] == u'P'))
                ++j;
            else
                while (j < timeFormat.size() && timeFormat[j] == c)
                    ++j;
            tokens.push_back({timeFormat.mid(i, j - i), true});
        } else {
            while (j < timeFormat.size() && timeFormat[j] != u'\'' && !isFieldLetter(timeFormat[j]))
                ++j;
            tokens.push_back({timeFormat.mid(i, j - i), false});
        }
        i = j;
    }

    const auto dropped = [](const Token &t) { return t.field && QStringView(u"mszt").contains(t.text.front()); };
    std::vector<Token> kept;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!dropped(tokens[i])) {
            kept.push_back(tokens[i]);
            continue;
        }
        // Take the separator that joined this field to the one before it, or,
        // when it comes first, the one that joins it to the next.
        if (!kept.empty() && !kept.back().field)
            kept.pop_back();
        else if (kept.empty() && i + 1 < tokens.size() && !tokens[i + 1].field)
            ++i;
    }
    QString format;
    for (const Token &t : kept)
        format += t.text;
    return format.trimmed();
}

} // namespace

QString clockTime(qint64 instant, const QTimeZone &zone)
{
    // No formatter cache: Qt's formatting is cheap, and the current locale is
    // read on every call.
    const QTime time = QDateTime::fromSecsSinceEpoch(instant, zone).time();
    return QLocale().toString(time, QLocale::ShortFormat);
}

QString hourLabel(int hour)
{
    const QLocale locale;
    const int h = ((hour % 24) + 24) % 24;
    return locale.toString(QTime(h, 0), hourFormat(locale.timeFormat(QLocale::ShortFormat)));
}
