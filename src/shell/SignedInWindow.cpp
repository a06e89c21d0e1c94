/*
 * Lays out the signed-in window, a toolbar over a splitter with sidebar, detail and timeline, and
 * runs its navigation. m_nav holds the section and the day being shown; m_context publishes the
 * day and the week to the screens, which call back through its pin, openDay, step and goToToday. A
 * navigation changes m_nav first, then calls sectionShown() if the section may have changed, and
 * daysMoved() last, which updates the context, the buttons and the title. The timeline's
 * visibility takes another path: the detail's width goes to m_fitter, whose changed signal runs
 * applyFitting().
 */
#include "shell/SignedInWindow.h"

#include "controls/DatePicker.h"
#include "controls/Fonts.h"
#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "controls/Popover.h"
#include "controls/Shortcuts.h"
#include "controls/Theme.h"
#include "controls/ThinScrollBar.h"
#include "controls/ToastBar.h"
#include "model/AppModel.h"
#include "shell/ShellLabels.h"
#include "shell/ShellSettings.h"
#include "shell/TimelineInspector.h"

#include <QAction>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int sidebarIdeal = 240;
constexpr int inspectorMin = 260;
constexpr int inspectorMax = 380;

PlainLabel *caption(const QString &text)
{
    return paletteLabel(text, uiFont(11, QFont::DemiBold), palette::textTertiary);
}

} // namespace

