/*
 * Puts the week on screen and passes the person's keys, clicks and answers to the
 * WeekViewController. The controller's changed signal leads to refresh, which hands the current
 * sheet to the header and the grid and then opens, updates or closes the two popovers to match the
 * controller's state. What the person does goes the other way, into the controller, which signals
 * again. The flags m_closing, m_stale, m_refreshing and m_refreshAgain keep that circle from
 * drawing inside itself, on a hidden view or during destruction.
 */
#include "timesheet/WeekView.h"

#include "controls/Beep.h"
#include "controls/Deferred.h"
#include "controls/Popover.h"
#include "controls/ThinScrollBar.h"
#include "model/AppModel.h"
#include "timesheet/AddRowPicker.h"
#include "timesheet/CellEntries.h"
#include "timesheet/GlassButton.h"
#include "timesheet/SheetCell.h"
#include "timesheet/SheetGrid.h"
#include "timesheet/SheetRow.h"
#include "timesheet/WeekHeader.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The order of the members matters: m_focusDay copies its callback before `window` is moved from,
// and completed() assigns m_pin, which is declared before m_controller and so already exists by
// then.
WeekView::WeekView(AppModel &model, const QString &weekStart, WeekViewController::Window window, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_focusDay(window.focusDay)
    , m_controller(std::make_unique<WeekViewController>(model, weekStart, completed(std::move(window))))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 0);
    column->setSpacing(16);
    m_header = new WeekHeader(model);
    column->addWidget(m_header);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // The grid's columns narrow to the viewport's width: it never scrolls sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeThin(m_scroll->verticalScrollBar());
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid = new SheetGrid(model, *m_controller, m_keys);
    m_scroll->setWidget(m_grid);
    // The window's background shows through the grid.
    m_grid->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    KeyCatcher *catcher = m_grid->catcher();
    catcher->setOnKey([this](QKeyEvent *event) { return onKey(event); });
    catcher->setOnFocusChange([this](bool focused) { m_controller->setGridFocused(focused); });
    // Whoever gives the week the keyboard gives it to the grid's keys.
    setFocusProxy(catcher);
    connect(m_grid, &SheetGrid::dayPicked, this, &WeekView::pin);
    connect(m_grid, &SheetGrid::addRowClicked, this, [this] { m_controller->setAddingRow(true); });

    connect(m_controller.get(), &WeekViewController::changed, this, &WeekView::refresh);
    // Asked for at the moment of use, so the header gets the controller's current sheet and not
    // the one from the last refresh.
    m_header->setSheetSource([this] { return m_controller->sharedSheet(); });
    connect(m_controller.get(), &WeekViewController::clockMoved, this, [this] {
        if (isVisible() && !m_refreshing && !m_closing)
            m_header->moveBar(*m_controller->sharedSheet());
    });
    connect(m_controller.get(), &WeekViewController::focusChanged, this, &WeekView::scrollToFocus);
    // The view is not visible yet, so this leaves m_stale set and showEvent does the first
    // drawing.
    refresh();
}

WeekView::~WeekView()
{
    // The popovers, the question and the grid call into the controller: they
    // go first, while it still exists, and nothing they report is drawn or asked.
    m_closing = true;
    closeListing();
    closeAddRow();
    if (m_deleteBox) {
        // Deleting the box must not send an answer to the controller.
        disconnect(m_deleteBox, nullptr, this, nullptr);
        delete m_deleteBox;
    }
    // The catcher can lose the focus while it is being deleted; with its callbacks emptied that
    // reaches nobody.
    m_grid->catcher()->setOnKey({});
    m_grid->catcher()->setOnFocusChange({});
    setFocusProxy(nullptr);
    // Takes the grid with it, as the scroll area owns its widget. Left to QWidget's destructor,
    // the grid would go after m_controller, which it refers to.
    delete m_scroll;
    m_grid = nullptr;
}

