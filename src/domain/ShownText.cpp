#include "domain/ShownText.h"

#include "domain/Unicode.h"

namespace shownText {

QString bounded(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    const QChar ellipsis(0x2026);
    const qsizetype room = length - 1;
    if (room <= 0)
        return QString(ellipsis);
    // The clusters of a little more than the head: one that goes on past
    // the room is left out whole.
    const std::vector<qsizetype> bounds = unicode::graphemeBoundaries(text.left(room + 32));
    qsizetype cut = 0;
    for (const qsizetype at : bounds) {
        if (at > room)
            break;
        cut = at;
    }
    if (cut == 0) {
        // One cluster longer than the room (marks piled on one letter): cut
        // between code points.
        cut = room;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
    }
    return text.left(cut) + ellipsis;
}

} // namespace shownText
