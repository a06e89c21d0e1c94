#pragma once

// A shortcut as this desktop writes it in a text ("Ctrl+Z"), for the texts
// that name one.

#include <QKeyCombination>
#include <QKeySequence>
#include <QString>

inline QString shortcutText(QKeyCombination keys)
{
    return QKeySequence(keys).toString(QKeySequence::NativeText);
}
