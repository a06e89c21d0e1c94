// The project button and its picker, the task and tag menus and the
// billable toggle, against a signed-in model: what they show, what their
// menus hold, and what they report.
#include "controls/EntryControls.h"
#include "controls/Popover.h"
#include "controls/ProjectPicker.h"
#include "model/EditFixture.h"

#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>

namespace {

// The fixture's catalog and, from the server: a project named with markup
// and an ampersand, an archived one, and a tag "R&D".
bool start(EditSession &s)
{
    // Later steps need the account and server that this call sets up, so a failure ends the
    // function before they are touched.
    if (!s.start())
        return false;
    const QString org = s.account.orgId;
    s.h.server.putProject(org, EditSession::project("p-rd", "<b>R&D</b>", false, std::nullopt, "#8957e5", "c-globex"));
    Project archived = EditSession::project("p-arch", "Archive", false, std::nullopt, "#cf222e");
    archived.archivedAt = noon - 86400;
    s.h.server.putProject(org, archived);
    s.h.server.putTag(org, Tag {.id = "tag-rd", .name = "R&D"});
    s.h.server.putTask(org, EditSession::task("t-build", "p-web", "Build & ship"));
    s.model->requestSync();
    // The sync finishes later, so the counts are polled. They are totals, the fixture's own
    // entries included: five projects with the two put above, two tags with one, three tasks with
    // one. Changing the fixture's catalog means changing these numbers. settle() runs only once
    // the counts are reached.
    return QTest::qWaitFor([&] {
        return s.model->catalog().projects.size() == 5 && s.model->catalog().tags.size() == 2
            && s.model->catalog().tasks.size() == 3;
    }) && s.settle();
}

// Flattens a menu into strings that one comparison can check: "--" is a separator, "*" a checked
// item, "!" one with an icon and " (off)" a disabled one. A task with an icon thus reads
// "Design!", a checked tag "Urgent*".
QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("--")
                                 : a->text() + (a->isChecked() ? "*" : "") + (a->icon().isNull() ? "" : "!")
                    + (a->isEnabled() ? "" : " (off)"));
    return out;
}

// Compares the raw action text, so an ampersand must be given doubled, as in "R&&D", and without
// the marks texts() adds. Returns null when nothing matches, and the callers use the result
// directly.
QAction *action(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Sends the event straight to the widget, so it works on a picker that is never shown and has no
// focus. Delivery is synchronous, which is why the accepted flag can be read right after it.
void pressKey(QWidget *widget, Qt::Key key, bool *accepted = nullptr)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    if (accepted)
        *accepted = press.isAccepted();
}

} // namespace

class EntryControlsTest : public QObject {
    Q_OBJECT

    EditSession s;

private slots:
    void initTestCase()
    {
        // Fixes the locale before anything is built, so the results do not depend on the machine's
        // settings.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        // When this fails, Qt Test runs none of the test functions, so they can rely on a filled
        // catalog.
        QVERIFY(start(s));
    }

