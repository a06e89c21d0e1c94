#pragma once

// Recent work of the menu-bar panel: the member's entries of the last 14
// days, shown as the 7 most recent days that have entries, newest first,
// each under a header with its time and money, one row per group. The list
// is as tall as its content between 40 pixels and its greatest height, and
// scrolls beyond that with the current day's header pinned to the top.
//
// The clock's tick and every change of the entries update the rows in
// place, each kept by its group's id, so a field being typed in and the
// pointer's hover survive; which groups are expanded is kept by id across
// every rebuild.

#include "timer/RecentDays.h"
#include "timer/RecentList.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class AppModel;
class QScrollArea;
class QVBoxLayout;
class RecentGroupRow;
class RecentRange;
class ToneLabel;

// The header of one day: its title, its money when there is any, its time,
// on one baseline over the surface colour.
class DayHeader : public QWidget {
    Q_OBJECT

public:
    explicit DayHeader(QWidget *parent = nullptr);
    void setTexts(const DayHeaderTexts &texts);
    const DayHeaderTexts &texts() const { return m_texts; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DayHeaderTexts m_texts;
};

class RecentDaysList : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // The first nine groups answer Ctrl+1 to Ctrl+9.
        bool shortcuts = true;
        qreal maxHeight = 380;
        std::function<void(const RecentDays::Group &)> onPickProject;
        std::function<void(const TimeEntry &)> onReveal;
    };

    RecentDaysList(AppModel *model, Options options, QWidget *parent = nullptr);
    ~RecentDaysList() override;

    const std::vector<RecentDays::Day> &days() const { return m_days; }
    const QSet<QString> &expanded() const { return m_expanded; }
    void setExpanded(const QString &groupId, bool expanded);
    RecentRange *range() const { return m_range; }

    // The rows in display order, and one by its group's id.
    std::vector<RecentGroupRow *> rows() const;
    RecentGroupRow *row(const QString &groupId) const { return m_rows.value(groupId); }
    DayHeader *header(const QString &day) const { return m_headers.value(day); }
    // The copy of the current day's header over the top of the list, while one is pinned.
    DayHeader *pinnedHeader() const { return m_pinned; }
    QScrollArea *scrollArea() const { return m_scroll; }
    ToneLabel *emptyLabel() const { return m_empty; }
    // The height of everything the list holds, scrolled or not.
    int contentHeight() const;

    // Works the rows out again now (changes of the entries are gathered and
    // applied on the next turn of the event loop).
    void refresh();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refreshSoon();
    // A tick of the clock: the figures of running work follow it while they
    // are seen, and all catch up when shown again. The entries are grouped
    // again only when they change (or the day does, for the headers' titles).
    void tick();
    void fitHeight();
    void pinHeader();

    QPointer<AppModel> m_model;
    Options m_options;
    RecentRange *m_range = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    ToneLabel *m_empty = nullptr;
    DayHeader *m_pinned = nullptr;

    std::vector<RecentDays::Day> m_days;
    QString m_today; // the day key m_days was titled on
    QSet<QString> m_expanded;
    QHash<QString, DayHeader *> m_headers;
    QHash<QString, RecentGroupRow *> m_rows;
    bool m_refreshQueued = false;
    bool m_missedTicks = false;
    int m_height = int(RecentList::minimumHeight);
};
