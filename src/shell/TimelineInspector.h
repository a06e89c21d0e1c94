#pragma once

// The column beside the detail: one day's timeline and, in the Week section,
// the day's totals above it (time tracked, billable money, untracked time).
// It follows that day's entries itself.

#include "shell/ViewFactories.h"

#include <QString>
#include <QWidget>

class AppModel;
class DayTimelineView;
class EntryRange;
class PlainLabel;
class UndoManager;

// "Today", else the weekday's name ("Monday").
QString inspectorTitle(const QString &day, const QString &today, const class Days &days);

class TimelineInspector : public QWidget {
    Q_OBJECT

public:
    TimelineInspector(AppModel *model, UndoManager *undoManager, SectionContext *context, QWidget *parent = nullptr);

    void setShowTotals(bool show);
    QString totalsText() const;
    DayTimelineView *timeline() const { return m_timeline; }

private:
    void observe();
    void refresh();
    void applyColors();

    AppModel *m_model;
    SectionContext *m_context;
    EntryRange *m_range;
    QWidget *m_totals;
    PlainLabel *m_values[3] {};
    PlainLabel *m_captions[3] {};
    DayTimelineView *m_timeline;
    QString m_observedKey;
    QString m_titleKey; // the day, today and the zone the title was made for
};
