#include "calendar/CanvasPopovers.h"

#include "calendar/EntryRowView.h"
#include "calendar/GapFillView.h"

#include <QPointer>

EntryEditor entryCardEditor(AppModel &model, const TimeEntry &entry, UndoManager *undoManager)
{
    EntryRowView *card = makeEntryEditor(model, entry, undoManager);
    QPointer<EntryRowView> kept(card);
    return {card, [kept](const TimeEntry &e) {
                if (kept)
                    kept->setEntry(e);
            }};
}

QWidget *gapFillForm(AppModel &model, const DayTimeline::Gap &gap, std::function<void()> done)
{
    return makeGapFillView(model, gap, std::move(done));
}