    void projectButtonLabels()
    {
        ProjectButton button(s.model.get());
        QCOMPARE(button.label(), QStringLiteral("No project"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Project: No project"));
        button.setProject(QStringLiteral("p-rd"));
        // As typed: no markup read, the ampersand kept.
        QCOMPARE(button.label(), QStringLiteral("<b>R&D</b> \u00B7 Globex"));
        button.setCompact(true);
        QCOMPARE(button.label(), QStringLiteral("<b>R&D</b>"));
        // Compact is still on from above, yet the project stays in the label: with a task set
        // there is no client to drop.
        button.setProject(QStringLiteral("p-web"), QStringLiteral("t-design"));
        QCOMPARE(button.label(), QStringLiteral("Design \u00B7 Website"));
        QCOMPARE(button.toolTip(), QStringLiteral("Project"));
    }

    void aPickClosesThePopoverFirst()
    {
        QWidget window;
        // The window owns the button and deletes it at the end of the test.
        auto *button = new ProjectButton(s.model.get(), &window);
        button->setProject(QStringLiteral("p-int"));
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        std::vector<std::pair<std::optional<QString>, bool>>
            reports; // the pick, and whether the popover was still open
        // Signal and receiver share a thread, so the lambda runs inside the emit. isOpen() is
        // therefore sampled at the moment of the report, and a popover closed only afterwards
        // would be recorded as true.
        connect(button, &ProjectButton::picked, this,
            [&](const std::optional<QString> &id) { reports.emplace_back(id, button->isOpen()); });

        button->click();
        QVERIFY(button->isOpen());
        ProjectPicker *picker = button->picker();
        QCOMPARE(picker->size(), QSize(320, 380));
        QCOMPARE(button->popover()->edge(), Popover::Edge::bottom);
        // The search takes the keyboard a moment after opening.
        QTRY_VERIFY(picker->searchField()->hasFocus());
        // The filter also removes the "No project" row, so row 0 is Website and Return reports
        // "p-web".
        QTest::keyClicks(picker->searchField(), QStringLiteral("web"));
        QCOMPARE(picker->highlight(), 0);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QCOMPARE(reports.size(), size_t(1));
        QCOMPARE(reports[0].first, std::optional<QString>(QStringLiteral("p-web")));
        QVERIFY(!reports[0].second);
        // isOpen() was already false during the report, but the popover object may go a little
        // later, hence the wait. The picker pointer from above must not be used past this point;
        // the code below asks the button for a new one each time.
        QTRY_VERIFY(!button->popover());

        // Escape closes it without a report; a reopened picker starts afresh.
        button->click();
        QTRY_VERIFY(button->picker()->searchField()->hasFocus());
        QCOMPARE(button->picker()->searchField()->text(), QString());
        QTest::keyClick(button->picker()->searchField(), Qt::Key_Escape);
        QTRY_VERIFY(!button->isOpen());
        QCOMPARE(reports.size(), size_t(1));

        // Picking the project that is set still reports it.
        button->setProject(QStringLiteral("p-web"));
        button->click();
        // Kept in a local so that begin() and end() belong to the same container and the iterator
        // stays usable for the index below.
        const auto items = button->picker()->items();
        const auto web
            = std::find_if(items.begin(), items.end(), [](const ProjectPickerItem &i) { return i.id == "p-web"; });
        QVERIFY(web != items.end());
        // The pointer highlights its row, a click picks it.
        QTRY_VERIFY(!button->picker()->itemRect(int(web - items.begin())).isEmpty());
        QAbstractScrollArea *list = button->picker()->findChild<QAbstractScrollArea *>();
        // itemRect() answers in global coordinates, while the test's mouse events need viewport
        // ones. They go to the viewport because that is the widget of a scroll area that receives
        // the mouse.
        const QPoint at
            = list->viewport()->mapFromGlobal(button->picker()->itemRect(int(web - items.begin())).center());
        QTest::mouseMove(list->viewport(), at);
        QCOMPARE(button->picker()->highlight(), int(web - items.begin()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(reports.size(), size_t(2));
        QCOMPARE(reports[1].first, std::optional<QString>(QStringLiteral("p-web")));
    }

    void pickerKeys()
    {
        // Passing "p-arch" as the selection is what brings the archived project into the list.
        ProjectPicker picker(s.model.get(), QStringLiteral("p-arch"));
        picker.resize(320, 380);
        QSignalSpy picked(&picker, &ProjectPicker::picked);
        QSignalSpy cancelled(&picker, &ProjectPicker::cancelled);
        // "No project", then Globex (<b>R&D</b>, Website), then No client (Archive, Internal).
        QCOMPARE(picker.items().size(), size_t(5));
        QCOMPARE(picker.items()[3].project->id, QStringLiteral("p-arch")); // archived but selected
        bool accepted = false;
        pressKey(picker.searchField(), Qt::Key_Up, &accepted);
        QVERIFY(accepted);
        QCOMPARE(picker.highlight(), 0);
        // Seven presses over five rows: from row 0 a wrapping list would end on 7 % 5 = 2, a
        // clamped one stays on 4.
        for (int i = 0; i < 7; ++i)
            pressKey(picker.searchField(), Qt::Key_Down);
        QCOMPARE(picker.highlight(), 4); // no wrap-around
        // Typing puts the highlight back on the first row.
        picker.searchField()->setText(QStringLiteral("inter"));
        QCOMPARE(picker.highlight(), 0);
        // Return picks the highlighted row, here the first match, so resetting the highlight on
        // typing decides what gets reported.
        pressKey(picker.searchField(), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().value<std::optional<QString>>(), std::optional<QString>("p-int"));
        // Nothing matches: the keys are still taken, Return picks nothing.
        picker.searchField()->setText(QStringLiteral("--"));
        // Even the "No project" row is gone, so there is no row left for Return to fall back on.
        QVERIFY(picker.items().empty());
        pressKey(picker.searchField(), Qt::Key_Down, &accepted);
        QVERIFY(accepted);
        pressKey(picker.searchField(), Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        pressKey(picker.searchField(), Qt::Key_Escape, &accepted);
        QVERIFY(accepted);
        QCOMPARE(cancelled.count(), 1);
    }

    void taskMenus()
    {
        TaskMenu menu(s.model.get());
        // With neither a project nor a task the menu hides itself; setValue() alone brings it
        // back.
        QVERIFY(menu.isHidden());
        menu.setValue(QStringLiteral("p-web"), std::nullopt);
        QVERIFY(!menu.isHidden());
        QCOMPARE(menu.text(), QStringLiteral("Task"));
        QVERIFY(!menu.isSet());
        QSignalSpy picked(&menu, &TaskMenu::picked);
        // Emitted by hand in place of opening a popup. The items are read only after this signal,
        // so it has to be repeated after each setValue().
        emit menu.menu()->aboutToShow();
        // By name; "&" doubled so it shows.
        QCOMPARE(texts(menu.menu()), QStringList({"No task", "--", "Build && ship", "Design"}));
        menu.setValue(QStringLiteral("p-web"), QStringLiteral("t-build"));
        QCOMPARE(menu.text(), QStringLiteral("Build & ship"));
        // Qt buttons derive an Alt shortcut from an ampersand in their text; a task's name must
        // not create one.
        QVERIFY(menu.shortcut().isEmpty());
        menu.setValue(QStringLiteral("p-web"), QStringLiteral("t-design"));
        emit menu.menu()->aboutToShow();
        // The chosen task is marked by an icon, not by a check mark as in the tag menu.
        QCOMPARE(texts(menu.menu()), QStringList({"No task", "--", "Build && ship", "Design!"}));
        QCOMPARE(menu.text(), QStringLiteral("Design"));
        QVERIFY(menu.isSet());
        action(menu.menu(), "Build && ship")->trigger();
        action(menu.menu(), "No task")->trigger();
        QCOMPARE(picked.count(), 2);
        QCOMPARE(picked[0].first().value<std::optional<QString>>(), std::optional<QString>("t-build"));
        // "No task" reports an empty optional. The count above matters, because it shows that a
        // signal was really sent.
        QCOMPARE(picked[1].first().value<std::optional<QString>>(), std::nullopt);
        // A task of another project still names the menu; it has no item.
        menu.setValue(QStringLiteral("p-rd"), QStringLiteral("t-design"));
        QVERIFY(!menu.isHidden());
        emit menu.menu()->aboutToShow();
        // "Design" belongs to "p-web", so under "p-rd" only the fixed entries remain.
        QCOMPARE(texts(menu.menu()), QStringList({"No task", "--"}));
    }

    void tagMenus()
    {
        TagMenu menu(s.model.get());
        QCOMPARE(menu.text(), QString());
        QCOMPARE(menu.accessibleName(), QStringLiteral("Tags: none"));
        QSignalSpy changed(&menu, &TagMenu::changed);
        // The unknown id is left out of the text but stays in the value, as the report after the
        // first toggle shows.
        menu.setTagIds({"tag-urgent", "tag-rd", "unknown"});
        QCOMPARE(menu.text(), QStringLiteral("R&D, Urgent"));
        // A name's "&" is no mnemonic: the menu does not answer Alt+D.
        QVERIFY(menu.shortcut().isEmpty());
        QCOMPARE(menu.accessibleName(), QStringLiteral("Tags"));
        emit menu.menu()->aboutToShow();
        QCOMPARE(texts(menu.menu()), QStringList({"R&&D*", "Urgent*"}));
        action(menu.menu(), "Urgent")->trigger();
        // Only the toggled tag leaves the list. "unknown" survives, so editing tags does not drop
        // an id the catalog cannot name.
        QCOMPARE(changed.last().first().toStringList(), QStringList({"tag-rd", "unknown"}));
        menu.setTagIds({"tag-urgent"});
        emit menu.menu()->aboutToShow();
        action(menu.menu(), "R&&D")->trigger();
        // The added tag goes last, although the menu lists R&D before Urgent: the report follows
        // the order of adding, not of display.
        QCOMPARE(changed.last().first().toStringList(), QStringList({"tag-urgent", "tag-rd"}));

        // Without a model the menu still opens, holding a single disabled hint.
        TagMenu empty(nullptr);
        emit empty.menu()->aboutToShow();
        QCOMPARE(texts(empty.menu()), QStringList({"No tags yet. Type #name in the description to add one. (off)"}));
    }

    void billableToggle()
    {
        BillableToggle toggle;
        QSignalSpy changed(&toggle, &BillableToggle::changed);
        // Setting the state from code is no change to report: the spy is already attached, yet it
        // counts just one signal after the click.
        toggle.setOn(true);
        QCOMPARE(toggle.toolTip(), QStringLiteral("Billable"));
        toggle.click();
        QCOMPARE(changed.count(), 1);
        // The signal carries the state asked for, the opposite of the one shown: on becomes false.
        QCOMPARE(changed.first().first().toBool(), false);
        // The look waits for the host.
        QVERIFY(toggle.isOn());
        toggle.setOn(false);
        QCOMPARE(toggle.toolTip(), QStringLiteral("Not billable"));
        QCOMPARE(toggle.sizeHint(), QSize(22, 22));
    }
};

// Widgets need a QApplication, which this main provides.
QTEST_MAIN(EntryControlsTest)
#include "tst_entry_controls.moc"