// The order of the body matters. The saved section is read before the fitter that starts from it,
// and the toolbar, the splitter and the overlay are all built before the closing calls to
// sectionShown(), daysMoved() and applyFitting(), which write to them.
SignedInWindow::SignedInWindow(AppModel *model, UndoManager *undoManager, std::shared_ptr<QSettings> settings,
    TimelineFitter::Clock clock, QWidget *parent)
    : QuorvaneBackground(parent)
    , m_model(model)
    , m_undoManager(undoManager)
    , m_settings(std::move(settings))
    , m_context(new SectionContext(this))
{
    setObjectName(QStringLiteral("signedInWindow"));
    // A section that was never saved, or whose saved text isn't recognised, falls back to the Day.
    m_nav.section = mainSectionFrom(m_settings->value(ShellSettings::section).toString()).value_or(MainSection::Day);
    // m_settings is passed here and not the parameter, which was moved from in the initialiser
    // list. The clock is moved on in turn, so it can't be used below this line.
    m_fitter = std::make_unique<TimelineFitter>(m_settings, m_nav.section, std::move(clock));
    m_todayKey = WindowNavigation::todayKey(model->days(), model->now());

    // Pinning changes the day and leaves the section alone, so daysMoved() is enough here.
    m_context->pin = [this](const QString &day) {
        m_nav.pin(day, m_model->days(), m_model->now());
        daysMoved();
    };
    // Opening a day may also change the section. sectionShown() goes first so that a screen it has
    // to make already exists when daysMoved() emits daysChanged().
    m_context->openDay = [this](const QString &day) {
        m_nav.openDay(day, m_model->days(), m_model->now());
        sectionShown();
        daysMoved();
        giveKeysToSection();
    };
    m_context->step = [this](int n) { step(n); };
    m_context->goToToday = [this] { goToToday(); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    makeToolBar();
    column->addWidget(m_toolBar);

    // The panes are later addressed by index, which follows from the order they are added in: 0 is
    // the sidebar, 1 the detail, 2 the timeline. A pane put in between would shift the stretch
    // factors and every use of sizes().
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setHandleWidth(1);
    m_splitter->setChildrenCollapsible(false);
    column->addWidget(m_splitter, 1);
    m_splitter->addWidget(makeSidebar());

    m_detail = new QWidget;
    m_detail->setObjectName(QStringLiteral("detail"));
    // The window hides the timeline before the detail gets this narrow.
    m_detail->setMinimumWidth(400);
    m_screens = new QStackedWidget(m_detail);
    auto *detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(m_screens);
    // The overlay is a child of the detail but not in its layout, so it floats over the screens.
    // No layout gives it a size or a place; placeOverlay() does both.
    m_overlay = new QWidget(m_detail);
    auto *overlayColumn = new QVBoxLayout(m_overlay);
    overlayColumn->setContentsMargins(20, 0, 20, 16);
    overlayColumn->setSpacing(10);
    m_toastBar = new ToastBar(model, m_overlay);
    m_toastBar->setMaximumWidth(520);
    overlayColumn->addWidget(m_toastBar, 0, Qt::AlignHCenter);
    QWidget *dock = ViewFactories::timerDock(model, undoManager);
    dock->setParent(m_overlay);
    overlayColumn->addWidget(dock);
    m_detail->installEventFilter(this);
    m_overlay->installEventFilter(this);
    m_splitter->addWidget(m_detail);

    m_inspector = new TimelineInspector(model, undoManager, m_context);
    m_inspector->setMinimumWidth(inspectorMin);
    m_inspector->setMaximumWidth(inspectorMax);
    m_splitter->addWidget(m_inspector);
    // This exempts the timeline from setChildrenCollapsible(false) above. Dragged below its
    // minimum width it snaps to 0, which the splitterMoved handler takes as a wish to hide it.
    m_splitter->setCollapsible(2, true);
    // The detail alone has a stretch factor, so a wider window gives its extra width to the detail
    // while the side panes keep theirs.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    m_splitter->setSizes({sidebarIdeal, 1000, m_inspectorWidth});
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = m_splitter->sizes();
        // A hidden pane also reports size 0. Without the visibility test, moving the sidebar's
        // handle while the timeline is hidden would count as dragging the timeline shut. A width
        // above 0 is remembered, and applyFitting() restores it at the next showing.
        if (m_inspector->isVisible() && sizes.value(2) == 0)
            m_fitter->setPresented(false);
        else if (sizes.value(2) > 0)
            m_inspectorWidth = sizes.value(2);
    });

    connect(m_fitter.get(), &TimelineFitter::changed, this, &SignedInWindow::applyFitting);
    connect(model, &AppModel::nowChanged, this, [this] {
        // The shown days move with the day and the first weekday only.
        const QString today = m_model->todayKey();
        const int weekStart = m_model->weekStart();
        if (today == m_todayKey && weekStart == m_tickWeekStart)
            return;
        if (today != m_todayKey) {
            // The navigation gets both the old and the new key, so m_todayKey may be overwritten
            // only after this call.
            m_nav.todayChanged(m_todayKey, today);
            m_todayKey = today;
        }
        m_tickWeekStart = weekStart;
        daysMoved();
    });
    connect(model, &AppModel::calendarRevealChanged, this, [this] {
        if (!m_model->calendarReveal())
            return;
        m_nav.reveal(m_model->calendarReveal(), m_model->days(), m_model->now());
        sectionShown();
        daysMoved();
        giveKeysToSection();
    });
    // The web address depends on the credentials, and daysMoved() is where the browser action is
    // shown, hidden and given its tooltip.
    connect(model, &AppModel::credentialsChanged, this, &SignedInWindow::daysMoved);
    // The icons are drawn with a colour read at the time they are made, so a change of scheme has
    // to make them again.
    connect(&Theme::instance(), &Theme::schemeChanged, this, [this] {
        m_previous->setIcon(glyphIcon(Glyph::chevronLeft, colorOf(palette::textSecondary), 14));
        m_next->setIcon(glyphIcon(Glyph::chevronRight, colorOf(palette::textSecondary), 14));
        m_goToDate->setIcon(glyphIcon(Glyph::calendar, colorOf(palette::textSecondary), 14));
        paintSectionIcons();
    });

    // A reveal set before this window existed sends no signal to it, so it is picked up here,
    // ahead of the first sectionShown().
    if (model->calendarReveal())
        m_nav.reveal(model->calendarReveal(), model->days(), model->now());
    sectionShown();
    daysMoved();
    applyFitting();
}

void SignedInWindow::paintSectionIcons()
{
    // In the accent colour, as a sidebar's symbols are, and in the selected
    // text's colour on the selected row; made again with the scheme.
    const QColor ink = colorOf(palette::blue);
    const QColor selectedInk = m_sections->palette().color(QPalette::HighlightedText);
    const Glyph glyphs[] = {Glyph::dayTimeline, Glyph::tableCells, Glyph::calendar};
    // The glyphs are matched to the rows by position, Day, Week, Calendar, so a change in the
    // order of the rows has to be made here too.
    for (int i = 0; i < m_sections->count() && i < 3; ++i) {
        QIcon icon = glyphIcon(glyphs[i], ink, 16);
        const QIcon selected = glyphIcon(glyphs[i], selectedInk, 16);
        // Each size of the second icon is added to the first under the Selected mode, so that one
        // QIcon serves both states and the list picks the ink by itself.
        for (const QSize &size : selected.availableSizes())
            icon.addPixmap(selected.pixmap(size), QIcon::Selected);
        m_sections->item(i)->setIcon(icon);
    }
}

