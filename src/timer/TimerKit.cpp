/*
 * Draws and dresses the small parts that timer rows are built from, and keeps rows in order inside
 * a box layout. Widgets that paint themselves look up their palette role inside paintEvent(),
 * while labels and typing fields carry it in a QPalette that is rebuilt on each
 * Theme::schemeChanged. The two widgets showing a project's name call updateGeometry() only when
 * the text measured by sizeHint() changes. Their hints and their painting use the same dot, gap
 * and font, so these must be changed together.
 */
#include "timer/TimerKit.h"

#include "controls/Fonts.h"
#include "controls/ProjectDot.h"
#include "controls/TextFit.h"
#include "domain/ShownText.h"
#include "model/AppModel.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal lineDot = 6;
constexpr qreal lineSpacing = 5;

// showsClient() measures full() in one piece, while paintEvent() draws title, separator and client
// in turn; the fit holds only while full() joins them with this same text.
QString separator()
{
    return QStringLiteral(" \u00B7 ");
}

} // namespace

// ---- ToneLabel ----

ToneLabel::ToneLabel(const QString &text, const QFont &font, const DynColor &tone, QWidget *parent)
    : PlainLabel(text, parent)
    , m_tone(tone)
{
    setFont(font);
    // Inside a button a label would take the button's text role.
    setForegroundRole(QPalette::WindowText);
    // Called directly because m_tone already holds `tone`, and setTone() would return at its
    // equality test.
    applyTone();
    connect(&Theme::instance(), &Theme::schemeChanged, this, &ToneLabel::applyTone);
}

void ToneLabel::setTone(const DynColor &tone)
{
    if (m_tone == tone)
        return;
    m_tone = tone;
    applyTone();
}

void ToneLabel::applyTone()
{
    // Starts from the label's current palette, so roles other than WindowText keep their colours.
    QPalette p = palette();
    const QColor color = colorOf(m_tone);
    p.setColor(QPalette::Active, QPalette::WindowText, color);
    p.setColor(QPalette::Inactive, QPalette::WindowText, color);
    p.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(color, 0.5));
    setPalette(p);
}

// ---- play ----

