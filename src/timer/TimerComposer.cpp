/*
 * Lays out the composing view in three rows and wires its widgets to a TimerComposerController,
 * which holds the text and decides what each action does. Edits go from a widget's signal to a
 * controller slot and, through the model's and the controller's signals, come back to showText,
 * showValues and showCaption, which write the current state into the widgets. The view itself
 * stores no timer data. The controller is built before the view connects to the model, and the
 * refreshes of the text depend on that order.
 */
#include "timer/TimerComposer.h"

#include "controls/EntryControls.h"
#include "controls/Fonts.h"
#include "controls/Popover.h"
#include "controls/ProjectPicker.h"
#include "controls/QuickEntryInput.h"
#include "controls/Shortcuts.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "timer/StartStopButton.h"
#include "timer/TimerKit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// The field's chrome: a wash3 well, outlined in blue while the field has the keyboard.
class FieldChrome : public QWidget {
public:
    explicit FieldChrome(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // paintEvent looks its colours up each time, so a new scheme needs only a repaint.
        connect(&Theme::instance(), &Theme::schemeChanged, this, [this] { update(); });
    }

    // The test for an unchanged value spares a repaint when focus is reported twice.
    void setFocused(bool focused)
    {
        if (m_focused == focused)
            return;
        m_focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path, so the path is inset by half the line to keep the whole
        // outline inside the widget. Focused, the line is 1 wide and the path lies 0.5 in,
        // covering 0 to 1; otherwise it is 0.5 wide, lies 0.25 in and covers 0 to 0.5.
        const qreal line = m_focused ? 1 : 0.5;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 11, 11);
        p.fillPath(shape, colorOf(palette::wash3));
        const QColor edge = m_focused ? withOpacity(colorOf(palette::blue), 0.55) : colorOf(palette::wash7);
        p.strokePath(shape, QPen(edge, line));
    }

private:
    bool m_focused = false;
};

} // namespace

