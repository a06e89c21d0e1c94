#pragma once

// The tray item and the timer panel it opens. The item shows a stopwatch
// (filled while a timer runs) with the running time in its tooltip; either
// mouse button opens or closes the panel. Where the desktop has no tray
// (stock GNOME, a bare X server) the panel opens from the hot key and the
// Timer menu alone, at the top right of the screen under the pointer.
//
// The panel is a frameless tool window that stays on top, not a popup: a
// popup grabs the keyboard and the pointer, so the hot key could not close
// it and a click on the tray item would first close it and then open it
// again. It closes on Escape, when the application loses the focus (a click
// elsewhere) or when another of our windows takes it; its own menus and
// popups keep it open.

#include "shell/MenuPanel.h"
#include "shell/StatusItem.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class AppModel;
class QSystemTrayIcon;
class QTimer;

// The panel's window: glass with rounded corners around the menu panel,
// following its content's height with the edge that faces the tray item
// kept (the top one where no tray item is known).
class StatusPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal cornerRadius = 22;

    explicit StatusPanel(MenuPanel *content, QWidget *parent = nullptr);
    MenuPanel *content() const { return m_content; }
    QSize sizeHint() const override;
    void setKeptEdge(PanelPlacement::KeptEdge edge) { m_keptEdge = edge; }
    PanelPlacement::KeptEdge keptEdge() const { return m_keptEdge; }

signals:
    void cancelled();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitContent();

    MenuPanel *m_content;
    bool m_translucent = false;
    PanelPlacement::KeptEdge m_keptEdge = PanelPlacement::KeptEdge::top;
};

class StatusItemController : public QObject {
    Q_OBJECT

public:
    // How long after losing the focus the panel looks where it went.
    static constexpr int keyLossDelayMs = 50;

    explicit StatusItemController(AppModel *model, MenuPanelParts parts = {}, QObject *parent = nullptr);
    ~StatusItemController() override;

    // Closes the panel when it is open, else opens it (unless it closed on
    // losing the focus a moment ago: that was this very click).
    void toggle();
    void showPanel();
    void closePanel();
    bool isPanelVisible() const;

    // The panel, made on its first show and kept.
    StatusPanel *panel() const { return m_panel; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // " 0:04:07" while a timer runs, else empty, as last made: an XEmbed
    // tray's tooltip is made when the pointer rests on the item.
    const QString &title() const { return m_lastTitle; }
    // Whether the title is made only when the tray asks for the tooltip.
    bool titleOnRequest() const { return m_titleOnRequest; }

signals:
    void openMainRequested();
    void openSettingsRequested();
    void quitRequested();
    void panelVisibleChanged(bool visible);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void trackTitle();
    void updateTitle();
    void followRestingClock();
    void makePanel();
    void checkKeyLoss();
    QRect anchor() const;

    QPointer<AppModel> m_model;
    MenuPanelParts m_parts;
    QSystemTrayIcon *m_tray = nullptr;
    QPointer<StatusPanel> m_panel;
    QString m_lastTitle;
    bool m_iconSet = false;
    bool m_iconRunning = false;
    bool m_followsClock = false;
    bool m_titleOnRequest = false;
    // Keeps a pushed title current while the model's clock rests.
    QTimer *m_titleTimer = nullptr;
    bool m_panelHadFocus = false;
    PanelPlacement::ToggleDebounce m_debounce;
    QElapsedTimer m_monotonic;
};
