#pragma once

// Names for large made-up catalogs: one to three syllables, some accented,
// so that normal forms and folding have work to do.

#include <QRandomGenerator>
#include <QString>

#include <iterator>

namespace bench {

inline QString word(QRandomGenerator &random)
{
    static const char *const syllables[] = {"ka", "re", "mo", "lin", "web", "sto", "ar", "vel", "de", "sign", "pro",
        "ject", "ops", "tu", "na", "cé", "ré", "ün", "ba", "zo"};
    QString text;
    const int count = 1 + int(random.bounded(3));
    for (int i = 0; i < count; ++i)
        text += QString::fromUtf8(syllables[random.bounded(int(std::size(syllables)))]);
    text[0] = text[0].toUpper();
    return text;
}

} // namespace bench