TimerComposer::TimerComposer(AppModel *model, Options options, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    // Made first, because its constructor connects to the model's runningChanged. Qt calls slots
    // in the order of connection, so the controller has already taken over a new entry's text when
    // this view's own handler below reads it.
    m_controller = new TimerComposerController(model, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Row 1: the field.
    auto *chrome = new FieldChrome(this);
    m_chrome = chrome;
    auto *chromeRow = new QHBoxLayout(chrome);
    chromeRow->setContentsMargins(12, 0, 12, 0);
    m_input = new QuickEntryInput(model, chrome);
    dressLineInput(m_input, uiFont(15, QFont::Medium));
    m_input->setAnchor(chrome, 12);
    m_input->setAccessibleName(TimerComposerController::accessibleName());
    // eventFilter learns from this when the line gains or loses the keyboard.
    m_input->installEventFilter(this);
    connect(m_input, &QuickEntryInput::submitted, m_controller, &TimerComposerController::submit);
    // The field has put the "@" token in the line and pinned it.
    connect(m_input, &QuickEntryInput::projectPicked, m_controller,
        [this](const Project &project) { m_controller->pickProject(project.id); });
    chromeRow->addWidget(m_input);
    column->addWidget(chrome);

    // Row 2: the controls.
    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    // One of the two project controls is made and the other pointer stays null, which is why
    // showValues tests each before using it.
    if (options.onPickProject) {
        m_projectButton = new DotLabelButton(8, uiFont(12), this);
        m_projectButton->setToolTip(TimerComposerController::projectTooltip());
        connect(m_projectButton, &QAbstractButton::clicked, this, options.onPickProject);
        // With the window context the key works wherever the focus is in the button's window, the
        // description line included.
        m_projectShortcut = new QShortcut(keySequence(Shortcut::pickProject), m_projectButton);
        m_projectShortcut->setContext(Qt::WindowShortcut);
        // Held, it would open and close the picker by turns.
        m_projectShortcut->setAutoRepeat(false);
        connect(m_projectShortcut, &QShortcut::activated, this, options.onPickProject);
        controls->addWidget(m_projectButton);
    } else {
        m_projectPicker = new ProjectButton(model, this);
        connect(m_projectPicker, &ProjectButton::picked, m_controller, &TimerComposerController::pickProject);
        controls->addWidget(m_projectPicker);
    }
    m_taskMenu = new TaskMenu(model, this);
    connect(m_taskMenu, &TaskMenu::picked, m_controller, &TimerComposerController::pickTask);
    controls->addWidget(m_taskMenu);
    m_tagMenu = new TagMenu(model, this);
    connect(m_tagMenu, &TagMenu::changed, m_controller, &TimerComposerController::setTags);
    controls->addWidget(m_tagMenu);
    controls->addStretch(1);
    m_billable = new BillableToggle(this);
    connect(m_billable, &BillableToggle::changed, m_controller, &TimerComposerController::setBillable);
    controls->addWidget(m_billable);
    column->addLayout(controls);

    // Row 3: the elapsed time, its caption, and the button.
    auto *elapsedRow = new QHBoxLayout;
    elapsedRow->setSpacing(12);
    m_elapsed = new ElapsedField(model, options.undoManager, options.large ? 34 : 26, options.large ? 168 : 132, this);
    m_elapsed->setPreview(options.previewElapsed);
    // The labels are made without a parent; adding them to the caption's layout makes them its
    // children.
    auto *caption = new QWidget;
    auto *captionRow = new QHBoxLayout(caption);
    captionRow->setContentsMargins(0, 0, 0, 0);
    captionRow->setSpacing(6);
    m_caption = new ToneLabel(QString(), uiFont(11.5), palette::textTertiary);
    m_captionDot = new ToneLabel(QStringLiteral("\u00B7"), uiFont(11.5), palette::textTertiary);
    m_earned = new ToneLabel(QString(), uiFont(11.5, QFont::Normal, true), palette::amber);
    captionRow->addWidget(m_caption);
    captionRow->addWidget(m_captionDot);
    captionRow->addWidget(m_earned);
    captionRow->addStretch(1);
    m_elapsed->setIdleCaption(caption);
    elapsedRow->addWidget(m_elapsed, 0, Qt::AlignVCenter);
    elapsedRow->addStretch(1);
    m_startStop = new StartStopButton(model, options.large ? 52 : 44, this);
    elapsedRow->addWidget(m_startStop, 0, Qt::AlignVCenter);
    // The button's shadow margin is not spacing.
    elapsedRow->setContentsMargins(0, 0, -StartStopButton::shadowMargin, 0);
    column->addLayout(elapsedRow);

    // textEdited reports only what the person types. textChanged would also fire for the setText
    // in showText and send the controller's own text back to it.
    connect(m_input, &QLineEdit::textEdited, m_controller, &TimerComposerController::setText);
    connect(m_controller, &TimerComposerController::textChanged, this, &TimerComposer::showText);
    connect(m_controller, &TimerComposerController::focusedChanged, this, [this] {
        // When Return ended the editing, the controller is already unfocused here. The clearFocus
        // below then sends a FocusOut whose setFocused(false) changes nothing, so the text is not
        // applied a second time.
        static_cast<FieldChrome *>(m_chrome)->setFocused(m_controller->focused());
        // After Return while a timer runs the composer gives the keyboard up.
        if (!m_controller->focused() && m_input->hasFocus())
            m_input->clearFocus();
    });
    if (m_model) {
        // showText is needed even when the text stays the same, because the placeholder differs
        // between an idle and a running timer.
        connect(m_model, &AppModel::runningChanged, this, [this] {
            showText();
            showValues();
            showCaption();
        });
        // Only the controls follow the draft here; a change of the composer's text arrives through
        // textChanged.
        connect(m_model, &AppModel::draftChanged, this, &TimerComposer::showValues);
        // A catalog change can alter the project's label and colour, and also what has been
        // earned, hence the caption too.
        connect(m_model, &AppModel::catalogChanged, this, [this] {
            showValues();
            showCaption();
        });
        // The tick changes the caption's figures only.
        connect(m_model, &AppModel::nowChanged, this, &TimerComposer::showCaption);
    }
    // The project's colour is resolved for the scheme and handed to the button as a finished
    // value, so it has to be set again.
    connect(&Theme::instance(), &Theme::schemeChanged, this, &TimerComposer::showValues);
    showText();
    showValues();
    showCaption();
}

void TimerComposer::applyProject(const std::optional<QString> &projectId)
{
    m_controller->applyProject(projectId);
}

// Runs after each keystroke as well, when line and controller already agree. The comparison
// matters then: QLineEdit::setText moves the cursor to the end, so writing an equal text back
// would throw the person out of the middle of a word.
void TimerComposer::showText()
{
    if (m_input->text() != m_controller->text())
        m_input->setText(m_controller->text());
    const QString placeholder = m_controller->placeholder();
    if (m_input->placeholderText() != placeholder)
        m_input->setPlaceholderText(placeholder);
}

// Writes the running entry's values, or the draft's, into the controls. Task and project are set
// together because the task menu is given both.
void TimerComposer::showValues()
{
    if (!m_model)
        return;
    const std::optional<QString> projectId = m_controller->projectId();
    if (m_projectPicker)
        m_projectPicker->setProject(projectId);
    m_taskMenu->setValue(projectId, m_controller->taskId());
    m_tagMenu->setTagIds(m_controller->tagIds());
    m_billable->setOn(m_controller->billable());
    if (m_projectButton) {
        // Without a project the label drops to the tertiary tone and the dot is told that there is
        // none.
        m_projectButton->setLabel(m_controller->projectText(), m_model->projectColor(projectId, currentScheme()),
            projectId.has_value(), projectId ? palette::textSecondary : palette::textTertiary);
    }
}

// The separating dot and the amount come and go together. Without earnings the old amount stays in
// the hidden label, so it must be set before it is seen again, as happens here in the same call.
void TimerComposer::showCaption()
{
    const TimerComposerController::Caption caption = m_controller->caption();
    m_caption->setText(caption.text);
    m_captionDot->setVisible(caption.earned.has_value());
    m_earned->setVisible(caption.earned.has_value());
    if (caption.earned)
        m_earned->setText(*caption.earned);
}

bool TimerComposer::eventFilter(QObject *watched, QEvent *event)
{
    // Only the input is watched, and the event is never swallowed: the base class's answer is
    // returned, so the line edit still handles its own focus change.
    if (watched == m_input) {
        if (event->type() == QEvent::FocusIn) {
            m_controller->setFocused(true);
        } else if (event->type() == QEvent::FocusOut) {
            // Qt has already moved the focus when FocusOut is delivered, so
            // QApplication::focusWidget() names the new holder, or null when no widget of the
            // application has it.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Opening the composer's own menus or suggestions is not leaving it.
            if (TimerComposerController::isLeaving(reason, QApplication::focusWidget(), this))
                m_controller->setFocused(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}
