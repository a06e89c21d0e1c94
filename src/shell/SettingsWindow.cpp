/*
 * Builds the two settings tabs once and then keeps them in step with three sources: the stored
 * settings and login item, read again on each present(); the model's credentials and pending
 * changes, followed by signals; and the hot key's problem. Controls write straight through in
 * their handlers, so code that only displays a state has to keep those handlers quiet. Signing out
 * runs from the question through signOut() to a coroutine that may outlive the window.
 */
#include "shell/SettingsWindow.h"

#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "shell/GlobalHotKey.h"
#include "shell/LaunchAtLogin.h"
#include "shell/MenuPanel.h"
#include "shell/SettingsTexts.h"
#include "shell/ShellDialogs.h"
#include "shell/ShellLabels.h"
#include "shell/ShellSettings.h"
#include "shell/Updater.h"
#include "shell/WindowPlacement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A caption line under a control: secondary grey, or red for a failure.
PlainLabel *caption(const QString &text, const DynColor &color)
{
    PlainLabel *label = paletteLabel(text, uiFont(11), color);
    // The window has a fixed width, so long texts and error messages must wrap.
    label->setWordWrap(true);
    return label;
}

QGroupBox *section(const QString &title = QString())
{
    auto *box = new QGroupBox(title);
    return box;
}

// The arguments are taken by value because the coroutine's frame must own them across the wait;
// references could dangle once signOut() has returned.
QCoro::Task<void> runSignOut(QPointer<AppModel> model, std::function<void()> done)
{
    // Not the window's: closing it does not stop the sign-out.
    if (model)
        co_await model->signOut();
    // Also reached when the model is already gone, so that the caller can end its signing-out
    // state.
    done();
}

} // namespace

// The model must not be null here: its environment supplies the settings. Later it may go away,
// which is why the other methods test m_model.
SettingsWindow::SettingsWindow(AppModel *model, Services services, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_model(model)
    , m_services(std::move(services))
    , m_settings(model->environment().settings)
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Kestrelmoor Settings"));
    // Closing the settings must not end the application, even when no other window is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Has to come before makeAccount(), which calls the factory without a check.
    if (!m_services.syncBadge)
        m_services.syncBadge = MenuPanelParts::standard().syncBadge;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget;
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(makeGeneral(), QStringLiteral("General"));
    m_tabs->addTab(makeAccount(), QStringLiteral("Account"));
    layout->addWidget(m_tabs);
    setFixedSize(480, 560);

    connect(model, &AppModel::credentialsChanged, this, &SettingsWindow::followCredentials);
    connect(model, &AppModel::pendingIdsChanged, this, &SettingsWindow::followPending);
    connect(model, &AppModel::credentialsNotKeptChanged, this, &SettingsWindow::followCredentials);
    // The signals tell only of later changes, so the first state is filled in by hand. Both tabs
    // must exist by now: followCredentials() writes to the week picker on General as well as to
    // the Account page.
    followCredentials();
    followPending();
    readSystemState();
}