void paintPlaySymbol(QPainter &p, QPointF centre, qreal size, const QColor &color)
{
    // The filled triangle of a symbol at that font size: about 0.8 of it
    // high, with slightly rounded corners.
    const qreal height = size * 0.8;
    // At size 8 the triangle is 6.4 high and about 5.5 wide.
    const qreal width = height * 0.86;
    const QRectF box(centre.x() - width / 2, centre.y() - height / 2, width, height);
    QPainterPath triangle;
    triangle.moveTo(box.topLeft());
    triangle.lineTo(box.right(), box.center().y());
    triangle.lineTo(box.bottomLeft());
    triangle.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The outline in the fill's colour is what rounds the corners, through its round joins. It
    // adds half its width on each side: at size 8 it is 0.64 wide, and below size 7.5 the minimum
    // of 0.6 applies.
    p.setPen(QPen(color, std::max(0.6, size * 0.08), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(color);
    p.drawPath(triangle);
    p.restore();
}

void paintPlayBadge(QPainter &p, const QRectF &frame, qreal side, const QColor &color, qreal opacity)
{
    // Only the centre of `frame` counts; a frame smaller than `side` does not shrink the circle.
    const QRectF circle(frame.center().x() - side / 2, frame.center().y() - side / 2, side, side);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(color, opacity));
    p.drawEllipse(circle);
    p.restore();
    paintPlaySymbol(p, circle.center() + QPointF(0.5, 0), 8, color);
}

// ---- ProjectLine ----

ProjectLine::ProjectLine(QWidget *parent)
    : QWidget(parent)
{
    setFont(uiFont(11));
    // Clicks travel on to the button or row that holds the line (a plain
    // widget ignores them); the help text still shows.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ProjectLine::setEntry(const TimeEntry &entry, const AppModel &model)
{
    const ProjectLineText text = ProjectLineText::of(entry, model.catalog());
    // Stored before the early return, so a different model is taken over even when text and
    // project are the same.
    m_model = &model;
    // Has to be worked out before m_text is replaced below.
    const bool resized = text.full() != m_text.full();
    // The project's colour is not compared here, since paintEvent() asks the model for it each
    // time.
    if (text == m_text && entry.projectId == m_projectId)
        return;
    m_text = text;
    m_projectId = entry.projectId;
    setPlainToolTip(this, m_text.help);
    if (resized)
        updateGeometry();
    update();
}

qreal ProjectLine::textWidth() const
{
    return std::max<qreal>(0, width() - lineDot - lineSpacing);
}

// True only when there is a client, which lets paintEvent() dereference it. At a width of 111 the
// text has 100, so a full text 100 wide shows its client and one of 101 does not.
bool ProjectLine::showsClient() const
{
    return m_text.client && QFontMetricsF(font()).horizontalAdvance(m_text.full()) <= textWidth();
}

QSize ProjectLine::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up with a pixel to spare, so the client shows at the hinted width: a text of 80.3
    // gives 91.3, then 92, then 93, which leaves the text 82.
    return {int(std::ceil(lineDot + lineSpacing + metrics.horizontalAdvance(m_text.full()))) + 1,
        int(std::ceil(metrics.height()))};
}

QSize ProjectLine::minimumSizeHint() const
{
    // Room for the dot and one wide letter with an ellipsis, so a layout may squeeze the line far
    // below its full text.
    const QFontMetricsF metrics(font());
    return {int(std::ceil(lineDot + lineSpacing + metrics.horizontalAdvance(QStringLiteral("W\u2026")))),
        int(std::ceil(metrics.height()))};
}

void ProjectLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // m_model is a QPointer and turns null when the model is destroyed, or is null before the
    // first setEntry(); the dot is grey then.
    const QColor dot = m_model ? m_model->projectColor(m_projectId, currentScheme()) : colorOf(palette::grey);
    paintProjectDot(p, QRectF(0, 0, lineDot, height()), dot, m_text.filled, lineDot);

    const QFontMetricsF metrics(font());
    const QRectF area(lineDot + lineSpacing, 0, textWidth(), height());
    p.setFont(font());
    p.setPen(colorOf(palette::textSecondary));
    if (showsClient()) {
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, m_text.title);
        const qreal titleWidth = metrics.horizontalAdvance(m_text.title);
        p.setPen(colorOf(palette::textTertiary));
        // The left edge moves by the title's advance, so the client follows directly in its own
        // colour.
        p.drawText(area.adjusted(titleWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, separator() + *m_text.client);
    } else {
        const QString shown = textFit::elided(
            m_text.title, area.width(), [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
    }
}

// ---- BillableMark ----

BillableMark::BillableMark(QWidget *parent)
    : PlainButton(QStringLiteral("$"), uiFont(11.5, QFont::Bold), palette::separator, parent)
{
    // The constructor sets the colour and name of the off state itself, because setOn(false)
    // returns early on a new mark.
    setFixedSize(14, 20);
    setAccessibleName(billableMarkName(false));
}

void BillableMark::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    setColor(on ? palette::amber : palette::separator);
    setAccessibleName(billableMarkName(on));
}

// ---- buttons ----

PlainButton *makeRevealButton(qreal size, QWidget *parent)
{
    auto *button = new PlainButton(Glyph::calendar, size, QFont::Normal, palette::textTertiary, 22, parent);
    button->setFixedSize(22, 20);
    button->setToolTip(QStringLiteral("Move in Calendar"));
    button->setAccessibleName(QStringLiteral("Move in Calendar"));
    return button;
}

PlainButton *makeTrashButton(qreal size, int height, const QString &help, QWidget *parent)
{
    auto *button = new PlainButton(Glyph::trash, size, QFont::Normal, palette::textTertiary, 22, parent);
    button->setFixedSize(22, height);
    button->setToolTip(help);
    button->setAccessibleName(QStringLiteral("Delete"));
    return button;
}

void setPlainToolTip(QWidget *widget, const QString &text)
{
    const QString tip = text.isEmpty() ? QString() : toolTipText(text);
    // Compared in the converted form, which is what the widget holds; comparing `text` itself
    // would miss matches whenever the conversion changes it.
    if (widget->toolTip() != tip)
        widget->setToolTip(tip);
}

// ---- DotLabelButton ----

DotLabelButton::DotLabelButton(qreal dotSize, const QFont &font, QWidget *parent)
    : QAbstractButton(parent)
    , m_dotSize(dotSize)
    , m_tone(palette::textSecondary)
{
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click leaves the keyboard focus where it was, for instance in
    // a typing field.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DotLabelButton::setLabel(const QString &text, const QColor &dot, bool filled, const DynColor &tone)
{
    // Kept apart from QAbstractButton's text, which would make an "&" in a
    // project's name a mnemonic shortcut.
    const bool resized = text != m_text;
    m_text = text;
    // Needed because the button's own text stays empty, and assistive tools would otherwise find
    // no name.
    setAccessibleName(text);
    // A finished colour, kept until the next setLabel(); the tone, in contrast, is resolved at
    // each paint.
    m_dot = dot;
    m_filled = filled;
    m_tone = tone;
    if (resized)
        updateGeometry();
    update();
}

QSize DotLabelButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // With a dot of 8 and a text of 50.2 this gives 64.2, then 65, then 66; paintEvent() takes off
    // 8 and the gap of 6 and has 52 for the text, so nothing is elided.
    return {int(std::ceil(m_dotSize + 6 + metrics.horizontalAdvance(m_text))) + 1,
        int(std::ceil(std::max(m_dotSize, metrics.height())))};
}

void DotLabelButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal dim = isDown() || !isEnabled() ? 0.5 : 1;
    paintProjectDot(p, QRectF(0, 0, m_dotSize, height()), withOpacity(m_dot, dim), m_filled, m_dotSize);
    const QRectF area(m_dotSize + 6, 0, width() - m_dotSize - 6, height());
    p.setFont(font());
    p.setPen(withOpacity(colorOf(m_tone), dim));
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(font()).elidedText(shownText::bounded(m_text), Qt::ElideRight, area.width()));
}

