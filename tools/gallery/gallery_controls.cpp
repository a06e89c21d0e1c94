// The controls kit in the gallery: background, project dots, icons,
// popover, commit field, elapsed-time field and toast bar.

#include "Gallery.h"

#include "controls/Background.h"
#include "controls/CommitField.h"
#include "controls/ElapsedField.h"
#include "controls/Fonts.h"
#include "controls/Icons.h"
#include "controls/PlainText.h"
#include "controls/Popover.h"
#include "controls/ProjectDot.h"
#include "controls/Theme.h"
#include "controls/ToastBar.h"
#include "model/AppModel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The colour is looked up once, when the label is made, and does not follow a later scheme change.
// That is enough here because each view is built afresh for each scheme.
PlainLabel *caption(const QString &text, const DynColor &color = palette::textSecondary, qreal size = 12)
{
    auto *label = new PlainLabel(text);
    label->setFont(uiFont(size));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colorOf(color));
    label->setPalette(p);
    return label;
}

void renderBackground(Gallery &g)
{
    // The state names are the widths, so the two sizes end up in separate files.
    GalleryStage narrow(g, new QuorvaneBackground, {500, 320});
    narrow.shoot("500");
    GalleryStage wide(g, new QuorvaneBackground, {1200, 640});
    wide.shoot("1200");
}

void renderProjectDots(Gallery &g)
{
    auto *sheet = new QWidget;
    auto *grid = new QGridLayout(sheet);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    std::vector<Project> projects;
    for (const Project &p : g.model().catalog().projects)
        projects.push_back(p);
    // Sorting by name keeps the rows in the same place from run to run, whatever order the catalog
    // gives them in.
    std::sort(projects.begin(), projects.end(), [](const Project &a, const Project &b) { return a.name < b.name; });
    // Added after the sort so that it stays last. Its id belongs to no fixture project, so
    // projectColor() has no project to take a colour from.
    projects.push_back(Project {.id = QStringLiteral("none"), .name = QStringLiteral("No project (grey)")});
    int row = 0;
    for (const Project &p : projects) {
        const QColor color = g.model().projectColor(p.id, g.scheme());
        grid->addWidget(new ProjectDot(color, true, 8), row, 0, Qt::AlignCenter);
        grid->addWidget(new ProjectDot(color, false, 8), row, 1, Qt::AlignCenter);
        grid->addWidget(new ProjectDot(color, true, 10), row, 2, Qt::AlignCenter);
        grid->addWidget(
            caption(p.name + QStringLiteral("  ") + (p.color.isEmpty() ? QStringLiteral("(none)") : p.color),
                palette::textPrimary),
            row, 3);
        ++row;
    }
    GalleryStage stage(g, sheet);
    stage.shoot("projects");
}

// Every glyph, at 16 and at 11.5 pixels, in the two text colours icons take.
class GlyphSheet : public QWidget {
public:
    // Must follow the steps in paintEvent: 28 pixels for each glyph across, 24 for each of the
    // four rows down, and a border of 8 on every side. Ten glyphs would need 296x112.
    QSize sizeHint() const override { return {int(glyphs().size()) * 28 + 16, 4 * 24 + 16}; }

    static std::vector<Glyph> glyphs()
    {
        std::vector<Glyph> out;
        // Relies on magnifier and tableCells being the first and last enum values with no gaps
        // between them. A glyph added after tableCells would be left out of the sheet.
        for (int g = int(Glyph::magnifier); g <= int(Glyph::tableCells); ++g)
            out.push_back(Glyph(g));
        return out;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Holds pointers to the palette entries, so the colour for the current scheme is looked up
        // while painting. A fifth row would also need more height in sizeHint().
        const struct {
            qreal size;
            const DynColor *color;
            QFont::Weight weight;
        } rows[] {{16, &palette::textPrimary, QFont::Normal}, {16, &palette::textTertiary, QFont::Bold},
            {11.5, &palette::textSecondary, QFont::Normal}, {9, &palette::blue, QFont::Bold}};
        int y = 8;
        for (const auto &row : rows) {
            int x = 8;
            for (Glyph glyph : glyphs()) {
                paintGlyph(p, glyph, QRectF(x, y, 24, 24), colorOf(*row.color), row.size, row.weight);
                x += 28;
            }
            y += 24;
        }
    }
};

