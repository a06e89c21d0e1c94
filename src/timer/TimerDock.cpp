/*
 * Draws the dock's glass bar and keeps its items in step with the running timer. The model's
 * signals lead to follow, which builds a RunningSummary, hands it to the summary button and the
 * earned view, and shows or hides them with their spacing. The clock's tick takes a shorter path
 * and touches only the amount, unless the amount appears or disappears. A click on the summary
 * opens a popover with a TimerComposer, which closes when the timer stops.
 */
#include "timer/TimerDock.h"

#include "controls/Fonts.h"
#include "controls/Glass.h"
#include "controls/Popover.h"
#include "controls/ProjectDot.h"
#include "controls/TextFit.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "model/UndoManager.h"
#include "timer/QuickEntryField.h"
#include "timer/StartStopButton.h"
#include "timer/TimerComposer.h"
#include "timer/TimerKit.h"

#include <QHBoxLayout>
#include <QPainter>

#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int itemSpacing = 16;
// Both a maximum for the button and the cap of its sizeHint, so a long title cannot crowd out the
// quick-entry line.
constexpr int summaryWidth = 300;
constexpr int lineSpacing = 6;
// With 16 of padding on each side the composer gets 348 of these.
constexpr int editorWidth = 380;
constexpr int editorPadding = 16;

} // namespace

// ---- the running summary ----

RunningSummaryButton::RunningSummaryButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, while a click does not take the keyboard focus away from where it is.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(RunningSummary::tooltip());
    setMaximumWidth(summaryWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_title = new ToneLabel(QString(), uiFont(13.5, QFont::DemiBold), palette::textPrimary, this);
    column->addWidget(m_title);
    auto *line = new QHBoxLayout;
    line->setSpacing(lineSpacing);
    m_dot = new ProjectDot(QColor(), false, 7, this);
    m_project = new ToneLabel(QString(), uiFont(12), palette::textSecondary, this);
    m_since = new ToneLabel(QString(), uiFont(12), palette::textTertiary, this);
    line->addWidget(m_dot);
    line->addWidget(m_project, 0);
    line->addWidget(m_since);
    line->addStretch(1);
    column->addLayout(line);
    // One line each. The description is cut with "…" after a whole word and
    // shows whole in its tooltip. The project line is fitted by the button
    // (fitLine), so that the start time follows the shown text at once and
    // is never cut.
    m_title->setMaximumLines(1);
    // Ignored, so the title's own length does not push the column wider; sizeHint measures the
    // title itself.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_project->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_since->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RunningSummaryButton::setSummary(const RunningSummary &summary, const QColor &dot)
{
    // Compared before m_summary is overwritten. The colour and the earned amount do not affect the
    // width, so they cause no new fitting.
    const bool resized = summary.title != m_summary.title || summary.projectLabel != m_summary.projectLabel
        || summary.since != m_summary.since;
    // The summary and the start time must be in place before fitLine, which reads the full project
    // label from one and the remaining room from the other.
    m_summary = summary;
    m_title->setText(summary.title);
    m_since->setText(summary.since);
    if (resized) {
        fitLine();
        updateGeometry();
    }
    m_dot->setColor(dot);
    m_dot->setFilled(summary.hasProject);
    setAccessibleName(summary.title);
}

// The width of the second line for a given project text: dot, two gaps of 6, the text and the
// start time. The text is rounded up with 1 to spare, so an advance of 80.3 counts as 82 and the
// label does not clip its last letter.
int RunningSummaryButton::lineWidth(const QString &project) const
{
    const QFontMetricsF metrics(m_project->font());
    return m_dot->sizeHint().width() + 2 * lineSpacing + int(std::ceil(metrics.horizontalAdvance(project))) + 1
        + m_since->sizeHint().width();
}

void RunningSummaryButton::fitLine()
{
    const QFontMetricsF metrics(m_project->font());
    // Measuring with an empty project gives all that is not text, the spare pixel included. With a
    // dot of 7, a start time of 60 and a button of 300 that is 7 + 12 + 1 + 60 = 80, which leaves
    // 220 for the label.
    const qreal room = width() - lineWidth(QString());
    const QString &full = m_summary.projectLabel;
    const QString shown
        = textFit::elided(full, room, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
    m_project->setText(shown);
    // The same rounding as in lineWidth, so a text that fits the room also fits the line. The
    // fixed width makes the start time follow directly after the shown text.
    m_project->setFixedWidth(int(std::ceil(metrics.horizontalAdvance(shown))) + 1);
    // The tooltip appears only when the label was cut; an empty one removes that of an earlier,
    // longer label.
    setPlainToolTip(m_project, shown == full ? QString() : full);
}

QSize RunningSummaryButton::sizeHint() const
{
    const QFontMetricsF title(m_title->font());
    // Measured from the full texts, not from the labels. The project label may hold a shortened
    // text, and a hint taken from it would keep the button from growing back when there is room
    // again.
    const int width
        = std::max(int(std::ceil(title.horizontalAdvance(m_summary.title))) + 1, lineWidth(m_summary.projectLabel));
    return {std::min(width, summaryWidth), QAbstractButton::sizeHint().height()};
}

QSize RunningSummaryButton::minimumSizeHint() const
{
    // The start time whole, and room for a letter of the project and "…":
    // the quick-entry line beside it needs its room too.
    return {lineWidth(QStringLiteral("W\u2026")), QAbstractButton::minimumSizeHint().height()};
}

// The room depends on the button's width alone, not on the label's, so fitting here settles in one
// pass.
void RunningSummaryButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    fitLine();
}

// QAbstractButton leaves paintEvent pure virtual, so an override is required even though it draws
// nothing.
void RunningSummaryButton::paintEvent(QPaintEvent *)
{
    // The labels draw; a press dims nothing more than the pointer shows.
}

// ---- earned so far ----

EarnedView::EarnedView(QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 0, 14, 0);
    column->setSpacing(1);
    m_amount = new ToneLabel(QString(), uiFont(16, QFont::Medium, true), palette::amber, this);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *caption = new ToneLabel(RunningSummary::earnedCaption(), uiFont(11), palette::textTertiary, this);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addWidget(m_amount);
    column->addWidget(caption);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Not left to the paint alone: an update of a view that its opaque
    // children cover paints nothing of it.
    connect(&Theme::instance(), &Theme::schemeChanged, this, &EarnedView::followSurface);
}