// ---- tones ----

namespace {

// Holds one widget's tone and reapplies it on a change of scheme. As a child of that widget it is
// deleted with it, so the plain pointer does not outlive its target.
class ToneKeeper : public QObject {
public:
    ToneKeeper(QWidget *widget, const DynColor &tone)
        : QObject(widget)
        , m_widget(widget)
        , m_tone(tone)
    {
        // Without Q_OBJECT, findChild<ToneKeeper *>() matches a QObject of whatever class, so this
        // name alone identifies the keeper. No other direct child of the widget may carry it.
        setObjectName(QStringLiteral("ToneKeeper"));
        connect(&Theme::instance(), &Theme::schemeChanged, this, &ToneKeeper::apply);
    }

    void setTone(const DynColor &tone)
    {
        m_tone = tone;
        apply();
    }

    void apply()
    {
        QPalette p = m_widget->palette();
        const QColor color = colorOf(m_tone);
        // Line edits draw with Text and labels with WindowText; setting both serves either kind.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Text, color);
            p.setColor(group, QPalette::WindowText, color);
        }
        p.setColor(QPalette::Disabled, QPalette::Text, withOpacity(color, 0.5));
        p.setColor(QPalette::Disabled, QPalette::WindowText, withOpacity(color, 0.5));
        m_widget->setPalette(p);
    }

private:
    QWidget *m_widget;
    DynColor m_tone;
};

} // namespace