void renderIcons(Gallery &g)
{
    GalleryStage stage(g, new GlyphSheet);
    stage.shoot("set");
}

void renderPopover(Gallery &g)
{
    auto *host = new QWidget;
    // A plain widget without a layout has no size hint, so the stage takes this minimum as the
    // view's size. It has to be set before the stage is made, because the stage records it then.
    host->setMinimumSize(360, 260);
    GalleryStage stage(g, host);
    for (const auto &[state, edge] :
        {std::pair {"bottom", Popover::Edge::bottom}, std::pair {"trailing", Popover::Edge::trailing}}) {
        // Each edge gets a new popover, deleted before the next one opens, so nothing carries over
        // between the two pictures.
        auto *popover = new Popover(host);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(14, 12, 14, 12);
        column->addWidget(caption(QStringLiteral("Website redesign · Globex"), palette::textPrimary, 13));
        column->addWidget(caption(QStringLiteral("A popover card with its arrow"), palette::textTertiary, 11.5));
        content->setFixedSize(240, 64);
        popover->setContent(content);
        // The popover points at an 80x24 area inside the host, given in screen coordinates. The
        // stage has already placed and shown its window, so the mapping is valid.
        popover->open(QRect(host->mapToGlobal(QPoint(60, 40)), QSize(80, 24)), edge);
        Gallery::settle(60);
        // Saved directly, because stage.shoot() would grab the stage's window and not the popover.
        g.save(QString::fromLatin1(state), popover->grab().toImage());
        popover->close();
        delete popover;
    }
}

void renderCommitField(Gallery &g)
{
    const auto make = [](const QString &value) {
        auto *field = new CommitField;
        field->setFont(uiFont(13));
        field->setPlaceholderText(QStringLiteral("Add a description"));
        field->setValue(value);
        // Accepts any text and stores it nowhere, so the field works without a model behind it.
        field->setCommit([](const QString &) { return true; });
        return field;
    };
    auto *panel = new QWidget;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *plain = make(QStringLiteral("Review <b>PR</b> & merge"));
    auto *empty = make(QString());
    auto *editing = make(QStringLiteral("Homepage layout"));
    auto *centred = make(QStringLiteral("1:30"));
    centred->setAlignment(Qt::AlignCenter);
    centred->setFixedWidth(64);
    column->addWidget(plain);
    column->addWidget(empty);
    column->addWidget(editing);
    column->addWidget(centred);
    // The width is fixed at 280 and the height follows from the layout. With margins of 12, the
    // fields that fill the column are 256 wide.
    GalleryStage stage(g, panel, {280, 0});
    stage.shoot("idle");
    Gallery::focus(editing);
    // The text changes after the field has focus and nothing commits it, so the picture shows an
    // edit in progress.
    editing->setText(QStringLiteral("Homepage layout, second pass"));
    stage.shoot("editing");
}

ElapsedField *elapsedField(Gallery &g, std::optional<ElapsedField::Preview> preview = std::nullopt)
{
    auto *field = new ElapsedField(&g.model(), &g.undoManager(), 28, 150);
    field->setPreview(std::move(preview));
    return field;
}

// Sends the text as key presses, so the field handles it as it would a user's typing, and then
// lets the resulting updates run.
void type(QWidget *widget, const QString &text)
{
    QTest::keyClicks(widget, text);
    Gallery::settle();
}

