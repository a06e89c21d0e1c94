/*
 * Builds the popover form that adds an entry in a gap: a header, one text line and two buttons,
 * wired to a GapFillController that is the form's child. Return in the line and a click on m_add
 * both end in submit(), which hands the line's text to the controller. The controller's signals
 * come back to switch m_add off during a submit and to pass on done, which m_cancel emits
 * directly. gapFillForm() creates the form and ties the caller's callback to that signal.
 */
#include "calendar/GapFillForm.h"

#include "calendar/BlockLook.h"
#include "calendar/CanvasPopovers.h"
#include "controls/Deferred.h"
#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "model/AppModel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The rounded field around the quick-entry line.
class LineChrome : public QWidget {
public:
    explicit LineChrome(QWidget *parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen strokes half its width to each side of the path, so the 0.5 outline needs a 0.25
        // inset to stay wholly inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        p.setPen(QPen(colorOf(palette::wash7), 0.5));
        p.setBrush(colorOf(palette::wash3));
        p.drawRoundedRect(r, 8, 8);
    }
};

} // namespace

GapFillForm::GapFillForm(AppModel &model, const DayTimeline::Gap &gap, QLineEdit *line, QWidget *parent)
    : QWidget(parent)
    , m_controller(new GapFillController(model, gap, this))
    , m_line(line ? line : new QLineEdit)
{
    setFixedWidth(formWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    m_header = new PlainLabel(m_controller->header(), this);
    m_header->setFont(uiFont(12, QFont::DemiBold));
    QPalette headerPalette = m_header->palette();
    headerPalette.setColor(QPalette::WindowText, colorOf(palette::textSecondary));
    m_header->setPalette(headerPalette);
    column->addWidget(m_header);

    auto *chrome = new LineChrome(this);
    auto *chromeRow = new QHBoxLayout(chrome);
    chromeRow->setContentsMargins(8, 6, 8, 6);
    // Either line, the caller's or the new one made without a parent, becomes a child of the
    // chrome here and is deleted with it.
    m_line->setParent(chrome);
    m_line->setFrame(false);
    m_line->setFont(uiFont(13));
    m_line->setPlaceholderText(GapFill::placeholder());
    m_line->setAccessibleName(QStringLiteral("What were you working on"));
    QPalette linePalette = m_line->palette();
    // The line paints no background of its own, so the chrome's fill shows through.
    linePalette.setColor(QPalette::Base, Qt::transparent);
    m_line->setPalette(linePalette);
    chromeRow->addWidget(m_line);
    column->addWidget(chrome);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_add = new QPushButton(QStringLiteral("Add Entry"), this);
    // Return reaches the form through the line only: a default button would
    // submit a second time.
    for (QPushButton *button : {m_cancel, m_add}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &GapFillForm::done);
    connect(m_add, &QPushButton::clicked, this, &GapFillForm::submit);
    connect(m_line, &QLineEdit::returnPressed, this, &GapFillForm::submit);
    connect(m_controller, &GapFillController::submittingChanged, this,
        [this] { m_add->setEnabled(!m_controller->isSubmitting()); });
    connect(m_controller, &GapFillController::done, this, &GapFillForm::done);
}

void GapFillForm::submit()
{
    m_controller->submit(m_line->text());
}

void GapFillForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The focus request goes through defer instead of running inside the show event. It captures
    // the line itself, not the form.
    defer(m_line, [line = m_line] { line->setFocus(Qt::PopupFocusReason); });
}

QWidget *gapFillForm(AppModel &model, const DayTimeline::Gap &gap, std::function<void()> done)
{
    auto *form = new GapFillForm(model, gap);
    // The form is also the connection's context, so the callback goes away with it. The form is
    // returned without a parent: the caller has to give it one or delete it.
    QObject::connect(form, &GapFillForm::done, form, std::move(done));
    return form;
}
