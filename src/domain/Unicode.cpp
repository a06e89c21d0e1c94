#include "domain/Unicode.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace unicode {

namespace {

// UTF-16 order differs from code point order only where a surrogate meets a
// unit at or above U+E000; shifting both ranges restores code point order.
inline char16_t codePointOrderKey(char16_t unit)
{
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

} // namespace

int compareComposed(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return codePointOrderKey(x) < codePointOrderKey(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

QString composed(const QString &text)
{
    // Below U+0300 nothing decomposes differently or combines: such a text is
    // already in composed form, and most names are.
    for (const QChar c : text) {
        if (c.unicode() >= 0x300)
            return text.normalized(QString::NormalizationForm_C);
    }
    return text;
}

int compare(const QString &a, const QString &b)
{
    return compareComposed(composed(a), composed(b));
}

QString caseFolded(const QString &text)
{
    // Folding can decompose (ǰ), so compose after it.
    return composed(composed(text).toCaseFolded());
}

bool equalsIgnoringCase(const QString &a, const QString &b)
{
    return caseFolded(a) == caseFolded(b);
}

QString folded(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed[i];
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed[i + 1].isLowSurrogate()) {
            const char32_t point = QChar::surrogateToUcs4(c, decomposed[i + 1]);
            if (QChar::category(point) != QChar::Mark_NonSpacing)
                stripped.append(c).append(decomposed[i + 1]);
            ++i;
            continue;
        }
        if (c.category() != QChar::Mark_NonSpacing)
            stripped.append(c);
    }
    return composed(stripped.toCaseFolded());
}

std::vector<qsizetype> graphemeBoundaries(const QString &text)
{
    std::vector<qsizetype> boundaries;
    boundaries.reserve(size_t(text.size()) + 1);
    boundaries.push_back(0);
    if (text.isEmpty())
        return boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        boundaries.push_back(at);
    if (boundaries.back() != text.size()) // never expected; keeps the end reachable
        boundaries.push_back(text.size());
    return boundaries;
}

} // namespace unicode