// Called on each tick. An unchanged amount returns early and so does not ask for a new layout.
void EarnedView::setAmount(const QString &amount)
{
    if (m_amount->text() == amount)
        return;
    m_amount->setText(amount);
    updateGeometry();
}

QString EarnedView::amount() const
{
    return m_amount->text();
}

// Gives the amount's label a filled background on an opaque dock and a transparent one on glass.
// The comparison is essential because paintEvent calls this too: setting the palette requests a
// repaint, and without the test each paint would cause the next.
void EarnedView::followSurface()
{
    const QColor ground = m_opaqueSurface ? colorOf(palette::surface) : QColor(Qt::transparent);
    if (m_amount->palette().color(QPalette::Window) != ground || m_amount->autoFillBackground() != m_opaqueSurface) {
        QPalette amount = m_amount->palette();
        amount.setColor(QPalette::Window, ground);
        m_amount->setPalette(amount);
        m_amount->setAutoFillBackground(m_opaqueSurface);
    }
}

void EarnedView::paintEvent(QPaintEvent *)
{
    // Also called here so that the ground is right at the first paint, before any scheme change
    // has been signalled.
    followSurface();
    QPainter p(this);
    const QColor hairline = colorOf(palette::wash7);
    // Half a unit at each side edge, which is one device pixel on a display scaled by two.
    p.fillRect(QRectF(0, 0, 0.5, height()), hairline);
    p.fillRect(QRectF(width() - 0.5, 0, 0.5, height()), hairline);
}

// ---- the dock ----