// Makes the General tab with its handlers but without the stored values; readSystemState() fills
// those in at the end of the constructor and on each present().
QWidget *SettingsWindow::makeGeneral()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(12);

    // Login and hot key.
    auto *login = section();
    auto *loginLayout = new QVBoxLayout(login);
    m_launch = new QCheckBox(SettingsTexts::launchAtLoginLabel());
    // toggled also fires for a change made by code, so whoever sets this switch only to show the
    // state must block its signals.
    connect(m_launch, &QCheckBox::toggled, this, &SettingsWindow::setLaunchAtLogin);
    m_launchError = caption(QString(), palette::red);
    m_launchError->hide();
    m_hotKey = new QCheckBox(SettingsTexts::hotKeyLabel());
    connect(m_hotKey, &QCheckBox::toggled, this, [this](bool on) {
        m_settings->setValue(ShellSettings::hotKeyEnabled, on);
        if (m_services.hotKey)
            m_services.hotKey->setEnabled(on);
        // Called here as well as on problemChanged, because the line also depends on the switch:
        // turning it off hides a problem that has not itself changed.
        followHotKey();
    });
    m_hotKeyProblem = caption(QString(), palette::red);
    m_hotKeyProblem->hide();
    if (m_services.hotKey)
        connect(m_services.hotKey, &GlobalHotKey::problemChanged, this, &SettingsWindow::followHotKey);
    // The casts give the list one element type; the pointers are of different classes.
    for (QWidget *w : {static_cast<QWidget *>(m_launch), static_cast<QWidget *>(m_launchError),
             static_cast<QWidget *>(m_hotKey), static_cast<QWidget *>(m_hotKeyProblem)})
        loginLayout->addWidget(w);
    layout->addWidget(login);

    // Look and week.
    auto *look = section();
    auto *lookForm = new QFormLayout(look);
    m_appearance = new QComboBox;
    const QStringList labels = SettingsTexts::appearanceLabels();
    const QStringList values = SettingsTexts::appearanceValues();
    // The stored value travels as the item's data, so the handler below needs no table from index
    // to value.
    for (qsizetype i = 0; i < labels.size(); ++i)
        m_appearance->addItem(labels.at(i), values.at(i));
    // activated fires only for a choice by the person, so readSystemState() can set the index
    // without storing anything.
    connect(m_appearance, &QComboBox::activated, this, [this] {
        const QString raw = m_appearance->currentData().toString();
        m_settings->setValue(ShellSettings::appearance, raw);
        Theme::instance().setAppearance(appearanceFromRawValue(raw).value_or(Appearance::system));
    });
    lookForm->addRow(QStringLiteral("Appearance"), m_appearance);
    m_weekStart = new QComboBox;
    // The data is the override handed to the model, with -1 for the account's own day. This item
    // must stay first, since followCredentials() rewrites the text of item 0 once the account is
    // known.
    m_weekStart->addItem(SettingsTexts::accountWeekStartLabel(std::nullopt), -1);
    m_weekStart->addItem(QStringLiteral("Sunday"), 0);
    m_weekStart->addItem(QStringLiteral("Monday"), 1);
    connect(m_weekStart, &QComboBox::activated, this, [this] {
        if (m_model)
            m_model->setWeekStartOverride(m_weekStart->currentData().toInt());
    });
    lookForm->addRow(QStringLiteral("Week starts on"), m_weekStart);
    layout->addWidget(look);

    // The idle question.
    auto *idle = section();
    auto *idleLayout = new QVBoxLayout(idle);
    m_idle = new QCheckBox(SettingsTexts::idleSwitchLabel());
    idleLayout->addWidget(m_idle);
    auto *stepperRow = new QHBoxLayout;
    m_idleMinutesLabel = new QLabel;
    m_idleMinutesLabel->setTextFormat(Qt::PlainText);
    m_idleMinutes = new QSpinBox;
    // Set before valueChanged is connected: a spin box moves its value into a new range, and that
    // move must not be stored as a choice.
    m_idleMinutes->setRange(ShellSettings::fewestIdleMinutes, ShellSettings::mostIdleMinutesShown);
    m_idleMinutes->setSingleStep(1);
    stepperRow->addWidget(m_idleMinutesLabel);
    stepperRow->addStretch();
    stepperRow->addWidget(m_idleMinutes);
    idleLayout->addLayout(stepperRow);
    idleLayout->addWidget(caption(SettingsTexts::idleFooter(), palette::textSecondary));
    connect(m_idle, &QCheckBox::toggled, this, [this](bool on) {
        m_settings->setValue(ShellSettings::idleEnabled, on);
        m_idleMinutes->setEnabled(on);
        m_idleMinutesLabel->setEnabled(on);
    });
    connect(m_idleMinutes, &QSpinBox::valueChanged, this, [this](int minutes) {
        m_settings->setValue(ShellSettings::idleMinutes, minutes);
        m_idleMinutesLabel->setText(SettingsTexts::idleStepperLabel(minutes));
    });
    layout->addWidget(idle);

    // Software updates.
    auto *updates = section();
    auto *updatesLayout = new QVBoxLayout(updates);
    m_automaticUpdates = new QCheckBox(SettingsTexts::automaticUpdatesLabel());
    connect(m_automaticUpdates, &QCheckBox::toggled, this, [this](bool on) {
        if (m_services.updater)
            m_services.updater->setAutomaticallyChecks(on);
    });
    m_checkForUpdates = new QPushButton(SettingsTexts::checkForUpdatesLabel());
    // Without an updater the button stays disabled, as nothing is connected to its click.
    const auto followCanCheck
        = [this] { m_checkForUpdates->setEnabled(m_services.updater && m_services.updater->canCheck()); };
    if (m_services.updater) {
        connect(m_services.updater, &Updater::canCheckChanged, this, followCanCheck);
        connect(m_checkForUpdates, &QPushButton::clicked, m_services.updater, &Updater::checkForUpdates);
    }
    // canCheckChanged reports only changes, so the button needs its first state now.
    followCanCheck();
    updatesLayout->addWidget(m_automaticUpdates);
    updatesLayout->addWidget(m_checkForUpdates, 0, Qt::AlignLeft);
    layout->addWidget(updates);
    layout->addStretch();
    return page;
}

