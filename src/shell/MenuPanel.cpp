/*
 * Builds a fixed-width panel from three stacked pages (signed out, main, project choice) and keeps
 * the right one in front. page() works out the page from the model's sign-in state and
 * m_pickingProject, and choosePage() applies it to the stack, so it has to run after either of
 * them changes. The composer and the recent list both ask for a project through showProjectPage(),
 * which keeps the asking group in m_projectFor; pickProject() uses that to send the choice back.
 * Whatever leads out of the panel is emitted as a signal for its owner to act on.
 */
#include "shell/MenuPanel.h"

#include "controls/Fonts.h"
#include "controls/PlainButton.h"
#include "controls/PlainText.h"
#include "controls/ProjectPicker.h"
#include "controls/Shortcuts.h"
#include "controls/Theme.h"
#include "controls/ToastBar.h"
#include "model/AppModel.h"
#include "shell/ShellGlyphs.h"
#include "shell/ShellLabels.h"
#include "timer/RecentDaysList.h"
#include "timer/SyncBadge.h"
#include "timer/TimerComposer.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A one-pixel line in the wash5 colour.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    // The second fill lies over the first, so the separator colour shows only as far as wash5 is
    // translucent.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), colorOf(palette::separator));
        p.fillRect(rect(), colorOf(palette::wash5));
    }
};

// The layout makes `inner` a child of the new box, so hiding or deleting the box takes `inner`
// with it. The box itself has no parent until the caller puts it in a layout.
QWidget *padded(QWidget *inner, int left, int top, int right, int bottom)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(inner);
    return box;
}

} // namespace

MenuPanelParts MenuPanelParts::standard()
{
    MenuPanelParts parts;
    // Hands back the widget together with the function that gives it a project. That function
    // holds the bare pointer, so it may be called only while the composer exists.
    parts.composer = [](AppModel *model, std::function<void()> pickProject) {
        TimerComposer::Options options;
        options.large = true;
        options.onPickProject = std::move(pickProject);
        // No undo manager: the Undo of a changed start lives in the toast only.
        auto *composer = new TimerComposer(model, std::move(options));
        return Composer {composer, [composer](const std::optional<QString> &id) { composer->applyProject(id); }};
    };
    parts.recentList = [](AppModel *model, auto pickProject, auto reveal) -> QWidget * {
        RecentDaysList::Options options;
        options.shortcuts = true;
        options.maxHeight = MenuPanel::recentListHeight;
        options.onPickProject = std::move(pickProject);
        options.onReveal = std::move(reveal);
        return new RecentDaysList(model, std::move(options));
    };
    parts.syncBadge = [](AppModel *model) -> QWidget * { return new SyncBadge(model); };
    parts.projectPicker = [](AppModel *model, const std::optional<QString> &selected, auto pick, auto cancel) {
        auto *picker = new ProjectPicker(model, selected);
        // The picker is also the context of both connections, so neither callback can run once it
        // is destroyed.
        QObject::connect(picker, &ProjectPicker::picked, picker, pick);
        QObject::connect(picker, &ProjectPicker::cancelled, picker, cancel);
        return static_cast<QWidget *>(picker);
    };
    return parts;
}

// Fills only the empty slots: a caller that supplies just a recentList keeps it and gets the
// standard composer, badge and picker. The page builders rely on this, as they call the parts
// without checking them.
MenuPanelParts MenuPanelParts::completed(MenuPanelParts parts)
{
    MenuPanelParts stand = standard();
    if (!parts.composer)
        parts.composer = std::move(stand.composer);
    if (!parts.recentList)
        parts.recentList = std::move(stand.recentList);
    if (!parts.syncBadge)
        parts.syncBadge = std::move(stand.syncBadge);
    if (!parts.projectPicker)
        parts.projectPicker = std::move(stand.projectPicker);
    return parts;
}

