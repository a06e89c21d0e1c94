#pragma once

// The one-line sync status: a dot in the state's colour (a spinner while a
// sync runs) and the organization with the state of syncing; the tooltip
// tells when the last sync ended or why it failed.

#include "timer/SyncBadgeState.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class AppModel;

class SyncBadge : public QWidget {
    Q_OBJECT

public:
    // Follows the model; without one it shows what setState gives it.
    explicit SyncBadge(AppModel *model, QWidget *parent = nullptr);

    // `tooltip` is plain text (a server's or the network's words).
    void setState(const SyncBadgeState &state, const QString &tooltip);
    const SyncBadgeState &state() const { return m_state; }
    bool spinning() const { return m_spin.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void follow();
    void updateSpinner();

    QPointer<AppModel> m_model;
    SyncBadgeState m_state;
    QTimer m_spin;
    int m_angle = 0;
};
