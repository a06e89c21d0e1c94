#pragma once

// An edit the model will not make, found inside its write transaction (the
// stored copy turned out locked or deleted). The write gate rolls back and
// shows the sentence as it is, not as a failure to save.

#include <QString>

#include <stdexcept>

class EditRefused : public std::runtime_error {
public:
    explicit EditRefused(const QString &sentence)
        : std::runtime_error(sentence.toStdString())
        , m_sentence(sentence)
    {
    }
    const QString &sentence() const { return m_sentence; }

private:
    QString m_sentence;
};

// The longest entry there can be: 31 days, exactly, is still allowed.
inline constexpr qint64 longestEntrySeconds = 2678400;

namespace Refusal {
inline QString endBeforeStart()
{
    return QStringLiteral("The end is before the start.");
}
inline QString tooLong()
{
    return QStringLiteral("Entries can be at most 31 days long.");
}
inline QString locked()
{
    return QStringLiteral("This entry is invoiced or in a locked period.");
}
inline QString allLocked()
{
    return QStringLiteral("These entries are invoiced or in a locked period.");
}
inline QString lockedMove()
{
    return QStringLiteral("This entry is invoiced or in a locked period, so it can't be moved.");
}
inline QString runningMove()
{
    return QStringLiteral("The timer is running. Stop it to move the entry to another day.");
}
inline QString deleted()
{
    return QStringLiteral("That entry was deleted, so there's nothing to change.");
}
} // namespace Refusal