// Makes both pages of the Account tab at once, signed out and signed in. Later changes only switch
// pages and fill labels, so no widget is rebuilt when someone signs in or out.
QWidget *SettingsWindow::makeAccount()
{
    m_account = new QStackedWidget;

    auto *signedOut = new QWidget;
    auto *signedOutLayout = new QVBoxLayout(signedOut);
    signedOutLayout->setContentsMargins(18, 18, 18, 18);
    m_notSignedIn = caption(SettingsTexts::notSignedIn(), palette::textSecondary);
    m_notSignedIn->setFont(uiFont(13));
    signedOutLayout->addWidget(m_notSignedIn);
    signedOutLayout->addStretch();
    // Must be added first: followCredentials() finds this page as widget 0.
    m_account->addWidget(signedOut);

    m_accountFacts = new QWidget;
    auto *layout = new QVBoxLayout(m_accountFacts);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(12);

    auto *facts = section();
    auto *form = new QFormLayout(facts);
    // Adds a row and returns its empty label for followCredentials() to fill. The text can be
    // selected, so that a server or an email can be copied.
    const auto value = [form](const QString &label) {
        auto *v = new PlainLabel;
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label, v);
        return v;
    };
    m_name = value(QStringLiteral("Name"));
    m_email = value(QStringLiteral("Email"));
    m_organization = value(QStringLiteral("Organization"));
    m_server = value(QStringLiteral("Server"));
    m_timeZone = value(QStringLiteral("Time zone"));
    layout->addWidget(facts);
    m_credentialsNotKept = caption(AppModel::credentialsNotKeptText(), palette::orange);
    m_credentialsNotKept->setObjectName(QStringLiteral("credentialsNotKept"));
    m_credentialsNotKept->setWordWrap(true);
    layout->addWidget(m_credentialsNotKept);

    auto *sync = section();
    auto *syncForm = new QFormLayout(sync);
    syncForm->addRow(QStringLiteral("Sync"), m_services.syncBadge(m_model));
    m_waitingLabel = new QLabel(QStringLiteral("Waiting to sync"));
    m_waitingValue = new PlainLabel;
    syncForm->addRow(m_waitingLabel, m_waitingValue);
    auto *syncNow = new QPushButton(QStringLiteral("Sync Now"));
    syncNow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    syncNow->setObjectName(QStringLiteral("syncNow"));
    connect(syncNow, &QPushButton::clicked, this, [this] {
        // The button stays enabled in every state, so the click itself checks that there is a
        // session to sync with.
        if (!m_model || !m_model->isSignedIn() || m_model->sessionEnded())
            return;
        m_model->startLive();
        m_model->requestSync();
    });
    syncForm->addRow(QString(), syncNow);
    layout->addWidget(sync);

    auto *out = section();
    auto *outLayout = new QVBoxLayout(out);
    m_signOut = new QPushButton(QStringLiteral("Sign Out\u2026"));
    m_signOut->setObjectName(QStringLiteral("signOut"));
    followPaletteColor(m_signOut, QPalette::ButtonText, palette::red);
    // The button only opens the question; signOut() runs from the answer.
    connect(m_signOut, &QPushButton::clicked, this, &SettingsWindow::confirmSignOut);
    outLayout->addWidget(m_signOut, 0, Qt::AlignLeft);
    outLayout->addWidget(caption(SettingsTexts::signOutFooter(), palette::textSecondary));
    layout->addWidget(out);
    layout->addStretch();
    m_account->addWidget(m_accountFacts);
    return m_account;
}

void SettingsWindow::present(const QWidget *over)
{
    // Read before showing, so that the window does not appear with old values.
    readSystemState();
    // A window already open stays where the person put it and is only raised.
    if (!isVisible()) {
        // Some window managers put a window without a parent in a corner
        // of the screen; this one belongs over the window it was asked from.
        const bool onWindow = over && over->isVisible() && !over->isMinimized();
        const QScreen *screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
        // The window it was asked from comes first, then the screen's free area. With no screen at
        // all the rectangle is invalid, and the place is left to the window manager.
        const QRect anchor = onWindow ? over->frameGeometry() : screen ? screen->availableGeometry() : QRect();
        if (anchor.isValid()) {
            QRect frame(QPoint(0, 0), frameGeometry().size());
            // On a free area of 1920 by 1040 at the origin, a frame of 480 by 560 gets its top
            // left corner at 720, 240. Over a window near an edge it could stick out, so
            // fitToScreens() has the last word.
            frame.moveCenter(anchor.center());
            QList<QRect> screens;
            for (const QScreen *each : QGuiApplication::screens())
                screens.append(each->availableGeometry());
            move(fitToScreens(frame, screens, frame.size()).topLeft());
        }
    }
    show();
    raise();
    activateWindow();
}

