/*
 * Boils the model's sync facts down to one tone, one text and a spinner flag. inputsOf() collects
 * the facts and of() picks the first case that applies, so the order of its checks is the order of
 * importance. The tooltip is worked out separately from the sync status alone, so it does not
 * depend on which case the badge shows.
 */
#include "timer/SyncBadgeState.h"

#include "model/AppModel.h"

#include <QLocale>

namespace {

QString waiting(qsizetype pending)
{
    // Nothing waiting adds no text at all; 3 gives " · 3 waiting". Callers can append the result
    // without checking.
    if (pending <= 0)
        return QString();
    return QStringLiteral(" \u00B7 ") + QString::number(pending) + QStringLiteral(" waiting");
}

} // namespace

SyncBadgeState SyncBadgeState::of(const Inputs &in)
{
    using Kind = SyncStatus::Kind;
    // Comes before the status, so an ended session hides even a sync still reported as running.
    if (in.sessionEnded)
        return {Tone::Red, QStringLiteral("Signed out \u2014 sign in again"), false};
    switch (in.status.kind) {
    case Kind::Syncing:
        return {Tone::Teal, QStringLiteral("Syncing\u2026"), true};
    case Kind::Offline:
        return {Tone::Orange, QStringLiteral("Offline") + waiting(in.pending), false};
    case Kind::Failed:
        return {Tone::Red, QStringLiteral("Sync failed") + waiting(in.pending), false};
    case Kind::Idle:
        return {Tone::Separator, in.name + waiting(in.pending), false};
    // Only a finished sync goes on to the checks below; the other kinds have returned.
    case Kind::Synced:
        break;
    }
    // Outranks refused changes: with 2 refused and no live connection the badge says it is
    // reconnecting.
    if (!in.liveConnected)
        return {Tone::Orange, in.name + QStringLiteral(" \u00B7 reconnecting") + waiting(in.pending), false};
    // The waiting count is left out here: 2 refused and 3 waiting show just "2 refused" after the
    // name.
    if (in.refused > 0)
        return {Tone::Orange,
            in.name + QStringLiteral(" \u00B7 ") + QString::number(in.refused) + QStringLiteral(" refused"), false};
    return {Tone::Teal, in.name + QStringLiteral(" \u00B7 synced") + waiting(in.pending), false};
}

SyncBadgeState::Inputs SyncBadgeState::inputsOf(const AppModel &model)
{
    Inputs in;
    in.sessionEnded = model.sessionEnded();
    in.status = model.syncStatus();
    in.liveConnected = model.liveConnected();
    in.pending = model.pendingIds().size();
    in.refused = model.refused().size();
    // This name stands until a membership is found; missing credentials or a missing membership
    // leave it in place.
    in.name = QStringLiteral("Kestrelmoor");
    if (model.credentials()) {
        if (const std::optional<Membership> membership = model.credentials()->membership())
            in.name = membership->orgName;
    }
    return in;
}

QString SyncBadgeState::tooltip(const SyncStatus &status, const QTimeZone &zone)
{
    switch (status.kind) {
    case SyncStatus::Kind::Synced:
        // The time is read only for a finished sync; offline and failed statuses carry their own
        // words instead.
        return QStringLiteral("Last synced ") + timeWithSeconds(status.at, zone);
    case SyncStatus::Kind::Offline:
    case SyncStatus::Kind::Failed:
        return status.text;
    case SyncStatus::Kind::Idle:
    case SyncStatus::Kind::Syncing:
        break;
    }
    return QString();
}

QString SyncBadgeState::tooltip(const AppModel &model)
{
    // Uses the computer's time zone, not one from the model.
    return tooltip(model.syncStatus(), QTimeZone::systemTimeZone());
}

QString timeWithSeconds(const QDateTime &at, const QTimeZone &zone)
{
    const QLocale locale;
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Qt has no medium time style: the short one with the seconds added
    // after the minutes keeps the locale's order, separators and AM/PM.
    if (!format.contains(u's')) {
        // The last m ends the minutes field, so the seconds land after it: "h:mm AP" becomes
        // "h:mm:ss AP". A format without minutes stays as it is.
        const qsizetype minutes = format.lastIndexOf(u'm');
        if (minutes >= 0)
            format.insert(minutes + 1, QStringLiteral(":ss"));
    }
    return locale.toString(at.toTimeZone(zone), format);
}
