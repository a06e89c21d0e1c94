#include "shell/StatusItemController.h"

#include "controls/ClockFollower.h"
#include "controls/Glass.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "shell/ShellGlyphs.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

namespace {

QPainterPath panelShape(const QRectF &rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, StatusPanel::cornerRadius, StatusPanel::cornerRadius);
    return path;
}

// Whether `window` is the panel's or one opened from it (its menus and popups).
bool belongsTo(const QWindow *window, const QWidget *panel)
{
    const QWindow *own = panel->windowHandle();
    for (const QWindow *w = window; w; w = w->transientParent()) {
        if (w == own)
            return true;
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window)
            continue;
        for (const QWidget *w = top->parentWidget(); w; w = w->parentWidget()) {
            if (w == panel)
                return true;
        }
    }
    return false;
}

// Whether the tray item is Qt's XEmbed icon, whose window hands the icon a
// ToolTip event when the pointer rests on it and then shows the tooltip as
// it is. A StatusNotifierItem host is told of every change instead, and may
// show it while it changes. No such window: no XEmbed tray yet.
bool tooltipAskedFor()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->inherits("QSystemTrayIconSys"))
            return true;
    }
    return false;
}

} // namespace

StatusPanel::StatusPanel(MenuPanel *content, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_content(content)
{
    setObjectName(QStringLiteral("timerPanel"));
    setWindowTitle(QStringLiteral("Kestrelmoor"));
    setAttribute(Qt::WA_QuitOnClose, false);
    m_translucent = prepareGlassWindow(this);
    content->setParent(this);
    content->move(0, 0);
    content->installEventFilter(this);
    const QSize size = content->sizeHint();
    content->resize(size);
    resize(size);
}

QSize StatusPanel::sizeHint() const
{
    return m_content->sizeHint();
}

bool StatusPanel::event(QEvent *event)
{
    // The content's size hint changed (a toast came or went, another page).
    if (event->type() == QEvent::LayoutRequest)
        fitContent();
    return QWidget::event(event);
}

void StatusPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StatusPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintGlass(p, panelShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)), m_translucent ? glassOpacity : 1.0);
}

void StatusPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_content->resize(size());
    setGlassWindowShape(this, panelShape(rect()));
}

bool StatusPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &StatusPanel::fitContent);
    return QWidget::eventFilter(watched, event);
}

void StatusPanel::fitContent()
{
    // Hung below the tray item it grows downwards, standing above a tray at
    // the bottom of the screen upwards: it never runs over the tray.
    if (const auto frame = PanelPlacement::fit(geometry(), QSizeF(m_content->sizeHint()), m_keptEdge))
        setGeometry(*frame);
}

StatusItemController::StatusItemController(AppModel *model, MenuPanelParts parts, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_parts(std::move(parts))
{
    m_monotonic.start();
    m_tray = new QSystemTrayIcon(this);
    m_tray->setToolTip(QStringLiteral("Kestrelmoor"));
    m_tray->installEventFilter(this);
    m_titleTimer = new QTimer(this);
    m_titleTimer->setSingleShot(true);
    m_titleTimer->setTimerType(Qt::PreciseTimer);
    connect(m_titleTimer, &QTimer::timeout, this, [this] {
        // An XEmbed tray that started meanwhile asks for the title itself.
        if (tooltipAskedFor()) {
            trackTitle();
            return;
        }
        updateTitle();
        followRestingClock();
    });
    connect(model, &AppModel::tickingChanged, this, &StatusItemController::followRestingClock);
    // Both buttons open or close the panel; the item has no menu of its own.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context)
            toggle();
    });
    connect(model, &AppModel::runningChanged, this, &StatusItemController::trackTitle);
    connect(&Theme::instance(), &Theme::schemeChanged, this, [this] {
        m_iconSet = false;
        updateTitle();
    });
    trackTitle();
    // Shown even where no tray runs yet: a tray that starts later takes it in.
    m_tray->show();
    // Shown, the item knows whether an XEmbed tray took it.
    trackTitle();
    // Only a panel that had the focus can lose it: until its own focus
    // arrives (late on a busy display), the focus leaving an earlier window
    // says nothing about the panel.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (!isPanelVisible())
            return;
        if (focus && focus == m_panel->windowHandle())
            m_panelHadFocus = true;
        else if (m_panelHadFocus)
            QTimer::singleShot(keyLossDelayMs, this, &StatusItemController::checkKeyLoss);
    });
}

StatusItemController::~StatusItemController()
{
    delete m_panel;
}

void StatusItemController::trackTitle()
{
    // The clock is followed only while a timer runs: idle, the item does
    // nothing each second. Nor does it where the tray asks for the tooltip
    // when it shows it (eventFilter makes it then).
    const bool running = m_model && m_model->running();
    m_titleOnRequest = tooltipAskedFor();
    const bool follows = running && !m_titleOnRequest;
    if (follows != m_followsClock) {
        m_followsClock = follows;
        if (follows)
            connect(m_model, &AppModel::nowChanged, this, &StatusItemController::updateTitle);
        else if (m_model)
            disconnect(m_model, &AppModel::nowChanged, this, &StatusItemController::updateTitle);
    }
    followRestingClock();
    updateTitle();
}