void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    // Only the bare key: Escape with a modifier goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsWindow::showTab(int index)
{
    m_tabs->setCurrentIndex(index);
}

void SettingsWindow::readSystemState()
{
    // Read again each time the window opens: another program, or the
    // person, may have changed the login item or the settings meanwhile.
    {
        // Without the block, showing the state would run setLaunchAtLogin() and write the login
        // item again.
        const QSignalBlocker block(m_launch);
        m_launch->setChecked(LaunchAtLogin::isEnabled());
    }
    m_launchError->hide();
    {
        const QSignalBlocker block(m_hotKey);
        m_hotKey->setChecked(ShellSettings::hotKeyIsEnabled(*m_settings));
    }
    // The blocked switch did not run its handler, so the problem line is brought up to date here.
    followHotKey();
    // The enum's number serves as the index, so its order must match appearanceValues().
    m_appearance->setCurrentIndex(int(appearanceSetting(*m_settings)));
    const int override = m_model ? m_model->weekStartOverride() : -1;
    // From override to position in the list: 0 (Sunday) is item 1, 1 (Monday) is item 2, and
    // anything else is item 0, the account's setting.
    m_weekStart->setCurrentIndex(override == 0 ? 1 : override == 1 ? 2 : 0);
    const bool idle = ShellSettings::idleIsEnabled(*m_settings);
    m_idle->setChecked(idle);
    // toggled fires only when the switch really changes, so the stepper's state is set here for
    // the case that it does not.
    m_idleMinutes->setEnabled(idle);
    m_idleMinutesLabel->setEnabled(idle);
    // Whole minutes, rounded down: 330 seconds give 5. The clamp then keeps the number within what
    // the stepper can show.
    const int minutes = int(std::clamp<qint64>(ShellSettings::idleThresholdSeconds(*m_settings) / 60,
        ShellSettings::fewestIdleMinutes, ShellSettings::mostIdleMinutesShown));
    {
        // The shown number may be rounded or clamped. Unblocked, it would be stored in place of
        // the exact threshold just by opening the window.
        const QSignalBlocker block(m_idleMinutes);
        m_idleMinutes->setValue(minutes);
    }
    // The label's text normally comes from the blocked valueChanged handler.
    m_idleMinutesLabel->setText(SettingsTexts::idleStepperLabel(minutes));
    {
        // Showing the stored choice must not pass it to the updater as a new one.
        const QSignalBlocker block(m_automaticUpdates);
        m_automaticUpdates->setChecked(ShellSettings::checksForUpdatesAutomatically(*m_settings));
    }
}

void SettingsWindow::followHotKey()
{
    // Why the key cannot be had, under its switch, while it is switched on.
    const std::optional<QString> problem
        = m_services.hotKey && m_hotKey->isChecked() ? m_services.hotKey->problem() : std::nullopt;
    m_hotKeyProblem->setText(problem.value_or(QString()));
    m_hotKeyProblem->setVisible(problem.has_value());
}

void SettingsWindow::setLaunchAtLogin(bool on)
{
    // Services may name another program to start at login; otherwise it is the running one.
    const QString executable
        = m_services.executable.isEmpty() ? QCoreApplication::applicationFilePath() : m_services.executable;
    if (const std::optional<QString> error = LaunchAtLogin::setEnabled(on, executable)) {
        m_launchError->setText(*error);
        m_launchError->show();
        // The switch shows what the desktop will do; putting it back is no
        // request to change the login item again.
        const QSignalBlocker block(m_launch);
        // Read back rather than inverted from `on`, since after a failure only the system knows
        // which state holds.
        m_launch->setChecked(LaunchAtLogin::isEnabled());
        return;
    }
    m_launchError->hide();
}

