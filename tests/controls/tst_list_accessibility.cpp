// The painted rows of the project picker and of the suggestion list as a
// screen reader finds them: every row of the list, scrolled into sight or
// not, one element each in order, a button named by its texts, selected
// while highlighted, whose press picks or accepts it; the picker's group
// titles are text. A row that leaves the list leaves no element behind, a
// row that stays keeps its element, and the elements go with their list.
#include "controls/ProjectPicker.h"
#include "controls/SuggestionPanel.h"
#include "model/EditFixture.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

// The rows' elements: the list's children that stand for no widget.
QList<QAccessibleInterface *> rowsOf(QAbstractScrollArea *list)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
    QList<QAccessibleInterface *> rows;
    for (int i = 0; i < iface->childCount(); ++i) {
        if (!iface->child(i)->object())
            rows << iface->child(i);
    }
    return rows;
}

// Each row as "name" for a button, "[name]" for text, "*" when selected.
QStringList shown(QAbstractScrollArea *list)
{
    QStringList out;
    for (QAccessibleInterface *row : rowsOf(list)) {
        const QString name = row->text(QAccessible::Name);
        if (row->role() == QAccessible::StaticText)
            out << QLatin1Char('[') + name + QLatin1Char(']');
        else
            out << name + (row->state().selected ? QStringLiteral("*") : QString());
    }
    return out;
}

void press(QAccessibleInterface *row)
{
    QVERIFY(row->actionInterface());
    QCOMPARE(row->actionInterface()->actionNames(), QStringList {QAccessibleActionInterface::pressAction()});
    row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

QuickEntryOption tagOption(int n)
{
    return {QuickEntryOption::TagChoice {Tag {.id = QStringLiteral("tag-%1").arg(n), .name = QString::number(n)}}};
}

} // namespace

class ListAccessibilityTest : public QObject {
    Q_OBJECT

private:
    EditSession s;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QVERIFY(s.start());
    }

    void cleanupTestCase() { s.model.reset(); }

    void pickerRows()
    {
        auto picker = std::make_unique<ProjectPicker>(s.model.get(), QStringLiteral("p-web"));
        picker->resize(320, 380);
        picker->show();
        QVERIFY(QTest::qWaitForWindowExposed(picker.get()));
        QSignalSpy picked(picker.get(), &ProjectPicker::picked);
        auto *list = picker->findChild<QAbstractScrollArea *>();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(iface->role(), QAccessible::List);
        QCOMPARE(shown(list), QStringList({"No project*", "[Globex]", "Website", "[No client]", "Internal"}));

        const QList<QAccessibleInterface *> rows = rowsOf(list);
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]->parent(), iface);
            QCOMPARE(iface->indexOfChild(rows[i]), i);
            const QRect rect = rows[i]->rect();
            QVERIFY(!rect.isEmpty() && iface->rect().contains(rect));
            // A title is found by reading, not by pointing: it takes no click.
            if (rows[i]->role() == QAccessible::Button)
                QCOMPARE(iface->childAt(rect.center().x(), rect.center().y()), rows[i]);
            else
                QVERIFY(!rows[i]->actionInterface());
        }
        QTest::keyClick(picker->searchField(), Qt::Key_Down);
        QCOMPARE(shown(list), QStringList({"No project", "[Globex]", "Website*", "[No client]", "Internal"}));
        press(rows[4]);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().value<std::optional<QString>>(), std::optional<QString>("p-int"));
        press(rows[0]);
        QCOMPARE(picked.last().first().value<std::optional<QString>>(), std::nullopt);

        // A search leaves Globex's rows: their elements stay, the others go.
        QAccessibleInterface *website = rows[2];
        std::vector<QAccessible::Id> gone;
        for (const int i : {0, 3, 4})
            gone.push_back(QAccessible::uniqueId(rows[i]));
        picker->searchField()->setText(QStringLiteral("web"));
        QCOMPARE(shown(list), QStringList({"[Globex]", "Website*"}));
        QCOMPARE(rowsOf(list), QList<QAccessibleInterface *>({rows[1], website}));
        QVERIFY(website->isValid());
        for (const QAccessible::Id id : gone)
            QVERIFY(!QAccessible::accessibleInterface(id));

        // The elements go with the list.
        const QAccessible::Id websiteId = QAccessible::uniqueId(website);
        picker.reset();
        QVERIFY(!QAccessible::accessibleInterface(websiteId));
    }

    void suggestionRows()
    {
        const Catalog &catalog = s.model->catalog();
        Project archived = catalog.projects.value(QStringLiteral("p-int"));
        archived.archivedAt = noon - 86400;
        SuggestionList::Content content;
        content.options = {
            {QuickEntryOption::ProjectChoice {
                catalog.projects.value(QStringLiteral("p-web")), QStringLiteral("Globex")}},
            {QuickEntryOption::ProjectChoice {archived, std::nullopt}},
            {QuickEntryOption::Create {QStringLiteral("Rel")}},
        };
        content.highlight = 1;
        auto panel = std::make_unique<SuggestionList>();
        std::vector<int> accepted;
        panel->setOnAccept([&](int row) { accepted.push_back(row); });
        panel->setContent(content);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
        QAbstractScrollArea *list = panel->rowsArea();
        QCOMPARE(shown(list), QStringList({"Website, Globex", "Internal, archived*", "Create tag \u201CRel\u201D"}));
        const QList<QAccessibleInterface *> rows = rowsOf(list);
        press(rows[2]);
        QCOMPARE(accepted, std::vector<int>({2}));

        // Fewer options: the rows that left have no element, the highlight follows.
        const QAccessible::Id web = QAccessible::uniqueId(rows[0]);
        const QAccessible::Id create = QAccessible::uniqueId(rows[2]);
        content.options.erase(content.options.begin());
        panel->setContent(content);
        QCOMPARE(shown(list), QStringList({"Internal, archived", "Create tag \u201CRel\u201D*"}));
        QCOMPARE(rowsOf(list)[0], rows[1]);
        QVERIFY(!QAccessible::accessibleInterface(web));
        QVERIFY(QAccessible::accessibleInterface(create));

        // Twelve rows: all count, though eight show; the last is out of sight.
        content.options.clear();
        for (int i = 0; i < 12; ++i)
            content.options.push_back(tagOption(i));
        content.highlight = 0;
        panel->setContent(content);
        const QList<QAccessibleInterface *> twelve = rowsOf(list);
        QCOMPARE(twelve.size(), 12);
        QCOMPARE(twelve[11]->text(QAccessible::Name), QStringLiteral("11"));
        QVERIFY(!twelve[0]->state().offscreen);
        QVERIFY(twelve[11]->state().offscreen);
        QVERIFY(!QAccessible::accessibleInterface(create));
    }
};

QTEST_MAIN(ListAccessibilityTest)
#include "tst_list_accessibility.moc"