QWidget *SignedInWindow::makeSidebar()
{
    auto *sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setMinimumWidth(210);
    sidebar->setMaximumWidth(320);
    auto *column = new QVBoxLayout(sidebar);
    column->setContentsMargins(10, 10, 10, 0);
    column->setSpacing(6);

    m_sections = new QListWidget;
    m_sections->setObjectName(QStringLiteral("sections"));
    m_sections->setFrameShape(QFrame::NoFrame);
    m_sections->setFont(uiFont(13));
    m_sections->viewport()->setAutoFillBackground(false);
    m_sections->setAutoFillBackground(false);
    for (const QString &name : {QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Calendar")})
        m_sections->addItem(name);
    m_sections->setIconSize(QSize(16, 16));
    paintSectionIcons();
    // This comes to 94 pixels: three rows at the height of 30 given by their size hints below, and
    // 4 to spare.
    m_sections->setFixedHeight(3 * 30 + 4);
    // The three rows always fit: no bar, however the style measures them.
    m_sections->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int i = 0; i < 3; ++i)
        m_sections->item(i)->setSizeHint(QSize(0, 30));
    m_sections->item(0)->setToolTip(shortcutText(Shortcut::daySection));
    // A click picks a section without taking the keyboard (it goes on to the
    // section); Tab reaches the list, and then its arrows move through the
    // sections for as long as the person stays in it.
    m_sections->setFocusPolicy(Qt::TabFocus);
    connect(m_sections, &QListWidget::currentRowChanged, this, [this](int row) {
        // A row of -1 means the selection was lost. Setting the row again runs this handler a
        // second time with a valid row, and as the section is unchanged, showSection() then does
        // no more than pass on the keyboard.
        if (row < 0) {
            // One section always stays selected.
            m_sections->setCurrentRow(int(m_nav.section));
            return;
        }
        // The arrow keys move the row with the focus in the list and no mouse button down. The
        // keyboard then stays here, or the first arrow press would send the next one to the
        // section. A click, even in a focused list, has the button down and passes the keyboard
        // on.
        const bool byKeys = m_sections->hasFocus() && QGuiApplication::mouseButtons() == Qt::NoButton;
        showSection(allMainSections[size_t(row)], !byKeys);
    });
    // A click on the section already shown gives it the keyboard back.
    connect(m_sections, &QListWidget::itemClicked, this, [this] { giveKeysToSection(); });
    column->addWidget(m_sections);

    auto *daySection = new QShortcut(keySequence(Shortcut::daySection), this);
    connect(daySection, &QShortcut::activated, this, [this] { setSection(MainSection::Day); });

    column->addSpacing(8);
    column->addWidget(caption(QStringLiteral("Start again")));
    // The rows keep their own height, a wrapped title's second line
    // included: in a short window the list scrolls rather than squeezing
    // them. The room left stays below them.
    auto *rows = new QWidget;
    auto *rowsColumn = new QVBoxLayout(rows);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    rowsColumn->addWidget(ViewFactories::startAgainList(m_model));
    rowsColumn->addStretch(1);
    auto *startAgain = new QScrollArea;
    startAgain->setObjectName(QStringLiteral("startAgain"));
    startAgain->setFrameShape(QFrame::NoFrame);
    // The rows take the viewport's width and at least its height, which gives the stretch below
    // them its spare room.
    startAgain->setWidgetResizable(true);
    startAgain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    startAgain->setAutoFillBackground(false);
    startAgain->viewport()->setAutoFillBackground(false);
    makeThin(startAgain->verticalScrollBar());
    startAgain->setWidget(rows);
    rows->setAutoFillBackground(false); // the scroll area filled it
    column->addWidget(startAgain, 1);

    auto *badgeRow = new QHBoxLayout;
    badgeRow->setContentsMargins(6, 12, 6, 12);
    badgeRow->addWidget(ViewFactories::syncBadge(m_model));
    badgeRow->addStretch();
    column->addLayout(badgeRow);
    return sidebar;
}

void SignedInWindow::makeToolBar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setContentsMargins(8, 4, 8, 4);

    const QColor ink = colorOf(palette::textSecondary);
    m_previous = m_toolBar->addAction(glyphIcon(Glyph::chevronLeft, ink, 14), QStringLiteral("Previous"));
    m_previous->setShortcut(keySequence(Shortcut::previous));
    connect(m_previous, &QAction::triggered, this, [this] { step(-1); });
    m_next = m_toolBar->addAction(glyphIcon(Glyph::chevronRight, ink, 14), QStringLiteral("Next"));
    m_next->setShortcut(keySequence(Shortcut::next));
    connect(m_next, &QAction::triggered, this, [this] { step(1); });
    m_goToDate = m_toolBar->addAction(glyphIcon(Glyph::calendar, ink, 14), QStringLiteral("Go to a date"));
    m_goToDate->setToolTip(WindowTexts::goToDateHelp());
    connect(m_goToDate, &QAction::triggered, this, &SignedInWindow::pickDate);
    m_today = m_toolBar->addAction(QStringLiteral("Today"));
    m_today->setShortcut(keySequence(Shortcut::today));
    m_today->setToolTip(WindowTexts::todayHelp());
    connect(m_today, &QAction::triggered, this, &SignedInWindow::goToToday);

    auto *spacer = new QWidget;
    // The expanding spacer takes up the free width and so pushes the actions added after it to the
    // right edge.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_toolBar->addWidget(spacer);

    m_openInBrowser = m_toolBar->addAction(QStringLiteral("Open in Browser"));
    m_openInBrowser->setShortcut(keySequence(Shortcut::openInBrowser));
    // A browser tab per press, not one per repeat.
    m_openInBrowser->setAutoRepeat(false);
    // The address is worked out at the press, from the credentials and the section of that moment.
    // Without an address nothing opens.
    connect(m_openInBrowser, &QAction::triggered, this, [this] {
        if (const auto url = WindowTexts::webAppURL(m_model->credentials(), m_nav.section))
            QDesktopServices::openUrl(*url);
    });

    auto *viewSwitch = new QWidget;
    viewSwitch->setObjectName(QStringLiteral("viewSwitch"));
    viewSwitch->setFixedWidth(220);
    auto *row = new QHBoxLayout(viewSwitch);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_viewSwitch = new QButtonGroup(this);
    m_viewSwitch->setExclusive(true);
    // The ids 0, 1 and 2 serve as indexes into allMainSections when a button is clicked, and
    // sectionShown() finds the button to check by the same number.
    int id = 0;
    for (const QString &name : {QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Calendar")}) {
        auto *button = new QToolButton;
        button->setText(name);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_viewSwitch->addButton(button, id++);
        row->addWidget(button);
    }
    // idClicked answers clicks alone, so the setChecked() in sectionShown() doesn't lead back into
    // setSection().
    connect(m_viewSwitch, &QButtonGroup::idClicked, this, [this](int id) { setSection(allMainSections[size_t(id)]); });
    m_toolBar->addWidget(viewSwitch);

    m_timeline = m_toolBar->addAction(QStringLiteral("Hide Timeline"));
    m_timeline->setShortcut(keySequence(Shortcut::toggleTimeline));
    // Held, it would show and hide the timeline by turns. Moving through
    // days and weeks may repeat.
    m_timeline->setAutoRepeat(false);
    connect(m_timeline, &QAction::triggered, this, [this] { m_fitter->toggle(); });
}

void SignedInWindow::setSection(MainSection section)
{
    showSection(section, true);
}

// The sidebar, the view switch and the Day shortcut all end up here. m_nav.section has to be set
// before sectionShown(), which reads it from there. For the section already shown, nothing is
// rebuilt and at most the keyboard moves.
void SignedInWindow::showSection(MainSection section, bool giveKeys)
{
    if (section != m_nav.section) {
        m_nav.section = section;
        sectionShown();
        daysMoved();
    }
    if (giveKeys)
        giveKeysToSection();
}

void SignedInWindow::giveKeysToSection()
{
    QWidget *screen = currentScreen();
    if (!screen)
        return;
    // The Calendar and the Week hand the keyboard to their key catchers.
    if (screen->focusProxy()) {
        screen->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The Day has no keys of its own: the sidebar at least lets go of the arrows.
    if (m_sections->hasFocus())
        m_sections->clearFocus();
}

// Brings everything that depends on the section into line with m_nav.section: the saved setting,
// the fitter, the screen, both selectors and the tooltips. The shown days and the title are not
// updated here, so each caller goes on to daysMoved().
void SignedInWindow::sectionShown()
{
    const MainSection section = m_nav.section;
    m_settings->setValue(ShellSettings::section, rawValue(section));
    m_fitter->setSection(section);
    const size_t index = size_t(section);
    // Once made, a screen stays in m_screenOf and in the stack, so coming back to a section finds
    // the same widget again.
    if (!m_screenOf[index]) {
        // Made when first shown: a section never opened costs nothing.
        m_screenOf[index] = ViewFactories::section(section, m_model, m_undoManager, m_context);
        m_screens->addWidget(m_screenOf[index]);
    }
    m_screens->setCurrentWidget(m_screenOf[index]);
    {
        // Unblocked, setCurrentRow() would emit currentRowChanged and re-enter showSection(),
        // which could hand the keyboard to the section although the caller had asked for it to
        // stay.
        const QSignalBlocker blocker(m_sections);
        m_sections->setCurrentRow(int(index));
    }
    m_viewSwitch->button(int(index))->setChecked(true);
    m_inspector->setShowTotals(section == MainSection::Week);
    m_previous->setToolTip(WindowTexts::previousHelp(section));
    m_next->setToolTip(WindowTexts::nextHelp(section));
    placeOverlay();
}

void SignedInWindow::step(int n)
{
    // The steps stop at the last day, or week, that has a title.
    if (!m_nav.canStep(n, m_model->days(), m_model->now(), m_model->weekStart()))
        return;
    m_nav.step(n, m_model->days(), m_model->now());
    daysMoved();
}

void SignedInWindow::goToToday()
{
    m_nav.goToToday();
    daysMoved();
}

// Publishes the day and the week that m_nav now yields. The context's two strings double as the
// last published values, so daysChanged goes out only if one of them differs. The buttons and the
// title are refreshed in any case, since this also runs after a change of section or of
// credentials.
void SignedInWindow::daysMoved()
{
    const Days days = m_model->days();
    const qint64 now = m_model->now();
    const QString shown = m_nav.shownDay(days, now);
    const QString weekStart = m_nav.weekStartDay(days, now, m_model->weekStart());
    if (shown != m_context->shownDay || weekStart != m_context->weekStartDay) {
        // Both strings are written before the signal, so a listener never sees a new day beside an
        // old week.
        m_context->shownDay = shown;
        m_context->weekStartDay = weekStart;
        emit m_context->daysChanged();
    }
    m_today->setEnabled(m_nav.todayEnabled());
    m_previous->setEnabled(m_nav.canStep(-1, days, now, m_model->weekStart()));
    m_next->setEnabled(m_nav.canStep(1, days, now, m_model->weekStart()));
    const std::optional<QUrl> url = WindowTexts::webAppURL(m_model->credentials(), m_nav.section);
    m_openInBrowser->setVisible(url.has_value());
    if (url)
        m_openInBrowser->setToolTip(toolTipText(WindowTexts::openInBrowserHelp(m_nav.section, *url)));
    // The title is built from the context's strings and has to follow their update.
    updateTitle();
}

void SignedInWindow::applyFitting()
{
    const TimelineFitting &state = m_fitter->state();
    m_timeline->setText(state.buttonText());
    m_timeline->setEnabled(state.buttonEnabled());
    m_timeline->setToolTip(state.helpText());
    const bool show = state.showsTimeline();
    if (show != m_inspector->isVisible()) {
        m_inspector->setVisible(show);
        if (show) {
            QList<int> sizes = m_splitter->sizes();
            // The timeline takes its remembered width from the detail, and the sidebar keeps its
            // own. If detail and timeline hold 900 together and 300 is remembered, they become 600
            // and 300. qMax() keeps the detail from going negative when there is less than that to
            // share.
            const int total = sizes.value(1) + sizes.value(2);
            sizes[2] = m_inspectorWidth;
            sizes[1] = qMax(0, total - m_inspectorWidth);
            m_splitter->setSizes(sizes);
        }
    }
    updateTitle();
}

// Called for moved days as well as for changed widths, because the Day's title depends on the room
// it has and on whether the timeline is there. The Week and the Calendar share the week's title.
// titleChanged is emitted only when the text really differs.
void SignedInWindow::updateTitle()
{
    const Days days = m_model->days();
    QString title;
    if (m_nav.section == MainSection::Day) {
        const TimelineFitting &state = m_fitter->state();
        const QFontMetrics metrics(uiFont(15, QFont::DemiBold));
        // dayTitle() gets a measuring function instead of a font, so the text can be fitted to the
        // content width without its knowing the font.
        title = WindowTexts::dayTitle(m_context->shownDay, state.contentWidth,
            state.timelineHidden || state.timelineSqueezed,
            [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
    } else {
        title = WindowTexts::weekTitle(m_context->weekStartDay, days);
    }
    if (title != m_title) {
        m_title = title;
        emit titleChanged(title);
    }
}

QString SignedInWindow::title() const
{
    return m_title;
}

QWidget *SignedInWindow::currentScreen() const
{
    return m_screens->currentWidget();
}

void SignedInWindow::pickDate()
{
    // Choosing the action again while the popover is open closes it.
    if (m_datePopover) {
        m_datePopover->close();
        return;
    }
    auto *popover = new Popover(this);
    // The popover is deleted on closing and built anew at each opening, so it starts from the
    // current week start and shown day.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto *content = new QWidget;
    auto *padding = new QVBoxLayout(content);
    padding->setContentsMargins(12, 12, 12, 12);
    auto *calendar = new DatePicker(content);
    padding->addWidget(calendar);
    calendar->setObjectName(QStringLiteral("datePicker"));
    calendar->setAccessibleName(QStringLiteral("Date"));
    calendar->setWeekStart(m_model->weekStart());
    calendar->setSelectedDate(QDate::fromString(m_context->shownDay, Qt::ISODate));
    // The date goes back through the context's pin, as a day picked in a section does, and that
    // call already runs daysMoved().
    const auto picked = [this, popover](QDate date) {
        // The picked date names the day directly: no zone arithmetic.
        m_context->pin(date.toString(Qt::ISODate));
        popover->close();
    };
    // A click on a day, or Return on the day the arrow keys moved to.
    connect(calendar, &QCalendarWidget::clicked, this, picked);
    connect(calendar, &QCalendarWidget::activated, this, picked);
    popover->setContent(content);
    m_datePopover = popover;
    // If the toolbar has no widget for the action, the popover is anchored to the toolbar itself.
    QWidget *anchor = m_toolBar->widgetForAction(m_goToDate);
    popover->open(anchor ? anchor : m_toolBar, Popover::Edge::bottom);
    calendar->setFocus();
}

void SignedInWindow::placeOverlay()
{
    if (!m_overlay)
        return;
    const QSize hint = m_overlay->sizeHint();
    // The overlay sits on the detail's bottom edge at its preferred height, but never taller than
    // the detail. With a detail 600 high and a hint of 120 it starts at y 480.
    const int height = qMin(hint.height(), m_detail->height());
    m_overlay->setGeometry(0, m_detail->height() - height, m_detail->width(), height);
    m_overlay->raise();
}

void SignedInWindow::showEvent(QShowEvent *event)
{
    QuorvaneBackground::showEvent(event);
    // Only the first showing hands over the keyboard; later ones leave the focus as it was.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The window has settled its focus by the time this runs.
    QTimer::singleShot(0, this, &SignedInWindow::giveKeysToSection);
}

bool SignedInWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The detail's width is both the overlay's width and the fitter's measure, so one resize
    // serves the two. placeOverlay() resizes the overlay and not the detail, so it doesn't set
    // this branch off again.
    if (watched == m_detail && event->type() == QEvent::Resize) {
        placeOverlay();
        m_fitter->widthChanged(m_detail->width());
    } else if (watched == m_overlay && event->type() == QEvent::LayoutRequest) {
        placeOverlay();
    }
    return QuorvaneBackground::eventFilter(watched, event);
}
