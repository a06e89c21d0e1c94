/*
 * Keeps one text line equal to the model's draft description and shows what the line is understood
 * to mean as chips and a hint. Typing goes through textEdited into the draft; a draft changed
 * elsewhere comes back through draftChanged into the input. Both end in refresh, which works out a
 * look from the text and the model and touches the widgets when it differs from the last one.
 * Submitting goes to the model's shared DraftCommit, so the busy rule there holds across controls.
 */
#include "timer/QuickEntryField.h"

#include "controls/Fonts.h"
#include "controls/PaintBands.h"
#include "controls/QuickEntryInput.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "timer/DraftCommit.h"
#include "timer/TimerKit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr int lineHeight = 44;
constexpr int lineMinimumWidth = 220;

QColor chipColor(const QuickEntryChip &chip)
{
    switch (chip.kind) {
    case QuickEntryChip::Kind::Project:
        return colorOf(projectColor(chip.projectColor, currentScheme()));
    case QuickEntryChip::Kind::Tag:
        return colorOf(palette::blue);
    case QuickEntryChip::Kind::Duration:
        // Durations share the return below, which also gives any value outside the listed kinds a
        // colour.
        break;
    }
    return colorOf(palette::amber);
}

} // namespace

// ---- chip ----

QuickEntryChipView::QuickEntryChipView(QWidget *parent)
    : QWidget(parent)
{
    setFont(uiFont(12, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QuickEntryChipView::setChip(const QuickEntryChip &chip)
{
    if (m_chip == chip)
        return;
    // Compared before m_chip is overwritten. A new colour under the same text needs a repaint but
    // no new layout.
    const bool resized = chip.text != m_chip.text;
    m_chip = chip;
    setAccessibleName(chip.text);
    if (resized)
        updateGeometry();
    update();
}

QSize QuickEntryChipView::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The 14 is the 7 pixels that paintEvent leaves free on either side. Rounding up keeps the
    // text from being cut: an advance of 40.2 gives 54.2 and so a width of 55.
    return {int(std::ceil(metrics.horizontalAdvance(m_chip.text) + 14)), int(std::ceil(metrics.height() + 6))};
}

void QuickEntryChipView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Looked up at each paint, so no colour of an older scheme is kept.
    const QColor color = chipColor(m_chip);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 7, 7);
    p.fillPath(shape, withOpacity(color, 0.18));
    p.setFont(font());
    p.setPen(color);
    p.drawText(QRectF(rect()).adjusted(7, 0, -7, 0), Qt::AlignCenter, m_chip.text);
}

// ---- the line ----

QuickEntryField::QuickEntryField(AppModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setFixedHeight(lineHeight);
    setMinimumWidth(lineMinimumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(12, 0, 12, 0);
    m_row->setSpacing(6);
    m_input = new QuickEntryInput(model, this);
    dressLineInput(m_input, uiFont(13));
    // The suggestions hang under the whole line, from where the typed word starts.
    m_input->setAnchor(this, 12);
    m_input->setAccessibleName(QuickEntryLook::accessibleName());
    connect(m_input, &QuickEntryInput::submitted, this, &QuickEntryField::submit);
    m_row->addWidget(m_input, 1);
    m_hint = new ToneLabel(QString(), uiFont(11), palette::textTertiary, this);
    m_row->addWidget(m_hint);

    // textEdited fires for the person's edits and not for setText, so text written by draftChanged
    // doesn't come back as an edit.
    connect(m_input, &QLineEdit::textEdited, this, &QuickEntryField::textEdited);
    if (m_model) {
        m_input->setText(m_model->draft().description);
        connect(m_model, &AppModel::draftChanged, this, &QuickEntryField::draftChanged);
        // These change the look while the text stays the same, for instance when a timer starts or
        // a project is renamed.
        for (auto changed : {&AppModel::runningChanged, &AppModel::catalogChanged, &AppModel::quickEntryPinsChanged})
            connect(m_model, changed, this, &QuickEntryField::refresh);
    }
    connect(&Theme::instance(), &Theme::schemeChanged, this, [this] { update(); });
    refresh();
}

std::vector<QuickEntryChipView *> QuickEntryField::chipViews() const
{
    return m_chips;
}

QSize QuickEntryField::sizeHint() const
{
    return {std::max(lineMinimumWidth, QWidget::sizeHint().width()), lineHeight};
}

void QuickEntryField::submit()
{
    // The returned task is dropped on purpose of the flow: a QCoro task starts at once and runs on
    // without its handle. The input is cleared through the draft, not here.
    if (m_model)
        DraftCommit::of(m_model)->submitLine(m_input->text());
}

void QuickEntryField::textEdited(const QString &text)
{
    // The line is the draft's description: one value.
    if (m_model && m_model->draft().description != text) {
        // Works on a copy of the whole draft, so the fields besides the description keep their
        // values.
        EntryDraft draft = m_model->draft();
        draft.description = text;
        m_model->setDraft(draft);
    }
    refresh();
}

void QuickEntryField::draftChanged()
{
    // Setting equal text would still move the cursor to the end, which would disturb someone
    // typing in the middle of the line.
    if (m_model && m_input->text() != m_model->draft().description)
        m_input->setText(m_model->draft().description);
    refresh();
}

void QuickEntryField::refresh()
{
    if (!m_model)
        return;
    const QString text = m_input->text();
    QuickEntryLook look = QuickEntryLook::of(text, m_model->running().has_value(), *m_model);
    // A look equal to the last one leaves the widgets alone, which makes it cheap to call this
    // from several signals for one change.
    if (look == m_look)
        return;
    m_look = std::move(look);
    if (m_input->placeholderText() != m_look.placeholder)
        m_input->setPlaceholderText(m_look.placeholder);

    // Chips are kept by what they stand for, so a tick of typing moves no widget it need not.
    std::vector<QuickEntryChipView *> kept;
    for (const QuickEntryChip &chip : m_look.chips) {
        // A view that is taken over has its slot set to null, so two chips with the same key can't
        // share one view, and what is left in m_chips afterwards is no longer needed. Going from
        // keys A, B to B, C keeps the view of B, makes one for C and retires that of A.
        auto found = std::find_if(m_chips.begin(), m_chips.end(),
            [&](QuickEntryChipView *view) { return view && view->chip().key == chip.key; });
        QuickEntryChipView *view = nullptr;
        if (found != m_chips.end()) {
            view = *found;
            *found = nullptr;
        } else {
            view = new QuickEntryChipView(this);
        }
        // A reused view may have the same key but a new text or colour, so it gets the chip as
        // well.
        view->setChip(chip);
        kept.push_back(view);
    }
    for (QuickEntryChipView *gone : m_chips) {
        if (gone)
            retireFromLayout(m_row, gone);
    }
    m_chips = std::move(kept);
    // The chips follow the field, which keeps the first place.
    std::vector<QWidget *> order {m_input};
    order.insert(order.end(), m_chips.begin(), m_chips.end());
    arrangeInLayout(m_row, order);
    m_hint->setText(m_look.hint);
    // A hidden label takes no room in the row, so an empty hint leaves the width to the input.
    m_hint->setVisible(!m_look.hint.isEmpty());
}

void QuickEntryField::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset is half of the 0.5 wide pen, so the outline's outer edge falls on the widget's
    // edge and isn't clipped.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
    paintInBands(p, rect(), [&] {
        p.fillPath(shape, colorOf(palette::wash3));
        p.strokePath(shape, QPen(colorOf(palette::wash7), 0.5));
    });
}
