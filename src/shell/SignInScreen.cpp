/*
 * Puts the sign-in card together and keeps it in step with its controller. What the user does
 * travels from the widgets' signals into the controller's setServer(), submit() and cancel(); what
 * comes of it returns through the controller's changed signal, on which follow() rereads the whole
 * state and writes it to the widgets. The spinner and the button's text listen to the same signal
 * through a connection of their own. The small classes at the top know nothing of the controller,
 * and the screen keeps no copy of the state.
 */
#include "shell/SignInScreen.h"

#include "controls/Fonts.h"
#include "controls/Glass.h"
#include "controls/Icons.h"
#include "controls/PlainButton.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "shell/ShellLabels.h"
#include "shell/SignInController.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <limits>

namespace {

// Every label of the screen keeps its role's colour through a change of scheme.
PlainLabel *label(const QString &text, const QFont &font, const DynColor &color)
{
    return paletteLabel(text, font, color);
}

// The card: glass in a rounded rectangle behind its content.
class GlassCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half pixel taken off each side puts the edge on pixel centres: a card 400 wide is
        // painted from 0.5 to 399.5.
        paintGlass(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 28);
    }
};

// The address field: a wash3 well with a wash7 hairline.
class WellField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter lives in a block of its own because it has to end before
            // QLineEdit::paintEvent() begins another: a widget takes one active painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // A quarter pixel is half the hairline's width, so the stroke's outer edge falls on
            // the widget's edge and isn't clipped.
            const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colorOf(palette::wash3));
            painter.drawRoundedRect(box, 10, 10);
            painter.setPen(QPen(colorOf(palette::wash7), 0.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 10, 10);
        }
        // The text and the cursor go on top of the well. The transparent style sheet and
        // setFrame(false), both set by SignInScreen, keep the base class from painting over it.
        QLineEdit::paintEvent(event);
    }
};

// The busy button's small progress indicator: a turning arc.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(14, 14);
        // 30 degrees every 80 ms make twelve steps, a full turn in 960 ms.
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs just while the spinner is shown, so hiding it also ends the repaints.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::ButtonText), 1.8, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles counter-clockwise in 1/16 degrees, so the negated start turns the arc
        // clockwise: at 30 degrees it starts at -480 and covers 4320, three quarters of the
        // circle.
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace

AppMark::AppMark(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(64, 64);
}

void AppMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();

    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0.11f, 0.12f, 0.16f));
    gradient.setColorAt(1, QColor::fromRgbF(0.04f, 0.045f, 0.06f));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(frame, 15, 15);

    const QRectF ring = frame.adjusted(14, 14, -14, -14);
    QColor faint(Qt::white);
    faint.setAlphaF(0.12f);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(faint, 5, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(ring);

    // Fractions of the circle from twelve o'clock, clockwise.
    struct Arc {
        qreal from, to;
        QColor color;
    };
    const Arc arcs[] = {
        {0, 0.3, QColor::fromRgbF(0.43f, 0.64f, 1.0f)},
        {0.33, 0.55, QColor::fromRgbF(1.0f, 0.6f, 0.35f)},
        {0.58, 0.7, QColor::fromRgbF(0.28f, 0.83f, 0.74f)},
    };
    for (const Arc &arc : arcs) {
        painter.setPen(QPen(arc.color, 5, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles run counter-clockwise from three o'clock, in 1/16 degrees.
        const int start = int((90 - arc.from * 360) * 16);
        // A negative span runs clockwise. The first arc starts at 90 * 16 = 1440, twelve o'clock,
        // and spans -0.3 * 360 * 16 = -1728, or 108 degrees.
        const int span = int(-(arc.to - arc.from) * 360 * 16);
        painter.drawArc(ring, start, span);
    }

    const QPointF centre = frame.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // With the centre at 32, 32 the hand reaches from y 20 to y 34, so its lower end lies under
    // the hub drawn next.
    painter.drawRoundedRect(QRectF(centre.x() - 1.5, centre.y() - 5 - 7, 3, 14), 1.5, 1.5);
    painter.drawEllipse(centre, 2.5, 2.5);
}

// The controller is made in the initialiser list because the body already reads its state for the
// field's first text.
SignInScreen::SignInScreen(AppModel *model, QWidget *parent)
    : QuorvaneBackground(parent)
    , m_controller(new SignInController(model, this))
    , m_card(new GlassCard(this))
{
    setObjectName(QStringLiteral("signInScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(m_card, 0, Qt::AlignHCenter);
    outer->addStretch();

    m_card->setFixedWidth(400);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(32, 32, 32, 32);
    card->setSpacing(22);

    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(new AppMark, 0, Qt::AlignHCenter);
    header->addWidget(
        label(QStringLiteral("Kestrelmoor"), uiFont(26, QFont::DemiBold), palette::textPrimary), 0, Qt::AlignHCenter);
    m_subtitle = label(QString(), uiFont(13), palette::textSecondary);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    header->addWidget(m_subtitle, 0, Qt::AlignHCenter);
    card->addLayout(header);

    auto *group = new QVBoxLayout;
    group->setSpacing(5);
    group->addWidget(label(QStringLiteral("Server"), uiFont(11, QFont::DemiBold), palette::textTertiary));
    m_field = new WellField;
    // The address a link brought is shown whole, not cut at QLineEdit's default maximum.
    m_field->setMaxLength(std::numeric_limits<int>::max());
    m_field->setObjectName(QStringLiteral("server"));
    m_field->setPlaceholderText(QStringLiteral("https://time.example.com"));
    m_field->setFrame(false);
    m_field->setFont(uiFont(14));
    m_field->setTextMargins(12, 0, 12, 0);
    m_field->setFixedHeight(36);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("background: transparent;"));
    m_field->setText(m_controller->state().server);
    group->addWidget(m_field);
    auto *help = label(
        QStringLiteral("The address you open Kestrelmoor at in your browser."), uiFont(11), palette::textTertiary);
    help->setWordWrap(true);
    group->addWidget(help);
    card->addLayout(group);

    m_error = label(QString(), uiFont(12), palette::red);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    card->addWidget(m_error);

    m_button = new QPushButton;
    m_button->setObjectName(QStringLiteral("signIn"));
    m_button->setDefault(true);
    // The height is set by hand because the button has no text of its own, and QPushButton's size
    // hint takes no account of the row laid out inside it.
    m_button->setMinimumHeight(30 + 10);
    auto *buttonRow = new QHBoxLayout(m_button);
    buttonRow->setContentsMargins(12, 0, 12, 0);
    buttonRow->setSpacing(8);
    auto *spinner = new Spinner;
    spinner->setObjectName(QStringLiteral("spinner"));
    auto *buttonText = new PlainLabel;
    buttonText->setFont(uiFont(14, QFont::DemiBold));
    buttonText->setAttribute(Qt::WA_TransparentForMouseEvents);
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The two stretches centre the spinner and the text as a pair. A hidden spinner takes no room
    // in the row, so the text is then centred alone.
    buttonRow->addStretch();
    buttonRow->addWidget(spinner);
    buttonRow->addWidget(buttonText);
    buttonRow->addStretch();
    card->addWidget(m_button);

    m_cancel = new PlainButton(QStringLiteral("Cancel"), uiFont(12), palette::textSecondary);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    card->addWidget(m_cancel, 0, Qt::AlignHCenter);

    auto *explanation = label(
        QStringLiteral("Your server's sign-in page opens, with your passkey or code if your account uses one. The "
                       "app keeps its own API token in your keyring, never your password, and works offline from a "
                       "local copy of your time."),
        uiFont(11), palette::textTertiary);
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setWordWrap(true);
    card->addWidget(explanation);

    // textEdited comes from the user's typing and not from setText(), so the text follow() writes
    // into the field doesn't come back as a new address.
    connect(m_field, &QLineEdit::textEdited, m_controller, &SignInController::setServer);
    connect(m_field, &QLineEdit::returnPressed, m_controller, &SignInController::submit);
    connect(m_button, &QPushButton::clicked, m_controller, &SignInController::submit);
    connect(m_cancel, &QAbstractButton::clicked, m_controller, &SignInController::cancel);
    connect(m_controller, &SignInController::changed, this, &SignInScreen::follow);
    follow();
    // Both widgets are locals of the constructor, out of follow()'s reach. With the spinner as
    // context, the connection ends when the spinner is destroyed.
    connect(m_controller, &SignInController::changed, spinner, [this, spinner, buttonText] {
        spinner->setVisible(m_controller->state().busy);
        buttonText->setText(m_controller->state().buttonText());
    });
    spinner->setVisible(false);
    buttonText->setText(m_controller->state().buttonText());
}

void SignInScreen::follow()
{
    const SignInFlow &state = m_controller->state();
    m_subtitle->setText(m_controller->subtitle());
    // The field follows the controller only when the address came from
    // elsewhere (a connect link): typing is never overwritten.
    if (m_field->text() != state.server)
        m_field->setText(state.server);
    m_field->setEnabled(!state.busy);
    m_error->setVisible(state.error.has_value());
    m_error->setText(state.error ? QStringLiteral("⚠ ") + *state.error : QString());
    m_button->setEnabled(state.canStart());
    m_cancel->setVisible(state.showsCancel());
    // Wrapped lines need their height for the card's width.
    m_card->setFixedHeight(m_card->layout()->heightForWidth(m_card->width()));
}

void SignInScreen::showEvent(QShowEvent *event)
{
    QuorvaneBackground::showEvent(event);
    // The insertion point goes into the field once the screen has settled.
    QTimer::singleShot(std::chrono::milliseconds(300), m_field, [field = m_field] { field->setFocus(); });
}
