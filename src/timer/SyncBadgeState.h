#pragma once

// The sync badge's rule table: its colour and one-line text from the
// session, the sync status, the live stream and the counts of waiting and
// refused changes; and its tooltip. The first rule that applies wins.

#include "model/ModelTypes.h"

#include <QString>
#include <QTimeZone>

class AppModel;

struct SyncBadgeState {
    enum class Tone { Red, Teal, Orange, Separator };

    // What the rules read.
    struct Inputs {
        bool sessionEnded = false;
        SyncStatus status;
        bool liveConnected = false;
        qsizetype pending = 0;
        qsizetype refused = 0;
        // The organization's name, or the application's without a membership.
        QString name;
    };

    Tone tone = Tone::Separator;
    QString text;
    // Syncing: a spinner takes the dot's place.
    bool spinner = false;

    static SyncBadgeState of(const Inputs &inputs);
    static Inputs inputsOf(const AppModel &model);
    static SyncBadgeState of(const AppModel &model) { return of(inputsOf(model)); }

    QString accessibleName() const { return QStringLiteral("Sync: ") + text; }

    // Plain text (a status message is the server's or the network's words):
    // a view escapes it before using it as a tooltip.
    static QString tooltip(const SyncStatus &status, const QTimeZone &zone);
    // In the computer's time zone, as the rest of the desktop shows times of day.
    static QString tooltip(const AppModel &model);

    friend bool operator==(const SyncBadgeState &, const SyncBadgeState &) = default;
};

// A time of day with seconds in the current locale ("9:05:30 AM", "09:05:30").
QString timeWithSeconds(const QDateTime &at, const QTimeZone &zone);
