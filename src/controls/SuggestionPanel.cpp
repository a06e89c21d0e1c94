/*
 * Paints the suggestions for the word being typed and shows them in a popup beside the field.
 * setContent() replaces the one content that painting, row geometry and the screen reader's rows
 * all read, while hovering and clicking leave through callbacks. present() takes its size from
 * that content, so the content is set first; withdraw() hides the popup quietly, whereas any other
 * hiding emits closedByItself(). The popup receives the keyboard while it shows, so it sends key
 * events on to the field.
 */
#include "controls/SuggestionPanel.h"

#include "controls/Fonts.h"
#include "controls/Glass.h"
#include "controls/Icons.h"
#include "controls/Popover.h"
#include "controls/ProjectDot.h"
#include "controls/RowListArea.h"
#include "controls/SuggestionLayout.h"
#include "controls/Theme.h"
#include "domain/ShownText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

using namespace suggestions;

namespace {

constexpr qreal cornerRadius = 12;
constexpr int rowInset = 4; // the rows area's left, right and bottom margin
constexpr int rowPadding = 8; // inside a row, left and right
constexpr int itemSpacing = 8;
// The shadow of a translucent panel: 35 % black, 14 points, 6 down.
constexpr int shadowSpread = 14;

QFont titleFont()
{
    return uiFont(11, QFont::DemiBold);
}

QFont nameFont()
{
    return uiFont(13, QFont::Medium);
}

// Draws `text` cut to `width` with "…", left-aligned and centred vertically
// in `row`, from `x`; returns where it ends.
qreal drawLine(
    QPainter &p, const QString &text, const QFont &font, const QColor &color, qreal x, qreal width, const QRectF &row)
{
    // Callers subtract widths without checking the result; when no room is left, nothing is drawn
    // and the position stays where it was.
    if (width <= 0 || text.isEmpty())
        return x;
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(shownText::bounded(text), Qt::ElideRight, width);
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(x, row.top(), width, row.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // Measured on the shortened text, so what follows starts right after the visible part.
    return x + metrics.horizontalAdvance(shown);
}

} // namespace

// ---- rows ----

class SuggestionRows : public RowListArea {
public:
    // The scroll step is a row with its gap, so one step moves the list by exactly one row.
    explicit SuggestionRows(SuggestionList *list)
        : RowListArea(list, rowHeight + rowSpacing)
        , m_list(list)
    {
    }

    int count() const { return int(m_list->m_content.options.size()); }

    // Row `index` in viewport coordinates.
    QRect rowRect(int index) const
    {
        // Row 2 with the list scrolled by 10 has its top at 2 * 31 - 10 = 52. A row scrolled out
        // above gets a negative top.
        return QRect(
            rowInset, index * (rowHeight + rowSpacing) - scrolled(), viewport()->width() - 2 * rowInset, rowHeight);
    }

    void refresh()
    {
        // The last row has no gap after it but the bottom margin: three rows need 93 - 1 + 4 = 96,
        // which fits the 97 of rowsAreaHeight(3), so no scroll bar appears.
        setContentHeight(count() * (rowHeight + rowSpacing) - rowSpacing + rowInset);
        // The elements read the list's current content, so this must run after m_content has been
        // replaced.
        accessibility().rowsChanged();
    }

    int accessibleRowCount() const override { return count(); }

    AccessibleRow accessibleRow(int index) const override
    {
        const QuickEntryOption &option = m_list->m_content.options[size_t(index)];
        // There are no section titles here, so the index among the accessible rows is also the row
        // number.
        return {option.id(), rowName(option), index, index == m_list->shownHighlight(), rowRect(index)};
    }

    // The least scrolling that shows row `index` whole.
    void reveal(int index)
    {
        if (index >= 0 && index < count())
            ensureVisible(index * (rowHeight + rowSpacing), index * (rowHeight + rowSpacing) + rowHeight);
    }

protected:
    int rowAt(const QPoint &point) const override
    {
        const int y = point.y() + scrolled();
        const int index = y / (rowHeight + rowSpacing);
        // Division rounds toward zero, so y = -5 would give row 0; hence the test for negatives.
        // The rectangle test leaves out the one-point gap between rows and the margins at the
        // sides.
        if (y < 0 || index >= count() || !rowRect(index).contains(point))
            return -1;
        return index;
    }