void SettingsWindow::followCredentials()
{
    // The two branches differ in type, so the result is a temporary copy, which the const
    // reference keeps alive to the end of the method.
    const std::optional<Credentials> &credentials = m_model ? m_model->credentials() : std::nullopt;
    m_weekStart->setItemText(0,
        SettingsTexts::accountWeekStartLabel(
            credentials ? std::optional<int>(credentials->me.user.weekStart) : std::nullopt));
    m_account->setCurrentWidget(credentials ? m_accountFacts : m_account->widget(0));
    // Credentials exist only when the model does, so the left side guards the use of m_model on
    // the right.
    m_credentialsNotKept->setVisible(credentials && m_model->credentialsNotKept());
    // The labels keep their old texts when signed out; their page is no longer the current one.
    if (!credentials)
        return;
    const User &user = credentials->me.user;
    m_name->setText(user.name);
    m_email->setText(user.email);
    const std::optional<Membership> membership = credentials->membership();
    // An account without a membership gets an empty line, not the organization shown before.
    m_organization->setText(membership ? membership->orgName : QString());
    m_server->setText(credentials->server);
    m_timeZone->setText(user.timezone);
}

// At 0 both halves of the row disappear, so the form shows no "0 changes".
void SettingsWindow::followPending()
{
    const qsizetype pending = m_model ? m_model->pendingIds().size() : 0;
    m_waitingLabel->setVisible(pending > 0);
    m_waitingValue->setVisible(pending > 0);
    m_waitingValue->setText(SettingsTexts::waitingToSync(pending));
}

QMessageBox *SettingsWindow::confirmSignOut()
{
    // One question at a time: a second call returns the open box, and while a sign-out runs there
    // is normally none, so the result may be null. Callers must expect that.
    if (m_confirmation || m_signingOut || !m_model)
        return m_confirmation;
    const qsizetype pending = m_model->pendingIds().size();
    const SettingsTexts::SignOutConfirmation texts = SettingsTexts::signOutConfirmation(pending);
    QMessageBox *box
        = plainMessageBox(QMessageBox::Warning, QStringLiteral("Sign Out"), texts.title, texts.message, this);
    box->setObjectName(QStringLiteral("signOutConfirmation"));
    QPushButton *destructive = box->addButton(texts.button, QMessageBox::DestructiveRole);
    destructive->setObjectName(QStringLiteral("signOutConfirmed"));
    QPushButton *cancel = box->addButton(QMessageBox::Cancel);
    // Cancel answers both Enter and Escape, so a stray key does not sign out.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);

    // The count the texts tell, and the count they told when the button went down.
    auto shown = std::make_shared<qsizetype>(pending);
    // Shared pointers, because the handlers below use the counts long after this method has
    // returned.
    auto atPress = std::make_shared<qsizetype>(pending);
    // A change may become pending while the question is up (a push that
    // stalls): the question says so at once.
    connect(m_model, &AppModel::pendingIdsChanged, box, [this, box, destructive, shown] {
        const qsizetype now = m_model ? m_model->pendingIds().size() : 0;
        // The ids may change while their number stays the same; the texts depend on the number
        // alone.
        if (now == *shown)
            return;
        *shown = now;
        const SettingsTexts::SignOutConfirmation texts = SettingsTexts::signOutConfirmation(now);
        box->setText(texts.title);
        box->setInformativeText(texts.message);
        destructive->setText(texts.button);
    });
    // A click ends on release, and the texts can change while the button is held. If it went down
    // at 2 changes and a third arrives before release, atPress stays 2 though the box already says
    // 3, and the click handler asks again.
    connect(destructive, &QPushButton::pressed, box, [shown, atPress] { *atPress = *shown; });
    connect(destructive, &QPushButton::clicked, this, [this, atPress] {
        // Consent covers what was shown when the button was pressed: changes
        // that came after it are asked about again, not lost.
        if (m_model && m_model->pendingIds().size() > *atPress) {
            // This box is on its way out.
            m_confirmation = nullptr;
            // m_confirmation had to be cleared first, or this call would only return the old box.
            // The new question starts from the current count.
            confirmSignOut();
            return;
        }
        signOut();
    });
    m_confirmation = box;
    // open() returns at once, unlike exec(), so the model keeps working and the count can change
    // while the question is up.
    box->open();
    return box;
}

void SettingsWindow::signOut()
{
    // Tested again, since the model may have gone while the question was open.
    if (m_signingOut || !m_model)
        return;
    // Set before the coroutine starts: it runs at once up to its first wait and may even finish
    // there, and its reset to false must come last.
    setSigningOut(true);
    // The callback holds a guarded pointer, because the window may be destroyed before the
    // sign-out ends.
    runSignOut(m_model, [self = QPointer<SettingsWindow>(this)] {
        if (self)
            self->setSigningOut(false);
    });
}

void SettingsWindow::setSigningOut(bool on)
{
    m_signingOut = on;
    // Flag and button change together: the button keeps the person from asking twice, the flag
    // stops calls from code.
    m_signOut->setEnabled(!on);
}
