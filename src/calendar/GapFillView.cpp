/*
 * Builds the gap form with its quick-entry line, choice controls and buttons, and keeps them in
 * step with a GapFillController that holds the draft. Picks made in the line or in the choice
 * controls go to the controller; when it reports a changed draft, refreshChoices() writes the
 * draft's values back into the controls. submit() passes the line's text to the controller, whose
 * done signal the form passes on. Colours are set by applyColors(), once at construction and again
 * on each scheme change.
 */
#include "calendar/GapFillView.h"

#include "calendar/DayText.h"
#include "calendar/EntryChoices.h"
#include "controls/Deferred.h"
// EntryControls.h asks its includer for the popover and the picker.
#include "controls/EntryControls.h"
#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/Popover.h"
#include "controls/ProjectPicker.h"
#include "controls/QuickEntryInput.h"
#include "controls/Theme.h"
#include "model/AppModel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The rounded well around the quick-entry line.
class LineWell : public QWidget {
public:
    explicit LineWell(QWidget *parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colorOf(palette::wash7), 0.5));
        p.setBrush(colorOf(palette::wash3));
        // The inset is half the 0.5 pen width, so the outline is not cut off at the widget's
        // edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    }
};

} // namespace

GapFillView::GapFillView(AppModel &model, const DayTimeline::Gap &gap, QWidget *parent)
    : QWidget(parent)
    , m_controller(new GapFillController(model, gap, this))
{
    setFixedWidth(formWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    m_header = dayLabel(m_controller->header(), 12, QFont::DemiBold, palette::textSecondary, this);
    column->addWidget(m_header);

    m_chrome = new LineWell(this);
    auto *well = new QHBoxLayout(m_chrome);
    well->setContentsMargins(8, 6, 8, 6);
    m_line = new QuickEntryInput(&model, m_chrome);
    // The suggestions hang under the well and start where the word starts.
    m_line->setAnchor(m_chrome, 8);
    m_line->setFrame(false);
    m_line->setFont(uiFont(13));
    m_line->setPlaceholderText(GapFill::placeholder());
    m_line->setAccessibleName(QStringLiteral("What were you working on"));
    well->addWidget(m_line);
    column->addWidget(m_chrome);

    auto *choices = new QHBoxLayout;
    choices->setSpacing(12);
    m_choices = new EntryChoices(model, this);
    choices->addWidget(m_choices->projectControl());
    choices->addWidget(m_choices->taskControl());
    choices->addWidget(m_choices->tagControl());
    choices->addStretch(1);
    choices->addWidget(m_choices->billableControl());
    column->addLayout(choices);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_add = new QPushButton(QStringLiteral("Add Entry"), this);
    // Return reaches the submit through the line alone: a default button
    // would submit a second time.
    for (QPushButton *button : {m_cancel, m_add}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setFont(uiFont(13));
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &GapFillView::done);
    connect(m_add, &QPushButton::clicked, this, &GapFillView::submit);
    // The line's Return that its suggestions did not take; the one key path.
    connect(m_line, &QuickEntryInput::submitted, this, &GapFillView::submit);
    // A project picked in the line goes to the controller, not straight to the choice controls, so
    // the draft stays the one source they are set from.
    connect(m_line, &QuickEntryInput::projectPicked, m_controller,
        [this](const Project &project) { m_controller->pickProject(project.id); });
    // The button's state is read from the controller at each change, so it comes back on when a
    // submit ends without done.
    connect(m_controller, &GapFillController::submittingChanged, this,
        [this] { m_add->setEnabled(!m_controller->isSubmitting()); });
    connect(m_controller, &GapFillController::done, this, &GapFillView::done);
    connect(m_controller, &GapFillController::draftChanged, this, &GapFillView::refreshChoices);
    connect(m_choices, &EntryChoices::projectPicked, m_controller, &GapFillController::pickProject);
    connect(m_choices, &EntryChoices::taskPicked, m_controller, &GapFillController::setTask);
    connect(m_choices, &EntryChoices::tagsChanged, m_controller, &GapFillController::setTags);
    connect(m_choices, &EntryChoices::billableChanged, m_controller, &GapFillController::setBillable);
    // The draft can stay the same while the catalog behind it changes, so the controls are set
    // again for that too.
    connect(&model, &AppModel::catalogChanged, this, &GapFillView::refreshChoices);
    connect(&Theme::instance(), &Theme::schemeChanged, this, &GapFillView::applyColors);
    // The signals above report only later changes, so the first colours and values are set by
    // hand.
    applyColors();
    refreshChoices();
}

void GapFillView::submit()
{
    m_controller->submit(m_line->text());
}

void GapFillView::refreshChoices()
{
    const EntryDraft &draft = m_controller->draft();
    // The billable value comes from the controller's own billable(), not from a field of the draft
    // as the other three do.
    m_choices->setValues(draft.projectId, draft.taskId, draft.tagIds, m_controller->billable());
}

void GapFillView::applyColors()
{
    tintText(m_header, palette::textSecondary);
    tintText(m_line, palette::textPrimary);
    // The palette is copied after the tint, so setting it back keeps the text colour; a copy taken
    // before tintText would undo it. The base stays transparent to let the well show through.
    QPalette p = m_line->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::PlaceholderText, colorOf(palette::textTertiary));
    m_line->setPalette(p);
}

void GapFillView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is requested through defer, not while the show event is still being handled, so that
    // typing can start in the line.
    defer(m_line, [line = m_line] { line->setFocus(Qt::PopupFocusReason); });
}

// Qt passes a key press on to the parent when the focused child ignores it, so this sees the keys
// that the line and the buttons left alone.
void GapFillView::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape closes the form; with Shift or another modifier it goes on to the base
    // class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit done();
        event->accept();
        return;
    }
    // Return on a focused button presses it: the buttons are no default
    // ones, so without this Return on "Add Entry" would do nothing. Once per
    // press, not again for each repeat of a held key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Enter on the numeric keypad carries KeypadModifier, which the test above masks out, so
        // both keys press the button. Return with Shift, Ctrl or Alt does not get here.
        for (QPushButton *button : {m_add, m_cancel}) {
            if (button->hasFocus()) {
                if (!event->isAutoRepeat() && button->isEnabled())
                    button->click();
                // A repeat, or Return on a disabled button, is accepted as well although it clicks
                // nothing; otherwise the key would travel on to the parent widgets.
                event->accept();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

QWidget *makeGapFillView(AppModel &model, const DayTimeline::Gap &gap, std::function<void()> done)
{
    auto *form = new GapFillView(model, gap);
    // With the form as context the callback lives no longer than the form. The form has no parent
    // yet, so its ownership passes to the caller.
    QObject::connect(form, &GapFillView::done, form, std::move(done));
    return form;
}