void renderElapsedField(Gallery &g)
{
    const QSize size(260, 0);
    {
        // The first block needs the timer stopped, the later ones need it running. Each block's
        // stage is gone before the next reset, so no old field is around to react to it.
        g.fixture().reset(false);
        auto *field = elapsedField(g);
        field->setIdleCaption(
            caption(QStringLiteral("Type a time to start that long ago"), palette::textTertiary, 11.5));
        GalleryStage stage(g, field, size);
        stage.shoot("idle");
        Gallery::focus(field->lineEdit());
        // Twenty minutes before 14:05 is 13:45, just after the stopped entry ended at 13:40, so
        // this draft overlaps nothing.
        type(field->lineEdit(), QStringLiteral("20m"));
        stage.shoot("draft");
        // Selects the old text so that the next typing replaces it instead of adding to it.
        QTest::keyClick(field->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        // An hour and a quarter back is 12:50, before the stopped entry of 13:02:53 to 13:40, so
        // the draft overlaps it.
        type(field->lineEdit(), QStringLiteral("1:15"));
        stage.shoot("draft-overlap");
        QTest::keyClick(field->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        type(field->lineEdit(), QStringLiteral("25h"));
        stage.shoot("draft-hint");
        // The same text is shot before and after Return, to show the hint while typing and then
        // the result of trying to commit it.
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        Gallery::settle(80);
        stage.shoot("draft-error");
    }
    g.fixture().reset(true);
    {
        GalleryStage stage(g, elapsedField(g), size);
        stage.shoot("running");
    }
    {
        auto *field = elapsedField(g);
        GalleryStage stage(g, field, size);
        Gallery::focus(field->lineEdit());
        stage.shoot("editing");
        // One Backspace empties the field only when the whole text is selected, so this shot
        // depends on focusing having selected it.
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        stage.shoot("editing-empty");
        type(field->lineEdit(), QStringLiteral("45m"));
        stage.shoot("editing-typed");
        QTest::keyClick(field->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        // A timer of two hours would have started at 12:05, inside the ticket queue entry that
        // ends at 12:15.
        type(field->lineEdit(), QStringLiteral("2h"));
        stage.shoot("overlap");
        QTest::keyClick(field->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        // Exactly the time the fixture's timer shows, from 13:02:53 to 14:05:00. If the fixture's
        // start or clock changes, this text must change with it.
        type(field->lineEdit(), QStringLiteral("1:02:07"));
        stage.shoot("unchanged");
        QTest::keyClick(field->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        // Not a time at all, shot first as typed and then after Return.
        type(field->lineEdit(), QStringLiteral("soon"));
        stage.shoot("hint");
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        Gallery::settle();
        stage.shoot("error");
    }
    {
        GalleryStage stage(g, elapsedField(g, ElapsedField::Preview {QStringLiteral("30m"), false}), size);
        stage.shoot("preview");
    }
    // The model is shared with the views that run later, so the timer, draft and toast are put
    // back.
    g.fixture().reset(true);
}

void renderToastBar(Gallery &g)
{
    g.fixture().reset(true);
    auto *bar = new ToastBar(&g.model());
    // Set before the stage is made, so that the first fit already measures the bar with its
    // message.
    g.model().setToast(Toast::notice(QStringLiteral("This entry is invoiced or in a locked period.")));
    GalleryStage stage(g, bar, {360, 0}, GalleryStage::Backdrop::background, 16);
    stage.shoot("notice");
    Toast undoable = Toast::notice(QStringLiteral("Deleted “Review <b>PR</b> & merge”."));
    // The callback does nothing; it is there so that the toast has an undo to offer.
    undoable.undo = [] {};
    g.model().setToast(undoable);
    stage.shoot("undo");
    Toast wordy = undoable;
    // The copy carries the previous toast's id, so a new one makes it a toast of its own.
    wordy.id = QUuid::createUuid();
    // Long enough to need several lines at this width. The stage's height of 0 makes shoot() ask
    // for the height again, so the window can grow with the text.
    wordy.message = QStringLiteral("Moved “Homepage layout, second pass with the whole team and the client's "
                                   "marketing people, who asked for more colour” to Thursday, May 16, and it "
                                   "overlaps two entries there.");
    g.model().setToast(wordy);
    stage.shoot("long");
    g.model().setToast(std::nullopt);
}

// Runs as a static initialiser. The calls are chained with &&, which works because
// registerGalleryView() returns true; a false result would skip the registrations after it.
[[maybe_unused]] const bool registered = registerGalleryView("background", renderBackground)
    && registerGalleryView("projectDot", renderProjectDots) && registerGalleryView("icons", renderIcons)
    && registerGalleryView("popover", renderPopover) && registerGalleryView("commitField", renderCommitField)
    && registerGalleryView("elapsedField", renderElapsedField) && registerGalleryView("toastBar", renderToastBar);

} // namespace