    void rowEntered(int row) override
    {
        if (m_list->m_onHighlight)
            m_list->m_onHighlight(row);
    }

    void rowClicked(int row) override
    {
        if (m_list->m_onAccept)
            m_list->m_onAccept(row);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        const int highlight = m_list->shownHighlight();
        // Starts at the first row that can be in sight: scrolled by 100, 100 / 31 gives row 3,
        // whose top is at -7. The loop stops at the first row below the viewport, so a long list
        // costs no more to paint than a short one.
        for (int i = std::max(0, scrolled() / (rowHeight + rowSpacing)); i < count(); ++i) {
            const QRect row = rowRect(i);
            if (row.top() > viewport()->height())
                break;
            paintRow(p, i, row, i == highlight);
        }
    }

private:
    void paintRow(QPainter &p, int index, const QRect &rect, bool highlighted) const
    {
        const SuggestionList::Content &content = m_list->m_content;
        const QuickEntryOption &option = content.options[size_t(index)];
        if (highlighted)
            paintHighlight(p, rect, 7);
        const QRectF row(rect);
        qreal x = row.left() + rowPadding;
        const qreal right = row.right() + 1 - rowPadding;

        if (const QuickEntryOption::ProjectChoice *project = option.project()) {
            const QColor dot = colorOf(projectColor(project->project.color, currentScheme()));
            paintProjectDot(p, QRectF(x, row.top(), 8, row.height()), dot, project->project.billable, 8);
            x += 8 + itemSpacing;
            // "archived" keeps its place at the right; the client gets what the name leaves.
            qreal end = right;
            if (project->project.archivedAt) {
                const QFont small = uiFont(10.5);
                const QString archived = QStringLiteral("archived");
                const qreal w = QFontMetricsF(small).horizontalAdvance(archived);
                // The extra point of width keeps rounding from eliding a word that was measured to
                // fit exactly.
                drawLine(p, archived, small, colorOf(palette::separator), right - w, w + 1, row);
                end = right - w - 4;
            }
            const QFont name = nameFont();
            const qreal nameWidth = QFontMetricsF(name).horizontalAdvance(project->project.name);
            // With a client, the name may take all but 60 points or 60 % of the room, whichever is
            // more: of 240 points it gets up to 180, of 100 points up to 60. The two are equal at
            // 150.
            const qreal nameRoom = project->client ? std::max<qreal>(end - x - 60, (end - x) * 0.6) : end - x;
            // A name shorter than its limit takes its own width, and the client gets the rest.
            x = drawLine(
                p, project->project.name, name, colorOf(palette::textPrimary), x, std::min(nameWidth, nameRoom), row);
            if (project->client)
                drawLine(p, *project->client, uiFont(12), colorOf(palette::textTertiary), x + itemSpacing,
                    end - x - itemSpacing, row);
        } else if (const QuickEntryOption::TagChoice *tag = option.tag()) {
            paintGlyph(p, Glyph::number, QRectF(x, row.top(), 10, row.height()), colorOf(palette::textTertiary), 11);
            x += 10 + itemSpacing;
            drawLine(p, tag->tag.name, nameFont(), colorOf(palette::textPrimary), x, right - x, row);
        } else if (const QuickEntryOption::Create *create = option.create()) {
            const QColor blue = colorOf(palette::blue);
            // While a creation is running, the hourglass takes the place of the plus in the same
            // box, so the text does not shift.
            paintGlyph(
                p, content.creating ? Glyph::hourglass : Glyph::plus, QRectF(x, row.top(), 10, row.height()), blue, 11);
            x += 10 + itemSpacing;
            drawLine(p, createText(create->name), uiFont(13), blue, x, right - x, row);
        }
    }

