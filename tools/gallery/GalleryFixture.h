#pragma once

// The organization every gallery view is drawn from: a real local database
// in a temporary folder, written through the store, opened by a real
// application model whose clock stands still on Wednesday 15 May 2024 at
// 14:05 in New York. The model never reaches a server: its address is a
// closed local port and its sync and reconnect waits never end.
//
//   Globex (client): Website redesign #1f6feb (billable, tasks Design and
//     Build), Mobile app #8957e5 (billable)
//   Initech (client): Support #2da44e (task Triage), Legacy CRM #cf222e (archived)
//   no client: Research #d29922, Internal #1c1c1c (near black), Hiring (no colour)
//   tags: urgent, meeting, R&D, <b>bold</b>
//   entries from Monday 6 May to today (9:00-10:30, 10:45-12:15, 13:00-13:30,
//   14:00-16:45 on weekdays; today the first two and a running one started
//   13:02:53, so 1:02:07 at 14:05), billable ones, a locked one, an invoiced one and one
//   whose change the server refused.

#include "model/AppModel.h"
#include "model/UndoManager.h"

#include <QTemporaryDir>

#include <memory>

class GalleryFixture {
public:
    static constexpr const char *zoneName = "America/New_York";
    static constexpr const char *today = "2024-05-15";
    static constexpr const char *memberId = "member-ada";

    // Opens the session and waits until the model shows the fixture.
    GalleryFixture();
    ~GalleryFixture();

    bool ready() const { return m_ready; }
    AppModel &model() { return *m_model; }
    UndoManager &undoManager() { return m_undo; }
    // 2024-05-15 14:05:00 in New York.
    qint64 now() const { return m_now; }
    // The instant of a clock time on a day ("2024-05-14", 9 * 60 + 30).
    qint64 at(const QString &day, int minute) const;

    // The timer running as the fixture has it, or stopped at 13:40 for the
    // states without one; the draft and the toast emptied.
    void reset(bool withTimer = true);

private:
    void write();

    QTemporaryDir m_dir;
    std::unique_ptr<AppModel> m_model;
    UndoManager m_undo;
    qint64 m_now = 0;
    bool m_ready = false;
};