Popover *WeekView::entriesPopover() const
{
    return m_listPopover;
}

CellEntries *WeekView::entries() const
{
    return m_entries;
}

Popover *WeekView::addRowPopover() const
{
    return m_addPopover;
}

AddRowPicker *WeekView::addRowPicker() const
{
    return m_picker;
}

QMessageBox *WeekView::deleteQuestion() const
{
    return m_deleteBox;
}

WeekViewController::Window WeekView::completed(WeekViewController::Window window)
{
    // The window's own pin is kept aside and replaced by the view's, so that a day pinned by the
    // controller also redraws the view.
    m_pin = std::move(window.pin);
    window.pin = [this](const QString &day) { pin(day); };
    // A callback supplied by the caller wins; just the empty ones get the view's own.
    if (!window.focusKeys)
        window.focusKeys = [this](WeekViewController::KeyFocus how) { focusKeys(how); };
    if (!window.beep)
        window.beep = [] { beep(); };
    if (!window.askDelete) {
        window.askDelete = [this](const WeekViewController::DeleteQuestion &question,
                               WeekViewController::AnswerDelete answer) { askDelete(question, std::move(answer)); };
    }
    return window;
}

QString WeekView::focusDay() const
{
    return m_focusDay ? m_focusDay() : QString();
}

void WeekView::pin(const QString &day)
{
    if (m_pin)
        m_pin(day);
    // refresh reads the shown day back through focusDay(), so it has to come after the window was
    // told.
    refresh();
}

void WeekView::focusDayChanged()
{
    refresh();
}

void WeekView::setWeekStart(const QString &weekStart)
{
    m_controller->setWeekStart(weekStart);
}

void WeekView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimized window. They
    // must not reset the focused cell or load the week again.
    if (!event->spontaneous())
        m_controller->appear();
    // appear() may already have caused a refresh through changed; this one covers the case where
    // it did not.
    if (m_stale)
        refresh();
}

void WeekView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_controller->disappear();
}

void WeekView::refresh()
{
    // Closing a popover or a field reports back into the controller, which
    // asks for another refresh: that one runs after this one, not inside it.
    if (m_closing)
        return;
    // A hidden screen draws nothing every second; it catches up when shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    m_stale = false;
    // A change reported from inside the loop below sets a flag and returns, and the loop then
    // makes one more pass. Several such reports within one pass still cost a single extra pass.
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    do {
        m_refreshAgain = false;
        // Held for the whole pass, so the references handed out below stay good even if the
        // controller makes a new sheet meanwhile.
        const std::shared_ptr<const Timesheet> sheet = m_controller->sharedSheet();
        m_header->setWeek(m_controller->weekStart(), *sheet);
        m_grid->refresh(*sheet, m_controller->sheetRevision(), focusDay());
        syncListing(*sheet);
        syncAddRow(*sheet);
    } while (m_refreshAgain);
    m_refreshing = false;
}

bool WeekView::onKey(QKeyEvent *event)
{
    // Return, F2 and Delete begin an edit (and the edit's end may create or
    // delete an entry): once per press. The arrows and Tab may repeat.
    if (event->isAutoRepeat()) {
        // Returning true swallows the repeat: a held Return would otherwise end one edit and begin
        // the next, over and over.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            return true;
        default:
            break;
        }
    }
    if (m_controller->edit()) {
        // Keys typed before the new field took the keyboard belong to it.
        SheetCell *cell = m_grid->editingCell();
        if (!cell || !cell->field())
            return false;
        // Focus first, then the same event again, so the field handles the key as if it had been
        // typed there.
        cell->field()->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(cell->field(), event);
        return true;
    }
    return m_controller->handleKey(event->key(), event->modifiers(), event->text());
}

