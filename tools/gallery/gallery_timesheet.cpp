// The Week section in the gallery: the week with its header, rows, running
// cell, totals and footer; a cell being typed into with its tip (a change,
// a new entry, a bad text, a deletion); a cell's entries popover; both
// pages of the add-row picker; the delete question; an empty week.

#include "Gallery.h"

#include "controls/Popover.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "timesheet/AddRowPicker.h"
#include "timesheet/GlassButton.h"
#include "timesheet/SheetCell.h"
#include "timesheet/SheetGrid.h"
#include "timesheet/WeekView.h"

#include <QApplication>
#include <QMessageBox>
#include <QPainter>
#include <QTest>

namespace {

const QString thisWeek = QStringLiteral("2024-05-13");
const QString nextWeek = QStringLiteral("2024-05-20");
const QSize stageSize(1040, 720);

struct Week {
    QString shownDay = QString::fromLatin1(GalleryFixture::today);
    WeekView *view = nullptr;

    WeekView *make(Gallery &g, const QString &weekStart)
    {
        WeekViewController::Window window;
        window.focusDay = [this] { return shownDay; };
        window.pin = [this](const QString &day) { shownDay = day; };
        window.undoManager = &g.undoManager();
        view = new WeekView(g.model(), weekStart, window);
        return view;
    }

    int row(const QString &key) const { return int(view->grid()->order().indexOf(key)); }
};

bool waitUntil(const std::function<bool()> &condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        Gallery::settle(10);
    return condition();
}

void type(QWidget *widget, const QString &text)
{
    QTest::keyClicks(widget, text);
    Gallery::settle();
}

void renderWeek(Gallery &g)
{
    g.fixture().reset(true);
    {
        Week w;
        GalleryStage stage(g, w.make(g, thisWeek), stageSize);
        waitUntil([&] { return w.view->controller().loaded(); });
        // An empty row the person put on the sheet, for a project that is not billed.
        w.view->controller().addRow(QStringLiteral("p-research|"));
        Gallery::settle(60);
        w.view->controller().focusCell(w.row(QStringLiteral("p-mobile|")), 2);
        Gallery::focus(w.view->grid()->catcher());
        stage.shoot("week");

        // Typing into cells: a change of an entry, a new entry, a bad text, a deletion.
        const int design = w.row(QStringLiteral("p-website|t-design"));
        w.view->controller().focusCell(design, 0);
        QTest::keyClick(w.view->grid()->catcher(), Qt::Key_Return);
        waitUntil([&] { return w.view->grid()->editingCell() != nullptr; });
        Gallery::settle(60);
        QWidget *field = w.view->grid()->editingCell()->field();
        type(field, QStringLiteral("2"));
        stage.shoot("edit-change");
        QTest::keyClick(field, Qt::Key_Escape);

        w.view->controller().focusCell(w.row(QStringLiteral("p-mobile|")), 3);
        QTest::keyClick(w.view->grid()->catcher(), Qt::Key_1, Qt::NoModifier);
        waitUntil([&] { return w.view->grid()->editingCell() != nullptr; });
        Gallery::settle(60);
        field = w.view->grid()->editingCell()->field();
        type(field, QStringLiteral(":30"));
        stage.shoot("edit-new");
        type(field, QStringLiteral("x"));
        stage.shoot("edit-bad");
        QTest::keyClick(field, Qt::Key_Escape);

        w.view->controller().focusCell(w.row(QStringLiteral("p-mobile|")), 1);
        QTest::keyClick(w.view->grid()->catcher(), Qt::Key_Backspace);
        waitUntil([&] { return w.view->grid()->editingCell() != nullptr; });
        Gallery::settle(60);
        stage.shoot("edit-delete");

        // Return asks before the cell's only entry goes.
        QTest::keyClick(w.view->grid()->editingCell()->field(), Qt::Key_Return);
        waitUntil([&] { return w.view->deleteQuestion() && w.view->deleteQuestion()->isVisible(); });
        Gallery::settle(60);
        if (QMessageBox *box = w.view->deleteQuestion()) {
            g.save(QStringLiteral("delete-question"), box->grab().toImage());
            box->reject();
        }
        Gallery::settle(60);

        // Space lists the focused cell's entries.
        w.view->controller().focusCell(design, 1);
        QTest::keyClick(w.view->grid()->catcher(), Qt::Key_Space);
        waitUntil([&] { return w.view->entriesPopover() && w.view->entriesPopover()->isVisible(); });
        Gallery::settle(60);
        g.save(QStringLiteral("entries"), Gallery::withPopup(stage.window(), w.view->entriesPopover()));
        w.view->entriesPopover()->close();
        Gallery::settle(30);

        // The running cell's entries: its range ends in "now".
        w.view->controller().setListing(WeekViewController::listingKey(
            QStringLiteral("p-website|t-build"), QString::fromLatin1(GalleryFixture::today)));
        waitUntil([&] { return w.view->entriesPopover() && w.view->entriesPopover()->isVisible(); });
        Gallery::settle(60);
        g.save(QStringLiteral("entries-running"), Gallery::withPopup(stage.window(), w.view->entriesPopover()));
        w.view->entriesPopover()->close();
        Gallery::settle(30);

        // The add-row picker: the projects, then a project's tasks.
        w.view->grid()->addRowButton()->click();
        waitUntil([&] { return w.view->addRowPopover() && w.view->addRowPopover()->isVisible(); });
        Gallery::settle(200);
        g.save(QStringLiteral("add-row-projects"), Gallery::withPopup(stage.window(), w.view->addRowPopover()));
        w.view->addRowPopover()->close();
        Gallery::settle(30);
    }
}

void renderAddRowTasks(Gallery &g)
{
    Week w;
    GalleryStage stage(g, w.make(g, thisWeek), stageSize);
    waitUntil([&] { return w.view->controller().loaded(); });
    w.view->grid()->addRowButton()->click();
    waitUntil([&] { return w.view->addRowPopover() && w.view->addRowPopover()->isVisible(); });
    Gallery::settle(200);
    // Type to find Website, then pick it: its tasks show, the rows already on the sheet marked.
    if (QWidget *search = QApplication::focusWidget()) {
        type(search, QStringLiteral("website"));
        QTest::keyClick(search, Qt::Key_Return);
    }
    waitUntil([&] { return w.view->addRowPicker() && w.view->addRowPicker()->project().has_value(); });
    Gallery::settle(100);
    if (w.view->addRowPopover())
        g.save(QStringLiteral("tasks"), Gallery::withPopup(stage.window(), w.view->addRowPopover()));
}

void renderEmptyWeek(Gallery &g)
{
    Week w;
    GalleryStage stage(g, w.make(g, nextWeek), {1040, 520});
    waitUntil([&] { return w.view->controller().loaded(); });
    Gallery::settle(60);
    stage.shoot("future");
}

[[maybe_unused]] const bool registered = registerGalleryView("weekView", renderWeek)
    && registerGalleryView("weekAddRow", renderAddRowTasks) && registerGalleryView("weekEmpty", renderEmptyWeek);

} // namespace
