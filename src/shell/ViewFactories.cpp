/*
 * Creates the window's views and ties them to the model and the shared SectionContext. Views pull
 * their day, week or selection from the context when made and again on its signals, and send
 * selections and navigation requests back through it. No parent is passed to the new widgets, so
 * the caller has to place them in a layout or otherwise own them. Several callbacks keep the bare
 * context pointer, so the context must outlive the views that use it.
 */
#include "shell/ViewFactories.h"

#include "calendar/DayListView.h"
#include "calendar/DayTimelineView.h"
#include "calendar/WeekCalendarView.h"
#include "model/AppModel.h"
#include "model/UndoManager.h"
#include "timer/StartAgainList.h"
#include "timer/SyncBadge.h"
#include "timer/TimerDock.h"
#include "timesheet/WeekView.h"

namespace ViewFactories {

namespace {

QWidget *weekView(AppModel *model, UndoManager *undoManager, SectionContext *context)
{
    WeekViewController::Window window;
    // These callbacks look up the context's members when called, so its functions may be assigned
    // after the view is made, but must be set before a screen uses them: calling an empty
    // std::function throws.
    window.focusDay = [context] { return context->shownDay; };
    window.pin = [context](const QString &day) { context->pin(day); };
    window.openDay = [context](const QString &day) { context->openDay(day); };
    window.undoManager = undoManager;
    auto *view = new WeekView(*model, context->weekStartDay, window);
    // The view asks for the focus day through window.focusDay, so it has to be told when that
    // moves. A step from Tuesday to Wednesday leaves the week start as it was, and only
    // focusDayChanged() passes it on.
    QObject::connect(context, &SectionContext::daysChanged, view, [view, context] {
        view->setWeekStart(context->weekStartDay);
        view->focusDayChanged();
    });
    return view;
}

QWidget *dayList(AppModel *model, UndoManager *undoManager, SectionContext *context)
{
    auto *view = new DayListView(*model, undoManager);
    view->setDay(context->shownDay);
    view->setSelection(context->selection);
    QObject::connect(context, &SectionContext::daysChanged, view, [view, context] { view->setDay(context->shownDay); });
    // One selection for the list and the inspector's timeline.
    QObject::connect(view, &DayListView::selectionChanged, context, &SectionContext::setSelection);
    // The comparison ends the round trip: a choice made in this list comes back equal and is left
    // alone, while one made in the timeline differs and is taken over. setSelection() in the
    // context ignores equal values in the same way.
    QObject::connect(context, &SectionContext::selectionChanged, view, [view, context] {
        if (view->selection() != context->selection)
            view->setSelection(context->selection);
    });
    return view;
}

QWidget *weekCalendar(AppModel *model, UndoManager *undoManager, SectionContext *context)
{
    auto *view = new WeekCalendarView(*model, undoManager);
    view->setOpenDay([context](const QString &day) { context->openDay(day); });
    view->setOnStep([context](int n) { context->step(n); });
    view->setOnToday([context] { context->goToToday(); });
    view->setWeekStart(context->weekStartDay);
    // With the view as the receiver, the connection ends when the view is destroyed, so the lambda
    // never runs on a deleted view.
    QObject::connect(
        context, &SectionContext::daysChanged, view, [view, context] { view->setWeekStart(context->weekStartDay); });
    return view;
}

} // namespace

QWidget *section(MainSection section, AppModel *model, UndoManager *undoManager, SectionContext *context)
{
    // There is no default, so a new MainSection value needs its own case here; reaching
    // Q_UNREACHABLE() is undefined behaviour.
    switch (section) {
    case MainSection::Day:
        return dayList(model, undoManager, context);
    case MainSection::Week:
        return weekView(model, undoManager, context);
    case MainSection::Calendar:
        return weekCalendar(model, undoManager, context);
    }
    Q_UNREACHABLE();
    return nullptr;
}

QWidget *timerDock(AppModel *model, UndoManager *undoManager)
{
    // No elapsed-time preview in the window's dock.
    return new TimerDock(model, undoManager);
}

QWidget *startAgainList(AppModel *model)
{
    return new StartAgainList(model, 8, false);
}

QWidget *syncBadge(AppModel *model)
{
    return new SyncBadge(model);
}

DayTimelineView *dayTimeline(AppModel *model, UndoManager *undoManager, SectionContext *context)
{
    auto *view = new DayTimelineView(*model, undoManager, 54);
    // Day and selection are set before the connections, so starting values are not sent back to
    // the context. Later changes of day are not followed here, because
    // TimelineInspector::observe() calls setDay().
    view->setDay(context->shownDay);
    view->setSelection(context->selection);
    QObject::connect(view, &DayTimelineView::selectionChanged, context, [view, context] {
        context->setSelection(view->selection());
    });
    QObject::connect(context, &SectionContext::selectionChanged, view, [view, context] {
        if (view->selection() != context->selection)
            view->setSelection(context->selection);
    });
    return view;
}

} // namespace ViewFactories
