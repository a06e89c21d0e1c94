// The entry controls in the gallery: the quick-entry field with its
// suggestion panel (under the field, and above it near the screen's
// bottom), the suggestion lists' states, the project picker in its popover,
// the task and tag menus open, and the row of entry controls.
//
// Popups are windows of their own: these states are shot from the screen,
// with the window under them.

#include "Gallery.h"

#include "controls/EntryControls.h"
#include "controls/Fonts.h"
#include "controls/Popover.h"
#include "controls/ProjectPicker.h"
#include "controls/QuickEntryInput.h"
#include "controls/SuggestionPanel.h"
#include "controls/Theme.h"
#include "model/AppModel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTest>

namespace {

// The screen's pixels in `rect` (global coordinates): windows and the
// popups over them together.
QImage screenShot(const QRect &rect)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// A frameless window of the canvas colour.
class Canvas : public QWidget {
public:
    Canvas()
        : QWidget(nullptr, Qt::FramelessWindowHint)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), colorOf(palette::canvas));
    }
};

// A host's dressing of the field: a rounded wash3 well with a hairline,
// 8 points of margin left and right.
class FieldChrome : public QWidget {
public:
    static constexpr int inset = 8;

    explicit FieldChrome(QuickEntryInput *field)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(inset, 4, inset, 4);
        layout->addWidget(field);
        field->setFrame(false);
        QPalette clear = field->palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        field->setPalette(clear);
        // Where the text begins: the margin, and the two pixels QLineEdit keeps.
        field->setAnchor(this, inset + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath well;
        well.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(well, colorOf(palette::wash3));
        p.strokePath(well, QPen(colorOf(palette::wash7), 1));
    }
};

// A canvas window at `at` holding a dressed quick-entry field 380 wide.
struct FieldWindow {
    Canvas window;
    QuickEntryInput *field;

    FieldWindow(Gallery &g, QPoint at)
        : field(new QuickEntryInput(&g.model()))
    {
        field->setFont(uiFont(13));
        field->setPlaceholderText(QStringLiteral("What were you working on? @project #tag"));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->addWidget(new FieldChrome(field));
        window.setFixedSize(412, 64);
        window.move(at);
        window.show();
        Gallery::settle(60);
        Gallery::focus(field);
    }

    void type(const QString &text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
        Gallery::settle(120);
    }

    // The window and, when it shows, the panel, with a margin.
    QImage shot() const
    {
        QRect area = globalRect(&window);
        if (field->panel()->isVisible())
            area = area.united(field->panel()->geometry());
        return screenShot(area.adjusted(-12, -12, 12, 12));
    }
};

void renderQuickEntry(Gallery &g)
{
    g.fixture().reset(false);
    {
        FieldWindow w(g, QPoint(40, 40));
        g.save(QStringLiteral("empty"), w.shot());
        // "@" alone: recently used projects first, then the rest by name.
        w.type(QStringLiteral("Review <b>PR</b> & merge @"));
        g.save(QStringLiteral("projects"), w.shot());
        w.type(QStringLiteral("Fix @leg"));
        g.save(QStringLiteral("archived"), w.shot());
        w.type(QStringLiteral("Fix @zz"));
        g.save(QStringLiteral("no-match"), w.shot());
        QTest::keyClick(w.field, Qt::Key_Down);
        w.type(QStringLiteral("notes #"));
        QTest::keyClick(w.field, Qt::Key_Down);
        Gallery::settle(60);
        g.save(QStringLiteral("tags"), w.shot());
    }
    {
        // Near the screen's bottom the panel goes above the field.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        FieldWindow w(g, QPoint(screen.left() + 40, screen.bottom() - 90));
        w.type(QStringLiteral("Standup @"));
        g.save(QStringLiteral("above"), w.shot());
    }
}