void WeekView::focusKeys(WeekViewController::KeyFocus how)
{
    KeyCatcher *catcher = m_grid && !m_closing ? m_grid->catcher() : nullptr;
    if (!catcher)
        return;
    // An offer goes through m_keys, while the other kind sets the focus directly unless the
    // catcher has it already.
    if (how == WeekViewController::KeyFocus::offer)
        m_keys.focus();
    else if (!catcher->hasFocus())
        catcher->setFocus(Qt::OtherFocusReason);
}

void WeekView::scrollToFocus()
{
    // The controller emits focusChanged before changed, so the row's widget may not be there or in
    // place yet. The row is looked up when the call runs, since focus and sheet may have moved on
    // by then.
    defer(this, [this] {
        const std::shared_ptr<const Timesheet> sheet = m_controller->sharedSheet();
        const int row = m_controller->focus().row;
        if (row < 0 || size_t(row) >= sheet->rows.size())
            return;
        if (SheetRow *widget = m_grid->row(sheet->rows[size_t(row)].key))
            m_scroll->ensureWidgetVisible(widget, 0, 0);
    });
}

// ---- the delete question ----

void WeekView::askDelete(const WeekViewController::DeleteQuestion &question, WeekViewController::AnswerDelete answer)
{
    if (m_closing)
        return;
    if (m_deleteBox) {
        // An older question goes unanswered: the controller only listens to the newest.
        QMessageBox *old = m_deleteBox;
        // Cleared before closing, so the member no longer names the old box. Whatever that box
        // still answers carries an older question number, which answerDelete drops.
        m_deleteBox = nullptr;
        old->close();
    }
    auto *box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(question.message);
    // The description is the person's own text.
    box->setTextFormat(Qt::PlainText);
    box->setText(question.message);
    box->setInformativeText(question.detail);
    // The informative text sits in a label of its own, found by Qt's object name for it; if it is
    // not found, its format stays as it was.
    if (auto *detail = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        detail->setTextFormat(Qt::PlainText);
    QPushButton *remove = box->addButton(QStringLiteral("Delete Entry"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return after clearing the cell must not delete by itself.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // No button, or one that is neither of these two, counts as dismiss, after which the
    // controller leaves the keyboard where it is.
    connect(box, &QDialog::finished, this, [box, remove, cancel, answer = std::move(answer)] {
        const QAbstractButton *clicked = box->clickedButton();
        answer(clicked == remove    ? WeekViewController::DeleteAnswer::deleteEntry
                : clicked == cancel ? WeekViewController::DeleteAnswer::cancel
                                    : WeekViewController::DeleteAnswer::dismiss);
    });
    m_deleteBox = box;
    // Returns at once; the answer arrives through finished. The box deletes itself on closing,
    // which also clears the QPointer.
    box->open();
}

// ---- the entries popover ----

void WeekView::closeListing()
{
    // The members are emptied before close(), so the handler of closed sees a popover that is no
    // longer current and does not report a close by the person to the controller.
    Popover *popover = m_listPopover;
    m_listPopover = nullptr;
    m_entries = nullptr;
    m_listKey.clear();
    if (popover) {
        popover->close();
        popover->deleteLater();
    }
}

void WeekView::syncListing(const Timesheet &sheet)
{
    const std::optional<QString> &listing = m_controller->listing();
    if (!listing) {
        closeListing();
        return;
    }
    // The listed cell: its row and its column in this week.
    const qsizetype at = listing->lastIndexOf(u'@');
    const QString rowKey = listing->left(at);
    // -1 when the date is not in this week; as size_t that is larger than any cell count, so the
    // check below catches it.
    const int col = int(m_controller->days().indexOf(listing->mid(at + 1)));
    const auto row = std::find_if(
        sheet.rows.begin(), sheet.rows.end(), [&rowKey](const Timesheet::Row &r) { return r.key == rowKey; });
    SheetCell *anchor = m_grid->cell(rowKey, col);
    if (at < 0 || row == sheet.rows.end() || !anchor || size_t(col) >= row->cells.size()) {
        // The cell went away (another week, a sync): so does its list.
        closeListing();
        // Deferred because setListing emits changed and a refresh is under way. The key is
        // compared again, as another cell may be listed by then.
        defer(this, [this, key = *listing] {
            if (m_controller->listing() == key)
                m_controller->setListing(std::nullopt);
        });
        return;
    }
    const Timesheet::Cell &cell = row->cells[size_t(col)];
    const QString title = rowTitles(*row, m_model.catalog()).first;
    // Still the same cell: its contents are replaced in place, and the popover is opened again
    // just when the content's size changed.
    if (m_listPopover && m_listKey == *listing) {
        const QSize before = m_entries->sizeHint();
        m_entries->setCell(cell, title);
        if (m_entries->sizeHint() != before)
            m_listPopover->open(anchor, Popover::Edge::bottom);
        return;
    }
    closeListing();
    auto *popover = new Popover(this);
    auto *entries = new CellEntries(m_model);
    entries->setCell(cell, title);
    popover->setContent(entries);
    // Copies for the handlers below, which run after this sheet may be gone.
    const QString key = *listing;
    const QString date = cell.date;
    connect(entries, &CellEntries::openDayRequested, this, [this, key, date] {
        if (m_controller->listing() == key)
            m_controller->setListing(std::nullopt);
        m_controller->openDay(date);
    });
    connect(popover, &Popover::closed, this, [this, popover, key] {
        popover->deleteLater();
        // Closed by the view itself, or already followed by another popover: the controller's
        // listing is not this one's to clear.
        if (m_listPopover != popover)
            return;
        m_listPopover = nullptr;
        m_entries = nullptr;
        m_listKey.clear();
        if (m_controller->listing() == key)
            m_controller->setListing(std::nullopt);
    });
    // Set before open(), so anything that opening sets off finds this popover as the current one.
    m_listPopover = popover;
    m_entries = entries;
    m_listKey = key;
    popover->open(anchor, Popover::Edge::bottom);
}

// ---- the add-row picker ----

void WeekView::closeAddRow()
{
    // The same order as in closeListing: with the member empty, closed does not set addingRow to
    // false a second time.
    Popover *popover = m_addPopover;
    m_addPopover = nullptr;
    m_picker = nullptr;
    if (popover) {
        popover->close();
        popover->deleteLater();
    }
}

void WeekView::syncAddRow(const Timesheet &sheet)
{
    if (!m_controller->addingRow()) {
        closeAddRow();
        return;
    }
    // Collected anew on each pass, so a picker that stays open learns of rows that came or went.
    QSet<QString> existing;
    for (const Timesheet::Row &row : sheet.rows)
        existing.insert(row.key);
    if (m_addPopover) {
        m_picker->setExisting(existing);
        return;
    }
    auto *popover = new Popover(this);
    auto *picker = new AddRowPicker(m_model);
    picker->setExisting(existing);
    popover->setContent(picker);
    connect(picker, &AddRowPicker::added, this, [this](const QString &key) { m_controller->addRow(key); });
    connect(picker, &AddRowPicker::cancelled, this, [this] { m_controller->setAddingRow(false); });
    // A new page may differ in size, so the popover is opened again at the button, unless it is no
    // longer the current one.
    connect(picker, &AddRowPicker::pageChanged, this, [this, popover] {
        if (m_addPopover == popover)
            popover->open(m_grid->addRowButton(), Popover::Edge::bottom);
    });
    connect(popover, &Popover::closed, this, [this, popover] {
        popover->deleteLater();
        if (m_addPopover != popover)
            return;
        // Members first: setAddingRow leads to a refresh, which must not find a popover that has
        // just closed.
        m_addPopover = nullptr;
        m_picker = nullptr;
        m_controller->setAddingRow(false);
    });
    m_addPopover = popover;
    m_picker = picker;
    popover->open(m_grid->addRowButton(), Popover::Edge::bottom);
}
