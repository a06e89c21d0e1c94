#pragma once

// Text comparison without a locale, and positions as a person sees them.
//
// Plain order compares Unicode code points of the canonically composed texts,
// so "é" typed as e + combining accent sorts and matches like the composed "é".
// Folding ignores case and diacritics the same way on every machine.

#include <QString>

#include <vector>

namespace unicode {

// <0, 0 or >0 by code points of the composed (NFC) texts.
int compare(const QString &a, const QString &b);
// The same for texts already composed (keys made once, compared often).
int compareComposed(QStringView a, QStringView b);
// The text in composed form; a copy of the text itself when it surely is.
QString composed(const QString &text);
inline bool less(const QString &a, const QString &b)
{
    return compare(a, b) < 0;
}

// Case-folded and composed: equal keys mean equal ignoring case.
QString caseFolded(const QString &text);
bool equalsIgnoringCase(const QString &a, const QString &b);

// Case-folded, diacritics (nonspacing marks) removed, composed: "Élan" and
// "elan" give the same key. Compare keys with compare().
QString folded(const QString &text);

// Offsets in code units where each grapheme cluster begins, followed by the
// text's length: "" gives {0}, "e\u0301x" gives {0, 2, 3}.
std::vector<qsizetype> graphemeBoundaries(const QString &text);

} // namespace unicode