MenuPanel::MenuPanel(AppModel *model, MenuPanelParts parts, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_parts(MenuPanelParts::completed(std::move(parts)))
{
    setFixedWidth(width);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget;
    layout->addWidget(m_pages);
    // The pages need m_pages and the completed m_parts, and choosePage() needs all three pages,
    // hence the order here.
    m_signedOut = makeSignedOutPage();
    m_main = makeMainPage();
    m_project = makeProjectPage();
    for (QWidget *page : {m_signedOut, m_main, m_project})
        m_pages->addWidget(page);

    // The footer's keys, while the panel is the active window.
    const auto add = [this](Shortcut which, auto action) {
        auto *shortcut = new QShortcut(keySequence(which), this);
        shortcut->setContext(Qt::WindowShortcut);
        // A key held down acts once instead of at every repeat.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    // Signed out, this key does nothing; the Sign In button is the way to the main window then.
    // The settings and quit keys below work on every page.
    add(Shortcut::openMain, [this] {
        if (page() != Page::SignedOut)
            openMain();
    });
    add(Shortcut::settings, [this] { openSettings(); });
    add(Shortcut::quit, [this] { emit quitRequested(); });

    connect(model, &AppModel::credentialsChanged, this, &MenuPanel::choosePage);
    connect(model, &AppModel::dbChanged, this, &MenuPanel::choosePage);
    choosePage();
}

// Sign-in is tested first, so m_pickingProject has no effect while signed out. A null model counts
// as signed out.
MenuPanel::Page MenuPanel::page() const
{
    if (!m_model || !m_model->isSignedIn())
        return Page::SignedOut;
    return m_pickingProject ? Page::Project : Page::Main;
}

QSize MenuPanel::sizeHint() const
{
    // The page shown decides; the stack would take the tallest.
    QWidget *current = m_pages->currentWidget();
    // The project page has a set height. Another page is asked for its height at the panel's width
    // if the two depend on each other, and for its plain size hint if not.
    const int height = current == m_project ? projectPageHeight
        : current->hasHeightForWidth()      ? current->heightForWidth(width)
                                            : current->sizeHint().height();
    return {width, height};
}

void MenuPanel::choosePage()
{
    QWidget *want = nullptr;
    switch (page()) {
    case Page::SignedOut:
        want = m_signedOut;
        break;
    case Page::Main:
        want = m_main;
        break;
    case Page::Project:
        want = m_project;
        break;
    }
    // Model signals that leave the page as it is stop here, without a new layout pass.
    if (m_pages->currentWidget() == want)
        return;
    // A stacked layout counts an Ignored page as zero high, so the hidden pages stop holding the
    // stack at the height of the tallest.
    for (QWidget *p : {m_signedOut, m_main, m_project})
        p->setSizePolicy(QSizePolicy::Preferred, p == want ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    m_pages->setCurrentWidget(want);
    // Announces that sizeHint() now gives another height.
    updateGeometry();
}

QWidget *MenuPanel::makeSignedOutPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(new ShellGlyphView(ShellGlyph::stopwatch, 28, 1.1, palette::textTertiary), 0, Qt::AlignHCenter);
    auto *title
        = paletteLabel(QStringLiteral("Sign in to start tracking"), uiFont(14, QFont::DemiBold), palette::textPrimary);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *signIn = new QPushButton(QStringLiteral("Sign In\u2026"));
    signIn->setObjectName(QStringLiteral("signIn"));
    signIn->setDefault(true);
    signIn->setFont(uiFont(13, QFont::Medium));
    signIn->setMinimumWidth(120);
    // The panel has no sign-in form of its own: this closes it and asks for the main window.
    connect(signIn, &QPushButton::clicked, this, &MenuPanel::openMain);
    layout->addWidget(signIn, 0, Qt::AlignHCenter);
    auto *quit = new PlainButton(QStringLiteral("Quit"), uiFont(13), palette::textTertiary);
    quit->setObjectName(QStringLiteral("quit"));
    connect(quit, &QAbstractButton::clicked, this, &MenuPanel::quitRequested);
    layout->addWidget(quit, 0, Qt::AlignHCenter);
    return page;
}

QWidget *MenuPanel::makeMainPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // No group is passed, which marks the coming choice as the composer's own.
    m_composer = m_parts.composer(m_model, [this] { showProjectPage(std::nullopt); });
    layout->addWidget(padded(m_composer.widget, 16, 16, 16, 16));

    // The toast bar hides itself while there is no toast; its box follows.
    auto *toast = new ToastBar(m_model);
    // The margins belong to the box, so hiding the box removes the 10 pixels under the toast as
    // well.
    auto *toastBox = padded(toast, 12, 0, 12, 10);
    // The panel's window follows the height: it hears of it through our size hint.
    const auto followToast = [this, toast, toastBox] {
        toastBox->setVisible(toast->toast().has_value());
        updateGeometry();
    };
    // followToast reads the toast from the bar, not from the model. Queued, it runs after the
    // signal's direct receivers have finished.
    connect(m_model, &AppModel::toastChanged, toastBox, followToast, Qt::QueuedConnection);
    // No signal has come yet, so the first state is read from the model.
    toastBox->setVisible(m_model->toast().has_value());
    layout->addWidget(toastBox);

    layout->addWidget(new Divider);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 10, 16, 4);
    header->addWidget(paletteLabel(QStringLiteral("Start again"), uiFont(11, QFont::DemiBold), palette::textTertiary));
    header->addStretch();
    header->addWidget(paletteLabel(recentsRangeText(), uiFont(11), palette::separator));
    layout->addLayout(header);

    // A group sent back by the list opens the project page for that group; a single entry is
    // revealed in the calendar.
    QWidget *recent = m_parts.recentList(
        m_model, [this](const RecentDays::Group &group) { showProjectPage(group); },
        [this](const TimeEntry &entry) { reveal(entry); });
    // Set on the widget as well as in the standard options, so the limit also holds for a list
    // supplied by the caller.
    recent->setMaximumHeight(recentListHeight);
    layout->addWidget(padded(recent, 6, 0, 6, 6));

    layout->addWidget(new Divider);

    auto *footer = new QWidget;
    footer->setFixedHeight(40);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(14);
    row->addWidget(m_parts.syncBadge(m_model));
    row->addStretch();
    // Adds a button to the footer row and returns it for connecting. The tooltip includes the
    // shortcut, while the accessible name is the help text alone.
    const auto button = [&](ShellGlyph glyph, const QString &name, const QString &help, Shortcut key) {
        auto *b = new ShellGlyphButton(glyph, 15, palette::textSecondary, 24);
        b->setObjectName(name);
        b->setToolTip(toolTipText(withShortcut(help, key)));
        b->setAccessibleName(help);
        row->addWidget(b);
        return b;
    };
    connect(button(ShellGlyph::window, QStringLiteral("open"), QStringLiteral("Open Kestrelmoor"), Shortcut::openMain),
        &QAbstractButton::clicked, this, &MenuPanel::openMain);
    connect(button(ShellGlyph::gear, QStringLiteral("settings"), QStringLiteral("Settings"), Shortcut::settings),
        &QAbstractButton::clicked, this, &MenuPanel::openSettings);
    connect(button(ShellGlyph::power, QStringLiteral("quit"), QStringLiteral("Quit Kestrelmoor"), Shortcut::quit),
        &QAbstractButton::clicked, this, &MenuPanel::quitRequested);
    layout->addWidget(footer);
    return page;
}