void setTextTone(QWidget *widget, const DynColor &tone)
{
    // Direct children only, so that a container does not pick up the keeper of a field inside it.
    auto *keeper = widget->findChild<ToneKeeper *>(QStringLiteral("ToneKeeper"), Qt::FindDirectChildrenOnly);
    if (!keeper)
        keeper = new ToneKeeper(widget, tone);
    // Also needed for a new keeper, whose constructor stores the tone without applying it.
    keeper->setTone(tone);
}

// ---- HoverRow ----

HoverRow::HoverRow(QWidget *parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // Narrower than its content when the list is: its texts elide.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void HoverRow::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // The flag changes before the signal goes out, so a slot that reads hovering() sees the new
    // state, and a repeated enter emits nothing.
    if (!m_hovering) {
        m_hovering = true;
        update();
        emit hoveringChanged(true);
    }
}

void HoverRow::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (m_hovering) {
        m_hovering = false;
        update();
        emit hoveringChanged(false);
    }
}

bool HoverRow::hitButton(const QPoint &pos) const
{
    // When this is false, QAbstractButton ignores the mouse press and passes it on to the parent;
    // buttons inside the row still receive their own.
    return m_clickable && QAbstractButton::hitButton(pos);
}

void HoverRow::paintEvent(QPaintEvent *)
{
    // Child widgets are painted after their parent, so the highlight lies beneath the row's
    // contents.
    if (!m_hovering)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 9, 9);
    p.fillPath(shape, colorOf(palette::wash4));
}

// ---- typing fields ----

namespace {

class ModifiedReturnFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only key presses are swallowed. Qt offers a key to shortcuts before sending this event,
        // so a live shortcut still gets it; Return alone or with Shift goes on to the field.
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void dressLineInput(QLineEdit *edit, const QFont &font)
{
    edit->setFrame(false);
    edit->setFont(font);
    // A copy of the current palette, as in ToneKeeper::apply(), so this function and setTextTone()
    // can be called in either order.
    QPalette clear = edit->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(clear);
    // The field is the filter's parent and deletes it.
    edit->installEventFilter(new ModifiedReturnFilter(edit));
}

// ---- rows kept by key ----

void arrangeInLayout(QBoxLayout *layout, const std::vector<QWidget *> &order)
{
    // After step i, places 0 to i hold the first widgets of `order`. From A B C to C A B only C
    // moves, as A and B are then in place. A new widget has index -1 and is inserted; leftovers
    // end up behind. Each widget may appear only once.
    for (size_t i = 0; i < order.size(); ++i) {
        QWidget *widget = order[i];
        if (layout->indexOf(widget) != int(i)) {
            layout->removeWidget(widget);
            layout->insertWidget(int(i), widget);
        }
        widget->show();
    }
}

void retireFromLayout(QBoxLayout *layout, QWidget *widget)
{
    // Leaving the layout does not change the widget's parent, so without hiding it would stay
    // visible until its deletion.
    widget->hide();
    layout->removeWidget(widget);
    widget->deleteLater();
}

TrailingArea makeTrailingArea(qreal symbolSize, int trashHeight, const QString &deleteHelp, QWidget *parent)
{
    TrailingArea t;
    t.area = new QWidget(parent);
    // Exactly the two buttons of 22 side by side, which fit because margins and spacing are zero.
    t.area->setFixedWidth(44);
    t.row = new QHBoxLayout(t.area);
    t.row->setContentsMargins(0, 0, 0, 0);
    t.row->setSpacing(0);
    // The stretch takes the free room, so when one button is hidden the other stays at the
    // trailing edge.
    t.row->addStretch(1);
    t.reveal = makeRevealButton(symbolSize, t.area);
    t.trash = makeTrashButton(symbolSize, trashHeight, deleteHelp, t.area);
    t.row->addWidget(t.reveal);
    t.row->addWidget(t.trash);
    return t;
}
