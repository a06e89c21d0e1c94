#include "calendar/DayListView.h"

#include "calendar/DayList.h"
#include "calendar/DayText.h"
#include "calendar/EntryRowView.h"
#include "controls/ClockFollower.h"
#include "controls/Deferred.h"
#include "controls/Fonts.h"
#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "controls/Shortcuts.h"
#include "controls/ThinScrollBar.h"
#include "domain/Durations.h"
#include "model/AppModel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The empty day's symbol: a calendar at 30 pixels, light.
class EmptySymbol : public QWidget {
public:
    explicit EmptySymbol(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintGlyph(p, Glyph::calendar, rect(), colorOf(palette::textTertiary), 30, QFont::Light);
    }
};

// The list's own background stays clear: the cards sit on the window's.
void clearBackground(QWidget *widget)
{
    widget->setAutoFillBackground(false);
    widget->setAttribute(Qt::WA_TranslucentBackground, false);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::Base, Qt::transparent);
    widget->setPalette(p);
}

} // namespace

EmptyDayView::EmptyDayView(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 60, 0, 60);
    column->setSpacing(8);
    column->addWidget(new EmptySymbol(this), 0, Qt::AlignHCenter);
    m_title = dayLabel(QString(), 14, QFont::DemiBold, palette::textPrimary, this);
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_hint = dayLabel(QString(), 12, QFont::Normal, palette::textTertiary, this);
    m_hint->setAlignment(Qt::AlignHCenter);
    m_hint->setWordWrap(true);
    m_hint->setMaximumWidth(440);
    // Centred, as wide as it may be: its lines wrap at 440 and no sooner.
    auto *hintRow = new QHBoxLayout;
    hintRow->addStretch(1);
    hintRow->addWidget(m_hint, 100);
    hintRow->addStretch(1);
    column->addLayout(hintRow);
    column->addStretch(1);
    connect(&Theme::instance(), &Theme::schemeChanged, this, &EmptyDayView::applyColors);
    setToday(false);
}

void EmptyDayView::setToday(bool isToday)
{
    const DayList::EmptyTexts texts = DayList::emptyTexts(isToday);
    m_title->setText(texts.title);
    m_hint->setText(texts.hint);
}

void EmptyDayView::applyColors()
{
    tintText(m_title, palette::textPrimary);
    tintText(m_hint, palette::textTertiary);
}

DayListView::DayListView(AppModel &model, UndoManager *undoManager, QWidget *parent)
    : QWidget(parent)
    , m_model(&model)
    , m_undo(undoManager)
    , m_range(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 0);
    column->setSpacing(14);

    // The summary: figures on one baseline, "Add Entry" at the end.
    auto *summary = new QHBoxLayout;
    summary->setContentsMargins(4, 0, 4, 0);
    summary->setSpacing(26);
    const auto figure = [&](PlainLabel *value, const QString &caption) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(2);
        stack->addWidget(value);
        PlainLabel *label = dayLabel(caption, 11, QFont::Normal, palette::textTertiary, this);
        m_captions.push_back(label);
        stack->addWidget(label);
        summary->addLayout(stack);
        summary->setAlignment(stack, Qt::AlignBottom);
    };
    m_tracked = dayLabel(QString(), 40, QFont::Light, palette::textPrimary, this);
    m_tracked->setFont(uiFont(40, QFont::Light, true));
    figure(m_tracked, QStringLiteral("tracked"));
    m_billableTime = dayLabel(QString(), 17, QFont::Medium, palette::textPrimary, this);
    m_amount = dayLabel(QString(), 17, QFont::Medium, palette::amber, this);
    m_untracked = dayLabel(QString(), 17, QFont::Medium, palette::textPrimary, this);
    for (PlainLabel *value : {m_billableTime, m_amount, m_untracked})
        value->setFont(uiFont(17, QFont::Medium, true));
    figure(m_billableTime, QStringLiteral("billable time"));
    figure(m_amount, QStringLiteral("billable"));
    figure(m_untracked, QStringLiteral("untracked"));
    summary->addStretch(1);
    m_add = new QPushButton(QStringLiteral("Add Entry"), this);
    m_add->setFont(uiFont(13));
    m_add->setAutoDefault(false);
    m_add->setToolTip(DayList::addEntryHelp());
    summary->addWidget(m_add, 0, Qt::AlignBottom);
    column->addLayout(summary);

    // Ctrl+N works wherever the keyboard is in the window while the day shows.
    m_shortcut = new QShortcut(keySequence(Shortcut::newEntry), this);
    m_shortcut->setContext(Qt::WindowShortcut);
    // One entry per press, however long the key is held.
    m_shortcut->setAutoRepeat(false);
    connect(m_shortcut, &QShortcut::activated, this, &DayListView::addEntry);
    connect(m_add, &QPushButton::clicked, this, &DayListView::addEntry);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeThin(m_scroll->verticalScrollBar());
    clearBackground(m_scroll);
    clearBackground(m_scroll->viewport());
    m_list = new QWidget;
    clearBackground(m_list);
    auto *listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(0, 0, 0, 110);
    listColumn->setSpacing(0);
    m_cardsLayout = new QVBoxLayout;
    m_cardsLayout->setSpacing(8);
    listColumn->addLayout(m_cardsLayout);
    listColumn->addStretch(1);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);
    m_scrollAnimation = new QPropertyAnimation(m_scroll->verticalScrollBar(), "value", this);
    m_scrollAnimation->setDuration(500);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);

    m_empty = new EmptyDayView(this);
    column->addWidget(m_empty, 1);
    m_empty->hide();

    connect(&m_range, &KeyedEntryRange::entriesChanged, this, &DayListView::reconcile);
    connect(&m_range, &KeyedEntryRange::loadedChanged, this, &DayListView::refreshEmpty);
    followClock(model, this, [this] {
        refreshSummary();
        refreshEmpty();
    });
    connect(&model, &AppModel::catalogChanged, this, &DayListView::refreshSummary);
    connect(&Theme::instance(), &Theme::schemeChanged, this, &DayListView::applyColors);
    applyColors();
    refreshSummary();
}