void StatusItemController::followRestingClock()
{
    // While no window shows seconds the model's clock rests; a tray that is
    // told of every change still gets one each second.
    if (!m_followsClock || !m_model || m_model->ticking()) {
        m_titleTimer->stop();
        return;
    }
    if (!m_titleTimer->isActive())
        m_titleTimer->start(AppModel::tickDelay(m_model->environment().clock->now()));
}

bool StatusItemController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tray && event->type() == QEvent::ToolTip)
        updateTitle();
    return QObject::eventFilter(watched, event);
}

void StatusItemController::updateTitle()
{
    // The model's entry itself, not a copy of it, every second.
    static const std::optional<TimeEntry> none;
    const std::optional<TimeEntry> &running = m_model ? m_model->running() : none;
    const QString title = StatusItem::title(running, m_model ? m_model->now() : 0);
    if (title == m_lastTitle && m_iconSet && m_iconRunning == running.has_value())
        return;
    m_lastTitle = title;
    const StatusItem::Icon icon = StatusItem::icon(running.has_value());
    if (!m_iconSet || m_iconRunning != icon.running) {
        // Trays draw on the desktop's panel, which follows the system's scheme.
        m_tray->setIcon(::trayIcon(icon.running, colorOf(palette::textPrimary, Theme::instance().systemScheme())));
        m_iconSet = true;
        m_iconRunning = icon.running;
    }
    m_tray->setToolTip(title.isEmpty() ? QStringLiteral("Kestrelmoor \u2013 %1").arg(icon.accessibleText)
                                       : QStringLiteral("Kestrelmoor") + title);
}

void StatusItemController::toggle()
{
    if (isPanelVisible()) {
        closePanel();
        return;
    }
    if (m_debounce.ignoresToggle(m_monotonic.elapsed()))
        return;
    showPanel();
}

bool StatusItemController::isPanelVisible() const
{
    return m_panel && m_panel->isVisible();
}

void StatusItemController::makePanel()
{
    auto *content = new MenuPanel(m_model, m_parts);
    m_panel = new StatusPanel(content);
    // The panel shows the running time: the clock runs while it is open.
    holdClockWhileShown(*m_model, m_panel);
    connect(m_panel, &StatusPanel::cancelled, this, &StatusItemController::closePanel);
    connect(content, &MenuPanel::closeRequested, this, &StatusItemController::closePanel);
    connect(content, &MenuPanel::openMainRequested, this, &StatusItemController::openMainRequested);
    connect(content, &MenuPanel::openSettingsRequested, this, &StatusItemController::openSettingsRequested);
    connect(content, &MenuPanel::quitRequested, this, &StatusItemController::quitRequested);
}

QRect StatusItemController::anchor() const
{
    return m_tray->isSystemTrayAvailable() ? m_tray->geometry() : QRect();
}

void StatusItemController::showPanel()
{
    if (!m_model)
        return;
    if (!m_panel)
        makePanel();
    const QSize size = m_panel->content()->sizeHint();
    const QRect item = anchor();
    QScreen *screen = item.isValid() ? QGuiApplication::screenAt(item.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, size.width(), size.height());
    // Trays that speak StatusNotifierItem report no place: hang it from the
    // top right corner then.
    const QPoint at = item.isValid() ? PanelPlacement::position(item, size, available)
                                     : PanelPlacement::fallbackPosition(size, available);
    m_panel->setKeptEdge(item.isValid() && PanelPlacement::opensAbove(item, available)
            ? PanelPlacement::KeptEdge::bottom
            : PanelPlacement::KeptEdge::top);
    m_panel->setGeometry(QRect(at, size));
    m_panelHadFocus = false;
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    // Hidden and shown again quickly, the panel may get the X focus back
    // before Qt noticed it had gone: the focus window then does not change,
    // and the widgets never learn that their window is active again (its
    // shortcuts would not work).
    if (QGuiApplication::focusWindow() == m_panel->windowHandle()) {
        m_panelHadFocus = true;
        if (QApplication::activeWindow() != m_panel)
            QApplication::setActiveWindow(m_panel);
    }
    emit panelVisibleChanged(true);
}

void StatusItemController::closePanel()
{
    if (!isPanelVisible())
        return;
    m_panel->hide();
    emit panelVisibleChanged(false);
}

void StatusItemController::checkKeyLoss()
{
    if (!isPanelVisible())
        return;
    PanelPlacement::FocusChange change;
    change.appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    const QWindow *focus = QGuiApplication::focusWindow();
    if (!focus)
        change.focus = PanelPlacement::FocusChange::Focus::None;
    else if (focus == m_panel->windowHandle())
        change.focus = PanelPlacement::FocusChange::Focus::Panel;
    else if (belongsTo(focus, m_panel))
        change.focus = PanelPlacement::FocusChange::Focus::PanelChild;
    else
        change.focus = PanelPlacement::FocusChange::Focus::OtherOwnWindow;
    if (PanelPlacement::staysOpen(change))
        return;
    closePanel();
    m_debounce.closedByFocusLoss(m_monotonic.elapsed());
}
