#include "domain/Amounts.h"

#include "domain/Saturating.h"
#include "domain/Unicode.h"

#include <QHash>
#include <QVarLengthArray>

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
    // Codes come in capitals: no upper-case copy of each, every second.
    const auto found = symbols.constFind(code);
    if (found != symbols.cend())
        return *found;
    const QString upper = code.toUpper();
    return symbols.value(upper, upper);
}

// "1,234,567": digits in groups of three, as en_US writes them. Made by
// hand: the running figures' money is formatted several times a second,
// and a locale's number formatting costs many times more.
QString groupedDigits(quint64 value)
{
    char buffer[32];
    int at = sizeof buffer;
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0)
            buffer[--at] = ',';
        buffer[--at] = char('0' + value % 10);
        value /= 10;
        ++digits;
    } while (value != 0);
    return QString::fromLatin1(buffer + at, qsizetype(sizeof buffer) - at);
}

} // namespace

Amounts Amounts::totals(const std::vector<TimeEntry> &entries, qint64 now, bool roundDown)
{
    // Asked every second while a timer runs, by several views: the sums
    // are kept in a short list (an account has a currency or two), not in
    // a map made and freed on each call. An entry worth nothing adds
    // nothing, and a sum of nothing is not kept.
    struct Sum {
        const QString *currency;
        qint64 value;
    };
    QVarLengthArray<Sum, 4> sums;
    for (const TimeEntry &e : entries) {
        if (!e.billable || !e.rateCents)
            continue;
        const qint64 end = e.endAt.value_or(now);
        const qint64 seconds = elapsedSeconds(e.startAt, end);
        qint64 product = saturatingMul(seconds, *e.rateCents);
        if (roundDown)
            product = product / 3600 * 3600;
        auto found
            = std::find_if(sums.begin(), sums.end(), [&e](const Sum &sum) { return *sum.currency == e.currency; });
        if (found == sums.end())
            sums.append({&e.currency, product});
        else
            found->value = saturatingAdd(found->value, product);
    }
    Amounts result;
    for (const Sum &sum : sums) {
        const qint64 cents = saturatingAdd(sum.value, 1800) / 3600;
        if (cents != 0)
            result.cents.insert(*sum.currency, cents);
    }
    return result;
}

Amounts Amounts::adding(const Amounts &other) const
{
    // Most sums add nothing, or add to nothing: the map is shared, not copied.
    const auto hasZero = [](const QMap<QString, qint64> &map) {
        return std::any_of(map.cbegin(), map.cend(), [](qint64 value) { return value == 0; });
    };
    if (other.cents.isEmpty())
        return *this;
    if (cents.isEmpty() && !hasZero(other.cents))
        return other;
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
    // The usual case, asked every second: one currency, no list to sort.
    if (cents.size() == 1)
        return formatMoney(cents.cbegin().value(), cents.cbegin().key(), wholeUnits);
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
    // Whole units round half a unit up (toward +∞ for positive amounts,
    // truncating toward zero after adding 50, as the totals do).
    const qint64 value = wholeUnits ? saturatingAdd(cents, 50) / 100 : cents;
    const bool negative = value < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);

    QString number = groupedDigits(wholeUnits ? magnitude : magnitude / 100);
    if (!wholeUnits) {
        number += u'.';
        number += QLatin1Char(char('0' + magnitude % 100 / 10));
        number += QLatin1Char(char('0' + magnitude % 10));
    }

    QString symbol = currency.isEmpty() ? QString() : currencySymbol(currency);
    // A symbol that ends in a letter (CHF, SEK) is kept apart from the digits
    // by a no-break space, as en_US currency texts do.
    if (!symbol.isEmpty() && symbol.back().isLetter())
        symbol += QChar(0x00a0);
    return (negative ? QStringLiteral("-") : QString()) + symbol + number;
}
