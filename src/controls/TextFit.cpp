#include "controls/TextFit.h"

#include "domain/ShownText.h"
#include "domain/Unicode.h"

#include <vector>

namespace textFit {

namespace {

bool dangling(QChar c)
{
    static const QString separators = QStringLiteral("\u00B7,;:\u2013\u2014-/|");
    return c.isSpace() || separators.contains(c);
}

// The text before `end` without the spaces and separators it ends in.
QString headBefore(const QString &text, qsizetype end)
{
    while (end > 0 && dangling(text.at(end - 1)))
        --end;
    return text.left(end);
}

} // namespace

bool isCut(const QString &text, qreal width, const Measure &measure)
{
    return shownText::isBounded(text) || measure(text) > width;
}

QString elided(const QString &whole, qreal width, const Measure &measure)
{
    // No line shows more than this head: measuring all of a long text
    // would cost what laying it out does.
    const QString text = shownText::bounded(whole);
    if (measure(text) <= width)
        return text;
    const QString dots(ellipsis);
    const auto fits = [&](const QString &head) { return measure(head + dots) <= width; };

    // The longest head of whole graphemes that fits with its "…".
    const std::vector<qsizetype> bounds = unicode::graphemeBoundaries(text);
    QString byCharacter;
    {
        size_t low = 0; // bounds[low] fits (the empty head always "fits" here)
        size_t high = bounds.size() - 1; // the whole text does not
        while (high - low > 1) {
            const size_t mid = (low + high) / 2;
            if (fits(headBefore(text, bounds[mid])))
                low = mid;
            else
                high = mid;
        }
        byCharacter = headBefore(text, bounds[low]);
    }
    if (byCharacter.isEmpty())
        return dots;

    // Back to the end of the last whole word inside it, when that keeps
    // enough of the room.
    const qsizetype limit = byCharacter.size();
    const bool wordEndsHere = limit < text.size() && dangling(text.at(limit));
    if (!wordEndsHere) {
        qsizetype space = limit;
        while (space > 0 && !text.at(space - 1).isSpace())
            --space;
        const QString byWord = headBefore(text, space);
        if (!byWord.isEmpty() && measure(byWord + dots) >= width / 2)
            return byWord + dots;
    }
    return byCharacter + dots;
}

} // namespace textFit
