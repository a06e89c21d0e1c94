#pragma once

// Where the signed-in window gets each of its pieces: one small function per
// view, which also wires the view to what the window shares with it.

#include "shell/MainSection.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AppModel;
class DayTimelineView;
class QWidget;
class UndoManager;

// What the window shares with the screens it holds: the day or week shown,
// the selected entry, and the moves a screen may ask for.
class SectionContext : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QString shownDay;
    QString weekStartDay;
    std::optional<QString> selection;

    std::function<void(const QString &)> pin;
    std::function<void(const QString &)> openDay;
    std::function<void(int)> step;
    std::function<void()> goToToday;

    void setSelection(const std::optional<QString> &id)
    {
        if (id == selection)
            return;
        selection = id;
        emit selectionChanged();
    }

signals:
    // shownDay or weekStartDay moved.
    void daysChanged();
    void selectionChanged();
};

namespace ViewFactories {

QWidget *section(MainSection section, AppModel *model, UndoManager *undoManager, SectionContext *context);
// The timer dock under the section's screen.
QWidget *timerDock(AppModel *model, UndoManager *undoManager);
// The sidebar's start-again list (8 entries, no shortcuts).
QWidget *startAgainList(AppModel *model);
QWidget *syncBadge(AppModel *model);
// The inspector's day timeline at an hour height of 54; its day, entries
// and title are the inspector's to give.
DayTimelineView *dayTimeline(AppModel *model, UndoManager *undoManager, SectionContext *context);

} // namespace ViewFactories
