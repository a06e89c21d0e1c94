/*
 * Keeps a scrolling column of day headers and group rows in step with the entries and the clock.
 * refresh() is the full path: it groups the entries anew, reuses the widgets whose ids remain,
 * retires the rest, then fits the height and places the pinned header. Changes of the entries or
 * the catalog reach it through refreshSoon(), which gathers them into one deferred call. tick() is
 * the light path and alters only the figures of running work in m_days, falling back to refresh()
 * when the day changes. m_headers and m_rows hold the widgets for what m_days lists.
 */
#include "timer/RecentDaysList.h"

#include "controls/Deferred.h"
#include "controls/Fonts.h"
#include "controls/Theme.h"
#include "controls/ThinScrollBar.h"
#include "model/AppModel.h"
#include "timer/RecentGroupRow.h"
#include "timer/RecentRange.h"
#include "timer/TimerKit.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

QFont titleFont()
{
    return uiFont(12, QFont::DemiBold);
}

QFont amountFont()
{
    return uiFont(11.5, QFont::Normal, true);
}

QFont durationFont()
{
    return uiFont(12.5, QFont::DemiBold, true);
}

constexpr int headerTop = 8;
constexpr int headerBottom = 4;
constexpr int headerSide = 10;
constexpr int headerSpacing = 10;

} // namespace

// ---- DayHeader ----

DayHeader::DayHeader(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DayHeader::setTexts(const DayHeaderTexts &texts)
{
    // Ticks and refreshes call this freely; equal texts cause no repaint and no new accessible
    // name.
    if (m_texts == texts)
        return;
    m_texts = texts;
    QStringList spoken {texts.title};
    if (texts.amount)
        spoken << *texts.amount;
    spoken << texts.duration;
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    update();
}

QSize DayHeader::sizeHint() const
{
    // Ascent and descent are maximised separately because the three fonts share a baseline.
    // Ascents of 12, 11 and 13 with descents of 3, 3 and 2 need 8 + 13 + 3 + 4 = 28 pixels, more
    // than the tallest single font would ask for.
    const qreal ascent = std::max({QFontMetricsF(titleFont()).ascent(), QFontMetricsF(amountFont()).ascent(),
        QFontMetricsF(durationFont()).ascent()});
    const qreal descent = std::max({QFontMetricsF(titleFont()).descent(), QFontMetricsF(amountFont()).descent(),
        QFontMetricsF(durationFont()).descent()});
    const QFontMetricsF title(titleFont());
    const QFontMetricsF duration(durationFont());
    int width = int(std::ceil(2 * headerSide + title.horizontalAdvance(m_texts.title) + headerSpacing
        + duration.horizontalAdvance(m_texts.duration)));
    if (m_texts.amount)
        width += int(std::ceil(QFontMetricsF(amountFont()).horizontalAdvance(*m_texts.amount) + headerSpacing));
    return {width, int(std::ceil(headerTop + ascent + descent + headerBottom))};
}

void DayHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Rows scrolling under a pinned header do not show through it.
    p.fillRect(rect(), withOpacity(colorOf(palette::surface), 0.96));

    const qreal baseline = headerTop
        + std::max({QFontMetricsF(titleFont()).ascent(), QFontMetricsF(amountFont()).ascent(),
            QFontMetricsF(durationFont()).ascent()});
    // Laid out from the right edge inwards, so the title gets what is left. At a width of 300 with
    // a duration of 40 and an amount of 50, `right` goes 290, 250, 190, and the title may take 190
    // - 10 - 10 = 170.
    qreal right = width() - headerSide;
    p.setFont(durationFont());
    p.setPen(colorOf(palette::textPrimary));
    right -= QFontMetricsF(durationFont()).horizontalAdvance(m_texts.duration);
    p.drawText(QPointF(right, baseline), m_texts.duration);
    if (m_texts.amount) {
        right -= headerSpacing + QFontMetricsF(amountFont()).horizontalAdvance(*m_texts.amount);
        p.setFont(amountFont());
        p.setPen(colorOf(palette::amber));
        p.drawText(QPointF(right, baseline), *m_texts.amount);
    }
    const QFontMetricsF title(titleFont());
    p.setFont(titleFont());
    p.setPen(colorOf(palette::textPrimary));
    // In a very narrow header the remaining room can be negative, hence the floor of 0.
    p.drawText(QPointF(headerSide, baseline),
        title.elidedText(m_texts.title, Qt::ElideRight, std::max<qreal>(0, right - headerSpacing - headerSide)));
}

// ---- RecentDaysList ----