void DayListView::setDay(const QString &day)
{
    if (day == m_day)
        return;
    m_day = day;
    m_range.setRange(day, day);
    refreshSummary();
    refreshEmpty();
}

void DayListView::setSelection(const std::optional<QString> &entryId)
{
    if (entryId == m_selection)
        return;
    m_selection = entryId;
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
        it.value()->setSelected(entryId && it.key() == *entryId);
    emit selectionChanged(m_selection);
    // After layout, so the card's place is known.
    defer(this, [this] { scrollToSelection(); });
}

void DayListView::addEntry()
{
    if (m_model && !m_day.isEmpty())
        DayList::addEntry(*m_model, m_day, m_range.entries());
}

std::vector<EntryRowView *> DayListView::cards() const
{
    std::vector<EntryRowView *> out;
    for (int i = 0; i < m_cardsLayout->count(); ++i) {
        if (auto *card = qobject_cast<EntryRowView *>(m_cardsLayout->itemAt(i)->widget()))
            out.push_back(card);
    }
    return out;
}

void DayListView::reconcile()
{
    if (!m_model)
        return;
    const std::vector<TimeEntry> &entries = m_range.entries();
    QHash<QString, EntryRowView *> kept;
    int index = 0;
    // The latest start on top: the range delivers the earliest first.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it, ++index) {
        EntryRowView *card = m_cards.take(it->id);
        if (card) {
            card->setEntry(*it);
        } else {
            card = new EntryRowView(*m_model, *it, m_undo, m_list);
            const QString id = it->id;
            connect(card, &EntryRowView::pressed, this, [this, id] { setSelection(id); });
        }
        card->setSelected(m_selection && *m_selection == it->id);
        kept.insert(it->id, card);
        // Moving a card within the layout keeps its parent, so its focus stays.
        if (m_cardsLayout->indexOf(card) != index) {
            m_cardsLayout->removeWidget(card);
            m_cardsLayout->insertWidget(index, card);
        }
        card->show();
    }
    // Cards of entries that left the day.
    for (EntryRowView *gone : std::as_const(m_cards)) {
        m_cardsLayout->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    m_cards = std::move(kept);
    refreshSummary();
    refreshEmpty();
}

void DayListView::refreshSummary()
{
    if (!m_model)
        return;
    const DayList::Totals totals = DayList::totals(m_range.entries(), m_model->now(), m_day == m_model->todayKey(),
        m_model->roundAmountsDown(), m_model->currency());
    m_tracked->setText(formatDuration(totals.tracked));
    m_billableTime->setText(formatDuration(totals.billable));
    m_amount->setText(totals.amount);
    m_untracked->setText(formatDuration(totals.untracked));
}

void DayListView::refreshEmpty()
{
    if (!m_model)
        return;
    // Until the day is loaded the (empty) list shows, so a day never
    // flashes its empty texts while it loads.
    const bool empty = m_range.loaded() && m_range.entries().empty();
    const bool isToday = m_day == m_model->todayKey();
    m_empty->setToday(isToday);
    m_empty->setVisible(empty);
    m_scroll->setVisible(!empty);
}

void DayListView::scrollToSelection()
{
    if (!m_selection)
        return;
    EntryRowView *card = m_cards.value(*m_selection);
    if (!card)
        return;
    // The host may select right after the cards were made, before their
    // layout ran: place them now so the card's position is its real one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int centre = card->y() + card->height() / 2 - m_scroll->viewport()->height() / 2;
    const int target = std::clamp(centre, bar->minimum(), bar->maximum());
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

void DayListView::applyColors()
{
    tintText(m_tracked, palette::textPrimary);
    tintText(m_billableTime, palette::textPrimary);
    tintText(m_amount, palette::amber);
    tintText(m_untracked, palette::textPrimary);
    for (PlainLabel *caption : m_captions)
        tintText(caption, palette::textTertiary);
    m_add->setIcon(glyphIcon(Glyph::plus, colorOf(palette::textPrimary), 12));
}