TimerDock::TimerDock(
    AppModel *model, UndoManager *undoManager, std::optional<ElapsedField::Preview> previewElapsed, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_undoManager(undoManager)
{
    setFixedHeight(dockHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Like every glass surface, see-through only where a compositor blends
    // the desktop; elsewhere the cards scrolling behind would read through
    // the figures.
    m_glassOpacity = compositorRunning() ? glassOpacity : 1.0;
    auto *row = new QHBoxLayout(this);
    // The button's shadow margin is part of the padding and spacing.
    row->setContentsMargins(10 - StartStopButton::shadowMargin, 0, 12, 0);
    row->setSpacing(0);

    m_startStop = new StartStopButton(model, 46, this);
    row->addWidget(m_startStop, 0, Qt::AlignVCenter);
    row->addSpacing(itemSpacing - StartStopButton::shadowMargin);

    // 118 wide holds the figure in the narrow digits the width was made
    // for; the wider digits here get the room "0:00:00" needs.
    const qreal figureWidth = std::max<qreal>(
        118, QFontMetricsF(uiFont(28, QFont::Light, true)).horizontalAdvance(QStringLiteral("0:00:00")) + 16);
    m_elapsed = new ElapsedField(model, undoManager, 28, figureWidth, this);
    m_elapsed->setPreview(std::move(previewElapsed));
    // The figure and the amount get a filled ground only when the dock itself is fully opaque.
    m_elapsed->setOpaqueSurface(m_glassOpacity >= 1.0);
    row->addWidget(m_elapsed, 0, Qt::AlignVCenter);
    row->addSpacing(itemSpacing);

    m_summary = new RunningSummaryButton(this);
    connect(m_summary, &QAbstractButton::clicked, this, &TimerDock::openEditor);
    // The spacing has to stay directly behind its widget, here and for the earned view: follow
    // finds it as the next item in the row and collapses it along with the widget.
    row->addWidget(m_summary, 0, Qt::AlignVCenter);
    row->addSpacing(itemSpacing);

    m_earned = new EarnedView(this);
    m_earned->setOpaqueSurface(m_glassOpacity >= 1.0);
    row->addWidget(m_earned, 0, Qt::AlignVCenter);
    row->addSpacing(itemSpacing);

    m_quickEntry = new QuickEntryField(model, this);
    // The only item with a stretch, so it takes the room that hidden items give up.
    row->addWidget(m_quickEntry, 1, Qt::AlignVCenter);

    if (m_model) {
        for (auto changed : {&AppModel::runningChanged, &AppModel::catalogChanged})
            connect(m_model, changed, this, &TimerDock::follow);
        // Of the summary, the tick moves only the money earned so far.
        connect(m_model, &AppModel::nowChanged, this, [this] {
            const std::optional<TimeEntry> &running = m_model->running();
            if (!running)
                return;
            const std::optional<QString> earned = earnedSoFar(*running, *m_model);
            // isVisibleTo asks whether the view would show if the dock did. isVisible would be
            // false in a hidden dock and send each tick with earnings through the full follow.
            if (earned.has_value() != m_earned->isVisibleTo(this))
                follow();
            else if (earned)
                m_earned->setAmount(*earned);
        });
    }
    // follow resolves the project's colour for the current scheme, so a new scheme needs it again.
    connect(&Theme::instance(), &Theme::schemeChanged, this, &TimerDock::follow);
    follow();
}

QSize TimerDock::sizeHint() const
{
    return {QWidget::sizeHint().width(), dockHeight};
}

void TimerDock::follow()
{
    const std::optional<TimeEntry> running = m_model ? m_model->running() : std::nullopt;
    // The spacing after a hidden item goes with it.
    auto *row = static_cast<QHBoxLayout *>(layout());
    // Changing a spacer's size does not by itself lay the row out again, so each path that uses
    // this calls row->invalidate() afterwards.
    const auto showItem = [row](QWidget *item, bool shown) {
        item->setVisible(shown);
        const int at = row->indexOf(item);
        if (QSpacerItem *spacer = row->itemAt(at + 1)->spacerItem())
            spacer->changeSize(shown ? itemSpacing : 0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    };
    if (!running) {
        showItem(m_summary, false);
        showItem(m_earned, false);
        // The composer in the popover would otherwise switch over to the draft once no timer runs.
        closeEditor();
        row->invalidate();
        return;
    }
    const RunningSummary summary = RunningSummary::of(*running, *m_model);
    // The tick changes the texts in place; the row is laid out again only
    // when an item comes or goes.
    m_summary->setSummary(summary, m_model->projectColor(running->projectId, currentScheme()));
    // The amount is set before the view is shown, so an old figure never appears.
    if (summary.earned)
        m_earned->setAmount(*summary.earned);
    bool changed = false;
    if (!m_summary->isVisibleTo(this)) {
        showItem(m_summary, true);
        changed = true;
    }
    if (m_earned->isVisibleTo(this) != summary.earned.has_value()) {
        showItem(m_earned, summary.earned.has_value());
        changed = true;
    }
    if (changed)
        row->invalidate();
}

void TimerDock::openEditor()
{
    // A click while the editor is open does nothing, so there is one popover at a time.
    if (!m_model || !m_model->running() || m_editor)
        return;
    auto *popover = new Popover(this);
    auto *frame = new QWidget;
    auto *padding = new QVBoxLayout(frame);
    padding->setContentsMargins(editorPadding, editorPadding, editorPadding, editorPadding);
    // Only the undo manager is given. The composer therefore uses its small sizes and its own
    // project picker, as onPickProject is empty.
    auto *composer = new TimerComposer(m_model, {.undoManager = m_undoManager}, frame);
    padding->addWidget(composer);
    frame->setFixedWidth(editorWidth);
    // Taken from the layout's hint once the composer is inside, so the padding of 16 above and
    // below is counted.
    frame->setFixedHeight(frame->sizeHint().height());
    popover->setContent(frame);
    // Both pointers are set before the popover opens; m_editor is what the test above and
    // closeEditor rely on.
    m_editor = popover;
    m_editorComposer = composer;
    connect(popover, &Popover::closed, this, [this] {
        // Deleted later, not at once, because this runs inside the popover's own signal. Clearing
        // the pointers lets the next click build a fresh editor.
        if (m_editor)
            m_editor->deleteLater();
        m_editor = nullptr;
        m_editorComposer = nullptr;
    });
    popover->open(m_summary, Popover::Edge::bottom);
}

void TimerDock::closeEditor()
{
    // Only asks the popover to close; deleting it and clearing the pointers is left to the handler
    // of closed, which serves a popover dismissed by the person as well.
    if (m_editor)
        m_editor->close();
}

void TimerDock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintGlass(p, QRectF(rect()), 24, m_glassOpacity);
}
