#pragma once

// The session an action was started in. An undo, a toast's Undo or a form's
// late add made in one session never reaches into a later one (a sign-in to
// another organization, or the same account signed in again), whose database
// only looks the same.

#include "model/AppModel.h"

#include <QPointer>

#include <optional>

class SessionGuard {
public:
    explicit SessionGuard(AppModel &model)
        : m_model(&model)
        , m_db(model.db())
    {
    }

    // The model while it still runs that session; null after.
    AppModel *current() const
    {
        return m_model && m_db && m_model->db() && *m_model->db() == *m_db ? m_model.data() : nullptr;
    }

private:
    QPointer<AppModel> m_model;
    std::optional<LocalDatabase> m_db;
};
