#pragma once

// The rules of the elapsed-time field that need no window: what its caption
// says, and how its well is drawn. The field (ElapsedField.h) feeds them its
// state and the model's.

#include "domain/Durations.h"
#include "domain/QuickEntry.h"
#include "domain/TimeEntry.h"

#include <QString>
#include <QTimeZone>

#include <functional>
#include <optional>
#include <vector>

// The one-line caption under the figure.
struct ElapsedCaption {
    // Palette roles: red, textSecondary, textTertiary, orange.
    enum class Tone { error, secondary, tertiary, warning };
    struct Run {
        QString text;
        Tone tone = Tone::tertiary;
        friend bool operator==(const Run &, const Run &) = default;
    };

    // The host's resting caption is shown instead of runs.
    bool idle = false;
    // Drawn one after the other in one line; none and not idle: no caption.
    std::vector<Run> runs;

    QString text() const;
    friend bool operator==(const ElapsedCaption &, const ElapsedCaption &) = default;
};

struct ElapsedCaptionInput {
    bool running = false;
    bool editing = false; // the running timer's editor is open
    // Running: the editor's text while it is open, else ""; idle: the draft's elapsed text.
    QString typed;
    // Running: the editor's refusal; idle: the model's draftElapsedError.
    std::optional<QString> error;
};

// In this order: an error (idle: only while something is typed) in red; the
// outcome of the typed text; the host's resting caption when the editor is
// closed; "Type how long it has run · Esc cancels" in the open, empty editor.
// `check` judges the typed text (AppModel::checkElapsed against the running
// entry) and is asked only when the outcome is shown; new start times read
// in `zone`; `overlapText` is AppModel::overlapSuffix.
ElapsedCaption elapsedCaption(const ElapsedCaptionInput &input,
    const std::function<ElapsedCheck(const QString &)> &check, const QTimeZone &zone,
    const std::function<QString(const std::vector<TimeEntry> &)> &overlapText);

// How the rounded well behind the figure is drawn.
struct ElapsedWell {
    enum class Edge { none, hairline, focus }; // none, wash7, blue at 60 %
    bool filled = false; // wash3
    Edge edge = Edge::none;
    qreal edgeWidth = 0.5; // 1 while focused
    bool hoverable = false; // wash4 under the pointer

    friend bool operator==(const ElapsedWell &, const ElapsedWell &) = default;
};

// Active: the running timer's editor is open, or, with no timer, the field
// is focused or the draft holds a time. A preview typed elsewhere shows the
// focus edge on the open editor.
ElapsedWell elapsedWell(bool running, bool editing, bool focused, bool draftHasTime, bool hasPreview);

// The running figure: H:MM:SS from the start to the end (or to `now` while
// it runs), 0:00:00 below one second.
QString elapsedText(const TimeEntry &entry, qint64 now);
