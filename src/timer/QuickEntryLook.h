#pragma once

// What the main window's quick-entry line shows around the typed text, as
// one function of the text and the model: the placeholder, a chip for the
// project the "@" token resolves to, one per tag, one for the duration that
// Return will log, and the hint saying whether Return starts or logs.
// Recomputed on every keystroke and on every change of the catalog, the
// pins or the running entry; nothing is cached.

#include <QString>

#include <vector>

class AppModel;

struct QuickEntryChip {
    enum class Kind {
        Project, // in the project's colour (`projectColor`, a hex text)
        Tag, // palette blue
        Duration, // palette amber
    };

    Kind kind = Kind::Project;
    // Stays the same while the chip means the same thing, so a view can keep
    // its widget: "@" for the project, "#" and the typed tag, "log".
    QString key;
    QString text;
    QString projectColor;

    friend bool operator==(const QuickEntryChip &, const QuickEntryChip &) = default;
};

struct QuickEntryLook {
    QString placeholder;
    std::vector<QuickEntryChip> chips;
    // Empty while the line is empty.
    QString hint;

    static QuickEntryLook of(const QString &text, bool running, const AppModel &model);

    // The field's accessible name.
    static QString accessibleName() { return QStringLiteral("Quick entry"); }

    friend bool operator==(const QuickEntryLook &, const QuickEntryLook &) = default;
};
