#include "domain/Unicode.h"

#include <unicode/ubrk.h>

#include <algorithm>
#include <limits>
#include <memory>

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

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator *iterator) const { ubrk_close(iterator); }
};

// ICU's character break iterator, one per thread: opening one costs far more
// than pointing it at a new text, and quick entry asks for short texts often.
// Null when ICU cannot make one.
UBreakIterator *characterBreaks()
{
    static thread_local std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UBreakIterator, BreakIteratorCloser> made(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    return iterator.get();
}

// Every code point its own cluster: surrogate pairs stay whole. Only for
// texts ICU cannot take.
void codePointBoundaries(const QString &text, std::vector<qsizetype> &boundaries)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        boundaries.push_back(i + 1);
    }
}

} // namespace

std::vector<qsizetype> graphemeBoundaries(const QString &text)
{
    std::vector<qsizetype> boundaries;
    boundaries.reserve(size_t(text.size()) + 1);
    boundaries.push_back(0);
    if (text.isEmpty())
        return boundaries;

    // ASCII joins nothing but CR LF, and most lines are ASCII.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i - 1] != u'\r' || text[i] != u'\n')
                boundaries.push_back(i);
        }
        boundaries.push_back(text.size());
        return boundaries;
    }

    // Qt's own boundary finder splits emoji, flags and combining sequences
    // into single code units once a line also holds Devanagari or Thai; ICU
    // follows Unicode's rules for every script.
    UBreakIterator *breaks = text.size() <= std::numeric_limits<int32_t>::max() ? characterBreaks() : nullptr;
    UErrorCode status = U_ZERO_ERROR;
    if (breaks)
        ubrk_setText(breaks, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (!breaks || U_FAILURE(status)) {
        codePointBoundaries(text, boundaries);
        return boundaries;
    }
    for (int32_t at = ubrk_following(breaks, 0); at != UBRK_DONE; at = ubrk_next(breaks))
        boundaries.push_back(at);
    if (boundaries.back() != text.size()) // never expected; keeps the end reachable
        boundaries.push_back(text.size());
    return boundaries;
}

} // namespace unicode
