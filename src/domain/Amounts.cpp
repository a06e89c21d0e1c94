#include "domain/Amounts.h"

#include "domain/Saturating.h"
#include "domain/Unicode.h"

#include <QHash>
#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

// The en_US symbols of the common currencies; any other shows its code.
QString currencySymbol(const QString &code)
{
    static const QHash<QString, QString> symbols {
        {"USD", "$"},
        {"EUR", "\u20ac"},
        {"GBP", "\u00a3"},
        {"JPY", "\u00a5"},
        {"CNY", "CN\u00a5"},
        {"INR", "\u20b9"},
        {"KRW", "\u20a9"},
        {"ILS", "\u20aa"},
        {"VND", "\u20ab"},
        {"PHP", "\u20b1"},
        {"CAD", "CA$"},
        {"AUD", "A$"},
        {"NZD", "NZ$"},
        {"HKD", "HK$"},
        {"MXN", "MX$"},
        {"BRL", "R$"},
        {"TWD", "NT$"},
    };
    const QString upper = code.toUpper();
    return symbols.value(upper, upper);
}

} // namespace

Amounts Amounts::totals(const std::vector<TimeEntry> &entries, qint64 now, bool roundDown)
{
    QMap<QString, qint64> sums;
    for (const TimeEntry &e : entries) {
        qint64 product = 0;
        if (e.billable && e.rateCents) {
            const qint64 end = e.endAt.value_or(now);
            const qint64 seconds = elapsedSeconds(e.startAt, end);
            product = saturatingMul(seconds, *e.rateCents);
            if (roundDown)
                product = product / 3600 * 3600;
        }
        sums[e.currency] = saturatingAdd(sums.value(e.currency), product);
    }
    Amounts result;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        const qint64 cents = saturatingAdd(it.value(), 1800) / 3600;
        if (cents != 0)
            result.cents.insert(it.key(), cents);
    }
    return result;
}

Amounts Amounts::adding(const Amounts &other) const
{
    Amounts result = *this;
    for (auto it = other.cents.cbegin(); it != other.cents.cend(); ++it) {
        const qint64 total = saturatingAdd(result.cents.value(it.key()), it.value());
        if (total == 0)
            result.cents.remove(it.key());
        else
            result.cents.insert(it.key(), total);
    }
    return result;
}

QString Amounts::formatted(const QString &currency, bool wholeUnits) const
{
    if (cents.isEmpty())
        return formatMoney(0, currency, wholeUnits);
    QStringList others;
    for (auto it = cents.cbegin(); it != cents.cend(); ++it) {
        if (it.key() != currency)
            others << it.key();
    }
    std::sort(others.begin(), others.end(), unicode::less);
    QStringList texts;
    if (cents.contains(currency))
        texts << formatMoney(cents.value(currency), currency, wholeUnits);
    for (const QString &code : others)
        texts << formatMoney(cents.value(code), code, wholeUnits);
    return texts.join(QStringLiteral(" + "));
}

QString formatMoney(qint64 cents, const QString &currency, bool wholeUnits)
{
    static const QLocale enUS(QLocale::English, QLocale::UnitedStates);
    // Whole units round half a unit up (toward +∞ for positive amounts,
    // truncating toward zero after adding 50, as the totals do).
    const qint64 value = wholeUnits ? saturatingAdd(cents, 50) / 100 : cents;
    const bool negative = value < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);

    QString number = wholeUnits ? enUS.toString(magnitude) : enUS.toString(magnitude / 100);
    if (!wholeUnits)
        number += u'.' + QString::number(magnitude % 100).rightJustified(2, u'0');

    QString symbol = currency.isEmpty() ? QString() : currencySymbol(currency);
    // A symbol that ends in a letter (CHF, SEK) is kept apart from the digits
    // by a no-break space, as en_US currency texts do.
    if (!symbol.isEmpty() && symbol.back().isLetter())
        symbol += QChar(0x00a0);
    return (negative ? QStringLiteral("-") : QString()) + symbol + number;
}