// Builds only the header and an empty slot; showProjectPage() puts a picker into the slot each
// time the page is opened.
QWidget *MenuPanel::makeProjectPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 12, 14, 0);
    auto *back = new PlainButton(QStringLiteral("\u2039 Back"), uiFont(13), palette::textSecondary);
    back->setObjectName(QStringLiteral("back"));
    // Has to match the spacing that ends the header: 14 + 50 on the left equals 50 + 14 on the
    // right.
    back->setFixedWidth(50);
    connect(back, &QAbstractButton::clicked, this, &MenuPanel::showMainPage);
    header->addWidget(back);
    header->addStretch();
    header->addWidget(paletteLabel(QStringLiteral("Project"), uiFont(13, QFont::DemiBold), palette::textPrimary));
    header->addStretch();
    header->addSpacing(50); // balances the back button, so the title stays centred
    layout->addLayout(header);
    m_pickerSlot = new QVBoxLayout;
    m_pickerSlot->setContentsMargins(0, 8, 0, 0);
    // The stretch gives the picker all the height left under the header.
    layout->addLayout(m_pickerSlot, 1);
    return page;
}

void MenuPanel::showProjectPage(std::optional<RecentDays::Group> group)
{
    if (!m_model || !m_model->isSignedIn())
        return;
    // The choice to mark comes from the group's latest entry if a group asked, else from the
    // running entry if it has a project, else from the draft.
    std::optional<QString> selected;
    if (group)
        selected = group->latest().projectId;
    else if (m_model->running() && m_model->running()->projectId)
        selected = m_model->running()->projectId;
    else
        selected = m_model->draft().projectId;
    // `group` is moved from here, so `selected` has to be read before this line.
    m_projectFor = std::move(group);
    m_pickingProject = true;
    // A fresh picker each time: its search starts empty and marks the current choice.
    delete m_picker;
    m_picker = m_parts.projectPicker(
        m_model, selected, [this](const std::optional<QString> &id) { pickProject(id); }, [this] { showMainPage(); });
    m_pickerSlot->addWidget(m_picker);
    choosePage();
    // Comes after choosePage(), because a widget on a hidden page gets the keyboard focus only
    // once it is shown.
    m_picker->setFocus();
}

void MenuPanel::showMainPage()
{
    // Both are cleared together: a group left in m_projectFor would receive a project later picked
    // for the composer.
    m_pickingProject = false;
    m_projectFor.reset();
    choosePage();
}

void MenuPanel::pickProject(const std::optional<QString> &projectId)
{
    // With a group waiting, the project goes to the group's entries in one bulkEdit call, so a
    // group of three is one call and not three. Otherwise it goes to the composer. An empty
    // projectId is passed on as it is.
    if (m_model && m_projectFor) {
        m_model->bulkEdit(
            m_projectFor->entries, [this, projectId](TimeEntry &entry) { m_model->applyProject(entry, projectId); });
    } else if (m_composer.applyProject) {
        m_composer.applyProject(projectId);
    }
    // The picker may be what called: it goes on the next turn.
    if (m_picker)
        m_picker->deleteLater();
    // Last, since it resets m_projectFor, whose entries are used above.
    showMainPage();
}

void MenuPanel::reveal(const TimeEntry &entry)
{
    if (!m_model)
        return;
    // Set before the main window is asked for, so the target is already in the model when the
    // window opens. The new id makes a second reveal of the same entry differ from the first.
    m_model->setCalendarReveal(CalendarReveal {entry.id, m_model->days().dayKey(entry.startAt), QUuid::createUuid()});
    emit closeRequested();
    emit openMainRequested();
}

void MenuPanel::openMain()
{
    // The panel is told to close before the window is requested; reveal() and openSettings() keep
    // the same order.
    emit closeRequested();
    emit openMainRequested();
}

void MenuPanel::openSettings()
{
    emit closeRequested();
    emit openSettingsRequested();
}
