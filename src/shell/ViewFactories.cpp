#include "shell/ViewFactories.h"

#include "calendar/DayListView.h"
#include "calendar/DayTimelineView.h"
#include "calendar/WeekCalendarView.h"
#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/QuickEntryInput.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "model/UndoManager.h"
#include "timer/DraftCommit.h"
#include "timesheet/WeekView.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <QCoroTask>

namespace {

// A view still to come: its name, so the window's layout can be judged.
QWidget *placeholder(const QString &name, QWidget *parent = nullptr)
{
    auto *label = new PlainLabel(name, parent);
    label->setObjectName(QStringLiteral("placeholder"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(uiFont(13));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colorOf(palette::textTertiary));
    label->setPalette(pal);
    return label;
}

QCoro::Task<void> submit(QPointer<QLineEdit> field, QPointer<AppModel> model, QString text)
{
    if (!model)
        co_return;
    const DraftCommit::Outcome outcome = co_await DraftCommit::of(model)->submitLine(text);
    if (field && outcome == DraftCommit::Outcome::Emptied && field->text() == text)
        field->clear();
}

} // namespace

namespace ViewFactories {

namespace {

QWidget *weekView(AppModel *model, UndoManager *undoManager, SectionContext *context)
{
    WeekViewController::Window window;
    window.focusDay = [context] { return context->shownDay; };
    window.pin = [context](const QString &day) { context->pin(day); };
    window.openDay = [context](const QString &day) { context->openDay(day); };
    window.undoManager = undoManager;
    auto *view = new WeekView(*model, context->weekStartDay, window);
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
    QObject::connect(
        context, &SectionContext::daysChanged, view, [view, context] { view->setWeekStart(context->weekStartDay); });
    return view;
}

} // namespace

QWidget *section(MainSection section, AppModel *model, UndoManager *undoManager, SectionContext *context)
{
    switch (section) {
    case MainSection::Day:
        return dayList(model, undoManager, context);
    case MainSection::Week:
        return weekView(model, undoManager, context);
    case MainSection::Calendar:
        return weekCalendar(model, undoManager, context);
    }
    return placeholder(QString());
}

QWidget *timerDock(AppModel *model, UndoManager *)
{
    // Until the dock lands: the quick-entry line alone, committing through
    // the same guard as every other start.
    auto *field = new QuickEntryInput(model);
    field->setObjectName(QStringLiteral("quickEntry"));
    field->setPlaceholderText(QStringLiteral("What are you working on?"));
    field->setFont(uiFont(14));
    field->setMinimumHeight(40);
    field->setTextMargins(12, 0, 12, 0);
    field->setMaximumWidth(720);
    // The line is the draft's description, as in the dock.
    QObject::connect(field, &QLineEdit::textEdited, model, [model](const QString &text) {
        EntryDraft draft = model->draft();
        draft.description = text;
        model->setDraft(draft);
    });
    QObject::connect(model, &AppModel::draftChanged, field, [field, model] {
        if (field->text() != model->draft().description)
            field->setText(model->draft().description);
    });
    QObject::connect(field, &QuickEntryInput::submitted, field,
        [field, model] { submit(field, model, field->text()); });
    return field;
}

QWidget *startAgainList(AppModel *)
{
    return placeholder(QStringLiteral("Start again"));
}

QWidget *syncBadge(AppModel *)
{
    return placeholder(QStringLiteral("Sync"));
}

DayTimelineView *dayTimeline(AppModel *model, UndoManager *undoManager, SectionContext *context)
{
    auto *view = new DayTimelineView(*model, undoManager, 54);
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