RecentDaysList::RecentDaysList(AppModel *model, Options options, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_options(std::move(options))
{
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    makeThin(m_scroll->verticalScrollBar());
    m_scroll->viewport()->setAutoFillBackground(false);
    box->addWidget(m_scroll);

    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(0, 0, 0, 4);
    m_layout->setSpacing(0);
    m_empty = new ToneLabel(RecentList::emptyText(), uiFont(12), palette::textTertiary, m_content);
    m_empty->setContentsMargins(10, 8, 10, 8);
    m_empty->setMaximumLines(3);
    m_empty->hide();
    m_layout->addWidget(m_empty);
    m_layout->addStretch(1);
    m_scroll->setWidget(m_content);

    // A child of the scroll area and not of the content, so it stays in place while the content
    // moves beneath it.
    m_pinned = new DayHeader(m_scroll);
    m_pinned->hide();
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &RecentDaysList::pinHeader);

    m_range = new RecentRange(model, this);
    connect(m_range, &RecentRange::entriesChanged, this, &RecentDaysList::refreshSoon);
    connect(m_range, &RecentRange::loadedChanged, this, &RecentDaysList::refreshSoon);
    if (m_model) {
        connect(m_model, &AppModel::nowChanged, this, &RecentDaysList::tick);
        connect(m_model, &AppModel::catalogChanged, this, &RecentDaysList::refreshSoon);
    }
    // fitHeight() does nothing when the height equals m_height, so the starting height has to be
    // applied here; otherwise a list that needs just the minimum would never get a fixed height.
    setFixedHeight(m_height);
    refresh();
}

RecentDaysList::~RecentDaysList() = default;

QSize RecentDaysList::sizeHint() const
{
    return {m_content->sizeHint().width(), m_height};
}

// Walks m_days for the order, since the hash of rows has none.
std::vector<RecentGroupRow *> RecentDaysList::rows() const
{
    std::vector<RecentGroupRow *> out;
    for (const RecentDays::Day &day : m_days) {
        for (const RecentDays::Group &group : day.groups) {
            if (RecentGroupRow *row = m_rows.value(group.id()))
                out.push_back(row);
        }
    }
    return out;
}

void RecentDaysList::setExpanded(const QString &groupId, bool expanded)
{
    // The id stays in the set when its group goes: a group coming back
    // under it shows expanded again.
    if (expanded)
        m_expanded.insert(groupId);
    else
        m_expanded.remove(groupId);
    refresh();
}

void RecentDaysList::tick()
{
    // While hidden, ticks are only noted; showEvent() makes up for them with one refresh.
    if (!isVisible()) {
        m_missedTicks = true;
        return;
    }
    if (!m_model)
        return;
    const qint64 now = m_model->now();
    // The headers' titles depend on today's date, so a new day needs the full path even if no
    // entry changed.
    if (m_model->days().dayKey(now) != m_today) {
        refresh();
        return;
    }
    // Advances the figures inside m_days itself; when none changed there is nothing to show.
    if (!RecentDays::retime(m_days, now, m_model->roundAmountsDown()))
        return;
    const auto running = [](const RecentDays::Group &g) {
        return std::any_of(g.entries.begin(), g.entries.end(), [](const TimeEntry &e) { return e.isRunning(); });
    };
    // setGroup() takes a row's whole state, so the shortcut number is passed again although the
    // grouping is the same.
    const QHash<QString, int> numbers = RecentList::shortcutNumbers(m_days, m_options.shortcuts);
    bool headersChanged = false;
    for (const RecentDays::Day &day : m_days) {
        if (std::none_of(day.groups.begin(), day.groups.end(), running))
            continue;
        if (DayHeader *header = m_headers.value(day.date)) {
            const DayHeaderTexts texts = DayHeaderTexts::of(day, *m_model);
            // Must be compared before setTexts(), which overwrites the header's old texts.
            headersChanged = headersChanged || !(texts == header->texts());
            header->setTexts(texts);
        }
        for (const RecentDays::Group &group : day.groups) {
            if (!running(group))
                continue;
            const QString id = group.id();
            if (RecentGroupRow *row = m_rows.value(id)) {
                const auto number = numbers.constFind(id);
                row->setGroup(group, number != numbers.cend() ? std::optional<int>(*number) : std::nullopt,
                    m_expanded.contains(id));
            }
        }
    }
    // The pinned copy shows a header's texts.
    if (headersChanged && m_pinned->isVisible())
        pinHeader();
}

void RecentDaysList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reads and clears the flag in one step, so showing the list again without a missed tick costs
    // no refresh.
    if (std::exchange(m_missedTicks, false))
        refresh();
}

void RecentDaysList::refreshSoon()
{
    // A row's own commit may be what changed the entries: the rows are
    // rebuilt once that event is over, never under it.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    defer(this, [this] { refresh(); });
}