// The lists as the panel holds them, in the states the field cannot reach
// here (the gallery's model has no server to reach).
void renderSuggestionList(Gallery &g)
{
    const QuickEntrySuggestions suggestions(g.model().catalog());
    const auto list = [&](const QString &state, Typeahead::Trigger trigger, const QString &query, bool online,
                          bool creating, int highlight) {
        const Typeahead::ActiveToken token {trigger, query, 0, 1 + query.size()};
        auto *view = new SuggestionList;
        view->setContent(
            {suggestions.options(token, g.model().recentUse(), online), trigger, highlight, online, creating});
        GalleryStage stage(g, view, {}, GalleryStage::Backdrop::background, 16);
        stage.shoot(state);
    };
    // Tags matching "r", and the blue row that creates it.
    list(QStringLiteral("tags-create"), Typeahead::Trigger::Tag, QStringLiteral("r"), true, false, 2);
    list(QStringLiteral("tags-creating"), Typeahead::Trigger::Tag, QStringLiteral("r"), true, true, 2);
    list(QStringLiteral("tags-offline"), Typeahead::Trigger::Tag, QStringLiteral("zz"), false, false, 0);
    list(QStringLiteral("tags-none-yet"), Typeahead::Trigger::Tag, QString(), true, false, 0);
    list(QStringLiteral("projects-recent"), Typeahead::Trigger::Project, QString(), true, false, 1);
    list(QStringLiteral("projects-query"), Typeahead::Trigger::Project, QStringLiteral("gl"), true, false, 0);
}

void renderProjectPicker(Gallery &g)
{
    const auto shoot = [&](const QString &state, const std::optional<QString> &selected, const QString &query) {
        Canvas window;
        auto *button = new ProjectButton(&g.model(), &window);
        button->setProject(selected);
        button->move(20, 16);
        button->resize(button->sizeHint());
        window.setFixedSize(360, 48);
        window.move(40, 40);
        window.show();
        Gallery::settle(60);
        button->click();
        Gallery::settle(200);
        if (!query.isEmpty()) {
            QTest::keyClicks(button->picker()->searchField(), query);
            Gallery::settle(60);
        }
        if (button->popover())
            g.save(state, screenShot(globalRect(&window).united(button->popover()->geometry()).adjusted(-8, -8, 8, 8)));
        if (button->popover())
            button->popover()->close();
        Gallery::settle(30);
    };
    shoot(QStringLiteral("recent"), QStringLiteral("p-website"), QString());
    shoot(QStringLiteral("archived-selected"), QStringLiteral("p-legacy"), QString());
    shoot(QStringLiteral("search"), std::nullopt, QStringLiteral("init"));
    shoot(QStringLiteral("no-match"), std::nullopt, QStringLiteral("--"));
}

void renderEntryControls(Gallery &g)
{
    g.fixture().reset(false);
    Canvas window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    auto *set = new ProjectButton(&g.model());
    set->setProject(QStringLiteral("p-website"), QStringLiteral("t-design"));
    auto *none = new ProjectButton(&g.model());
    auto *task = new TaskMenu(&g.model());
    task->setValue(QStringLiteral("p-website"), QStringLiteral("t-design"));
    auto *noTask = new TaskMenu(&g.model());
    noTask->setValue(QStringLiteral("p-support"), std::nullopt);
    auto *tags = new TagMenu(&g.model());
    tags->setTagIds({QStringLiteral("tag-urgent"), QStringLiteral("tag-rnd"), QStringLiteral("tag-markup")});
    auto *noTags = new TagMenu(&g.model());
    auto *billable = new BillableToggle;
    billable->setOn(true);
    auto *notBillable = new BillableToggle;
    for (QWidget *w : std::initializer_list<QWidget *> {set, none, task, noTask, tags, noTags, billable, notBillable})
        row->addWidget(w);
    row->addStretch();
    window.setFixedSize(860, 48);
    window.move(40, 40);
    window.show();
    Gallery::settle(80);
    g.save(QStringLiteral("row"), screenShot(globalRect(&window)));

    const auto openMenu = [&](const QString &state, QToolButton *button) {
        button->menu()->popup(button->mapToGlobal(QPoint(0, button->height() + 2)));
        Gallery::settle(120);
        g.save(state, screenShot(globalRect(&window).united(button->menu()->geometry()).adjusted(-8, -8, 8, 8)));
        button->menu()->hide();
        Gallery::settle(30);
    };
    openMenu(QStringLiteral("task-menu"), task);
    openMenu(QStringLiteral("tag-menu"), tags);
}

[[maybe_unused]] const bool registered = registerGalleryView("quickEntry", renderQuickEntry)
    && registerGalleryView("suggestionList", renderSuggestionList)
    && registerGalleryView("projectPicker", renderProjectPicker)
    && registerGalleryView("entryControls", renderEntryControls);

} // namespace
