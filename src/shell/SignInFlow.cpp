/*
 * Holds the state behind the sign-in screen: start() makes it busy and returns the trimmed
 * address, and finish() makes it idle again. Each successful start() needs its finish(), since a
 * busy flow refuses both another start and a linked address.
 */
#include "shell/SignInFlow.h"

namespace {

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

} // namespace

QString SignInFlow::trimmed(const QString &address)
{
    qsizetype first = 0;
    qsizetype last = address.size();
    // In a text of spaces only, `first` runs up to `last`, the second loop does not begin and the
    // result is empty.
    while (first < last && isHorizontalSpace(address[first]))
        ++first;
    while (last > first && isHorizontalSpace(address[last - 1]))
        --last;
    return address.mid(first, last - first);
}

std::optional<QString> SignInFlow::start()
{
    if (!canStart())
        return std::nullopt;
    busy = true;
    error.reset();
    return trimmed(server);
}

void SignInFlow::finish(Outcome outcome, const QString &errorText)
{
    // start() has already cleared the previous error, so a success or a cancellation leaves none.
    if (outcome == Outcome::Failed)
        error = errorText;
    busy = false;
}

bool SignInFlow::takeLinkedAddress(const QString &address)
{
    if (busy)
        return false;
    server = address;
    return true;
}

QString SignInFlow::subtitle(bool sessionEnded)
{
    return sessionEnded ? QStringLiteral("Your session ended. Sign in again to keep syncing.")
                        : QStringLiteral("Sign in to your Kestrelmoor server.");
}

QString SignInFlow::buttonText() const
{
    return busy ? QStringLiteral("Waiting for the browser\u2026") : QStringLiteral("Sign In with Your Browser");
}