void RecentDaysList::refresh()
{
    // Cleared before the model is checked, so that an early return does not block later calls of
    // refreshSoon().
    m_refreshQueued = false;
    if (!m_model)
        return;
    m_days = RecentDays::days(m_range->entries(), m_model->now(), m_model->roundAmountsDown(), RecentList::shownDays);
    // Remembered for tick(), which compares it with the current day key.
    m_today = m_model->days().dayKey(m_model->now());
    const QHash<QString, int> numbers = RecentList::shortcutNumbers(m_days, m_options.shortcuts);

    std::vector<QWidget *> order;
    QHash<QString, DayHeader *> headers;
    QHash<QString, RecentGroupRow *> rows;
    for (const RecentDays::Day &day : m_days) {
        // Taking a widget out of the old hash marks it as still wanted: whatever is left there
        // after the loop belongs to days or groups no longer shown.
        DayHeader *header = m_headers.take(day.date);
        if (!header)
            header = new DayHeader(m_content);
        header->setTexts(DayHeaderTexts::of(day, *m_model));
        headers.insert(day.date, header);
        order.push_back(header);
        for (const RecentDays::Group &group : day.groups) {
            const QString id = group.id();
            RecentGroupRow *row = m_rows.take(id);
            if (!row) {
                RecentGroupRow::Actions actions;
                // The row outlives many rebuilds of m_days, so it captures the id and looks up the
                // group as it is when the person clicks, not as it was when the row was made.
                actions.pickProject = [this, id] {
                    for (const RecentDays::Day &d : m_days) {
                        for (const RecentDays::Group &g : d.groups) {
                            if (g.id() == id && m_options.onPickProject)
                                m_options.onPickProject(g);
                        }
                    }
                };
                actions.reveal = [this](const TimeEntry &entry) {
                    if (m_options.onReveal)
                        m_options.onReveal(entry);
                };
                // Reads the set at the time of the call, so the same action both opens and closes
                // the group.
                actions.toggleExpanded = [this, id] { setExpanded(id, !m_expanded.contains(id)); };
                row = new RecentGroupRow(m_model, std::move(actions), m_content);
            }
            const auto number = numbers.constFind(id);
            row->setGroup(
                group, number != numbers.cend() ? std::optional<int>(*number) : std::nullopt, m_expanded.contains(id));
            rows.insert(id, row);
            order.push_back(row);
        }
    }
    // Must run before the new hashes replace the old ones, which are the last record of these
    // widgets here.
    for (DayHeader *gone : std::as_const(m_headers))
        retireFromLayout(m_layout, gone);
    for (RecentGroupRow *gone : std::as_const(m_rows))
        retireFromLayout(m_layout, gone);
    m_headers = std::move(headers);
    m_rows = std::move(rows);
    arrangeInLayout(m_layout, order);
    // The empty text waits until the range has loaded, so a list still loading does not claim to
    // have no work.
    m_empty->setVisible(m_days.empty() && m_range->loaded());

    // Settles the positions now: fitHeight() measures the layout and pinHeader() reads the
    // headers' y().
    m_layout->activate();
    fitHeight();
    pinHeader();
}

int RecentDaysList::contentHeight() const
{
    const int width = m_scroll->viewport()->width();
    // Rows can wrap, so their height depends on the width; before the viewport has a width, the
    // plain size hint serves.
    if (m_layout->hasHeightForWidth() && width > 0)
        return m_layout->totalHeightForWidth(width);
    return m_layout->totalSizeHint().height();
}

void RecentDaysList::fitHeight()
{
    const int height = int(std::ceil(RecentList::height(contentHeight(), m_options.maxHeight)));
    if (height == m_height)
        return;
    // Set before updateGeometry(), because sizeHint() reports m_height to the parent's layout.
    m_height = height;
    setFixedHeight(height);
    updateGeometry();
}

void RecentDaysList::pinHeader()
{
    // Qt has no pinned section headers: a copy of the current day's header
    // lies over the top of the viewport once its own has scrolled past, and
    // the next day's header pushes it up as it arrives.
    const int value = m_scroll->verticalScrollBar()->value();
    // Headers lie in the order of m_days, so y() grows along the loop: `current` ends as the last
    // header at or above the scroll position, `next` as the first below it.
    DayHeader *current = nullptr;
    DayHeader *next = nullptr;
    for (const RecentDays::Day &day : m_days) {
        DayHeader *header = m_headers.value(day.date);
        if (!header)
            continue;
        if (header->y() <= value) {
            current = header;
        } else {
            next = header;
            break;
        }
    }
    // A header exactly at the top needs no copy, as the real one is fully in view there.
    if (!current || current->y() >= value) {
        m_pinned->hide();
        return;
    }
    m_pinned->setTexts(current->texts());
    const int height = m_pinned->sizeHint().height();
    int top = 0;
    // With a pinned height of 28, a scroll position of 480 and the next header at 500, top is 500
    // - 480 - 28 = -8, so the copy slides up by 8. While the next header is 28 or more below the
    // top, it stays at 0.
    if (next)
        top = std::min(0, next->y() - value - height);
    const QRect viewport = m_scroll->viewport()->geometry();
    m_pinned->setGeometry(viewport.x(), viewport.y() + top, viewport.width(), height);
    m_pinned->raise();
    m_pinned->show();
}

void RecentDaysList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width may wrap descriptions differently; the layout settles first.
    defer(this, [this] {
        // May set a new height and so bring another resize event; when the height comes out the
        // same, fitHeight() returns early and nothing more follows.
        fitHeight();
        pinHeader();
    });
}