    SuggestionList *m_list;
};

// ---- list ----

SuggestionList::SuggestionList(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // The rows must exist before layOut(), which sets their visibility and geometry.
    m_rows = new SuggestionRows(this);
    setAccessibleName(suggestions::accessibleName(Typeahead::Trigger::Project));
    layOut();
}

void SuggestionList::setContent(Content content)
{
    // Compared before the new content is moved in, while both are still at hand. The trigger and
    // the online state count because they choose the empty text, whose wrapped height sets the
    // list's height.
    const bool sized = content.options.size() != m_content.options.size() || content.online != m_content.online
        || content.trigger != m_content.trigger
        || showsRecentFirst(content.options) != showsRecentFirst(m_content.options);
    // Read before the content changes, as it is clamped to the number of options: highlight 5 is
    // shown as 2 when three options remain.
    const int oldHighlight = shownHighlight();
    m_content = std::move(content);
    setAccessibleName(suggestions::accessibleName(m_content.trigger));
    if (sized) {
        updateGeometry();
        resize(sizeHint());
        // Resizing to an equal size sends no resize event, as when nine options become twelve, so
        // the layout is also done here.
        layOut();
    }
    // Sets the new scroll range before scrolling to the highlight; with the old range the bar
    // would cut off a position further down.
    static_cast<SuggestionRows *>(m_rows)->refresh();
    // Content that changes neither the layout nor the highlight leaves the scroll position alone,
    // so a list scrolled by wheel does not jump back.
    if (sized || shownHighlight() != oldHighlight)
        scrollToHighlight();
    update();
    m_rows->viewport()->update();
}

int SuggestionList::shownHighlight() const
{
    return clampedHighlight(m_content.highlight, int(m_content.options.size()));
}

QRect SuggestionList::rowRect(int index) const
{
    auto *rows = static_cast<SuggestionRows *>(m_rows);
    const QRect local = rows->rowRect(index).intersected(rows->viewport()->rect());
    // Gives the part of the row that is in sight, in screen coordinates, or an empty rectangle for
    // a row that is scrolled out or does not exist.
    if (index < 0 || index >= rows->count() || local.isEmpty())
        return {};
    return QRect(rows->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int SuggestionList::headerHeight() const
{
    // Eight points above the title and four below; paintEvent() subtracts the same 12 to get the
    // title's own height.
    return 8 + QFontMetrics(titleFont()).height() + 4;
}

int SuggestionList::emptyHeight() const
{
    const QString text = emptyText(m_content.trigger, m_content.online);
    // Wraps at the width paintEvent() draws with, 10 points in from each side, so that the
    // measured height matches the painted lines.
    const QRect bounds = QFontMetrics(uiFont(12))
                             .boundingRect(QRect(0, 0, listWidth - 20, 1000), Qt::TextWordWrap | Qt::AlignLeft, text);
    return bounds.height() + 10;
}

QSize SuggestionList::sizeHint() const
{
    const int count = int(m_content.options.size());
    return {listWidth, headerHeight() + (count > 0 ? rowsAreaHeight(count) : emptyHeight())};
}

void SuggestionList::layOut()
{
    const int count = int(m_content.options.size());
    // Without options the rows give up their place, and the list paints its empty text there
    // itself.
    m_rows->setVisible(count > 0);
    m_rows->setGeometry(0, headerHeight(), width(), count > 0 ? rowsAreaHeight(count) : 0);
}

void SuggestionList::resizeEvent(QResizeEvent *)
{
    layOut();
}

void SuggestionList::scrollToHighlight()
{
    static_cast<SuggestionRows *>(m_rows)->reveal(shownHighlight());
}

bool SuggestionList::event(QEvent *event)
{
    // Qt holds back the resize events of a hidden widget until it is shown, so an earlier scroll
    // may have used an outdated viewport height.
    if (event->type() == QEvent::Show)
        scrollToHighlight();
    return QWidget::event(event);
}

void SuggestionList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    paintGlass(p, card, 1.0);

    const QRectF header(10, 8, width() - 20, headerHeight() - 12);
    const QFont title = titleFont();
    p.setFont(title);
    p.setPen(colorOf(palette::textTertiary));
    p.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, suggestions::title(m_content.trigger));
    if (showsRecentFirst(m_content.options)) {
        p.setFont(uiFont(10.5));
        p.setPen(colorOf(palette::separator));
        p.drawText(header, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Recent first"));
    }
    if (m_content.options.empty()) {
        p.setFont(uiFont(12));
        p.setPen(colorOf(palette::textTertiary));
        p.drawText(QRectF(10, headerHeight(), width() - 20, height() - headerHeight() - 10),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, emptyText(m_content.trigger, m_content.online));
    }
}

// ---- panel ----

SuggestionPanel::SuggestionPanel(QLineEdit *field)
    : QFrame(field, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    , m_field(field)
{
    // The press that closes it goes on by passOnOutsidePress(), on every platform.
    setAttribute(Qt::WA_NoMouseReplay);
    // The field's window stays the active one, so typing can go on while the list shows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(field);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Must come before the list is placed: the answer decides whether shadowMargin() is 14 or 0.
    m_translucent = prepareGlassWindow(this);
    m_list = new SuggestionList(this);
    m_list->move(shadowMargin(), shadowMargin());
}

int SuggestionPanel::shadowMargin() const
{
    return m_translucent ? shadowSpread : 0;
}

void SuggestionPanel::present(const QRect &anchor, int x)
{
    QScreen *screen = m_field ? m_field->screen() : nullptr;
    // The screen under the field's centre is preferred to the one Qt assigns to its window, which
    // matters when a window spans two screens.
    if (QScreen *at = QGuiApplication::screenAt(anchor.center()))
        screen = at;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = m_list->sizeHint();
    m_list->resize(size);
    const QRect card = panelGeometry(anchor, screen->availableGeometry(), size, x);
    const int m = shadowMargin();
    // The window is larger than the card by the shadow margin on each side: a card at x = 100
    // needs the window at 86, since the list sits 14 points inside it.
    setGeometry(card.adjusted(-m, -m, m, m));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QRect(QPoint(m, m), size)), cornerRadius, cornerRadius);
    // The shape is in window coordinates, so it starts at the margin, exactly where the list is.
    setGlassWindowShape(this, shape);
    if (!isVisible())
        show();
    update();
}

void SuggestionPanel::withdraw()
{
    if (!isVisible())
        return;
    // hide() delivers the hide event before it returns, so the flag covers just that event and
    // hideEvent() stays silent.
    m_withdrawing = true;
    hide();
    m_withdrawing = false;
}

void SuggestionPanel::mousePressEvent(QMouseEvent *event)
{
    // A click outside closes the panel and then does what it would have
    // done: on a button of the window, or of a popover holding the field,
    // it presses it. Outside a popover beneath too, it closes only the panel.
    const bool outside = !rect().contains(event->position().toPoint());
    // Qt's own handler closes a popup pressed outside its rectangle, so the visibility afterwards
    // tells whether this press closed it. The position is tested beforehand, while the popup is
    // still in place.
    QFrame::mousePressEvent(event);
    if (outside && !isVisible())
        Popover::passOnOutsidePress(event);
}

void SuggestionPanel::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Tells the owner of a closing it did not ask for, such as a press outside.
    if (!m_withdrawing)
        emit closedByItself();
}

bool SuggestionPanel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        // The popup receives the keys while it shows; they belong to the field.
        // Keys the field leaves alone come back here: they stop.
        if (m_field && !m_forwarding) {
            m_forwarding = true;
            // An override starts out ignored and counts as claimed only if the field accepts it,
            // so that other shortcuts can still act. The other key events start out accepted, as
            // Qt delivers them.
            event->setAccepted(event->type() != QEvent::ShortcutOverride);
            QCoreApplication::sendEvent(m_field, event);
            m_forwarding = false;
            // For an override the field's decision is passed back; any other key counts as handled
            // whatever the field did with it.
            return event->type() == QEvent::ShortcutOverride ? event->isAccepted() : true;
        }
        // Reached when the field is gone or when a forwarded key comes back; taking it here ends
        // the round trip, which would otherwise repeat without end.
        return true;
    default:
        return QFrame::event(event);
    }
}

void SuggestionPanel::paintEvent(QPaintEvent *)
{
    // An opaque window has no margin around the card, so there is no room for a shadow.
    if (!m_translucent)
        return;
    QPainter p(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(m_list->geometry()).translated(0, 6), cornerRadius, cornerRadius);
    paintGlassShadow(p, shape, shadowSpread);
}
