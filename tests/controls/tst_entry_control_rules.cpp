// What the project button, the task and tag menus say and report.
#include "controls/EntryControlRules.h"

#include <QTest>

using namespace entrycontrols;

namespace {

// Each test gets its own copy, so none can disturb another. The expected strings rest on these
// links: "t" is open and belongs to "p", which has a client; "done" is finished and belongs to
// "bare", which has none. A map key and the id inside its value must stay the same.
Catalog sample()
{
    Catalog c;
    c.clients.insert("c", Client {.id = "c", .name = "Acme"});
    c.projects.insert("p", Project {.id = "p", .clientId = "c", .name = "Website"});
    c.projects.insert("bare", Project {.id = "bare", .name = "Internal"});
    c.tasks.insert("t", ProjectTask {.id = "t", .projectId = "p", .name = "Design"});
    c.tasks.insert("done", ProjectTask {.id = "done", .projectId = "bare", .name = "Old task", .doneAt = 1});
    c.tags.insert("z", Tag {.id = "z", .name = "Zeta"});
    c.tags.insert("b", Tag {.id = "b", .name = "beta"});
    c.tags.insert("a", Tag {.id = "a", .name = "Alpha"});
    // Carries a deletion time yet stays in the map, which lets tagLabels() tell a deleted tag from
    // an unknown id.
    c.tags.insert("d", Tag {.id = "d", .name = "R&D", .deletedAt = 1});
    return c;
}

// Turns the empty string into "not set", so the data table can keep plain QString columns. The
// pointer is dereferenced at once and must not be null.
std::optional<QString> id(const char *text)
{
    return *text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

class EntryControlRulesTest : public QObject {
    Q_OBJECT

private slots:
    void projectLabels_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("task");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QString>("label");

        QTest::newRow("none") << ""
                              << "" << false << "No project";
        // A task alone gives no label: without a project, "t" is ignored even though the catalog
        // has it.
        QTest::newRow("none, with a task") << ""
                                           << "t" << false << "No project";
        QTest::newRow("with its client") << "p"
                                         << "" << false << "Website \u00B7 Acme";
        QTest::newRow("compact") << "p"
                                 << "" << true << "Website";
        QTest::newRow("no client") << "bare"
                                   << "" << false << "Internal";
        // The task takes the first place and the project the second, which pushes the client out.
        // Compact has nothing left to drop, so the next row expects the same text.
        QTest::newRow("a task") << "p"
                                << "t" << false << "Design \u00B7 Website";
        QTest::newRow("a task, compact") << "p"
                                         << "t" << true << "Design \u00B7 Website";
        QTest::newRow("a task the catalog lacks") << "p"
                                                  << "nope" << false << "Website \u00B7 Acme";
        // "done" belongs to "bare", but the second half comes from the project passed in, "p",
        // hence Website and not Internal.
        QTest::newRow("a done task of another project still names it") << "p"
                                                                       << "done" << false << "Old task \u00B7 Website";
        QTest::newRow("a project the catalog lacks") << "gone"
                                                     << "" << false << "Deleted project";
        QTest::newRow("compact, lacking") << "gone"
                                          << "" << true << "Deleted project";
        // The two halves are looked up separately: a missing project does not stop the task's name
        // from being found.
        QTest::newRow("lacking, with a known task") << "gone"
                                                    << "t" << false << "Design \u00B7 Deleted project";
    }

    void projectLabels()
    {
        QFETCH(QString, project);
        QFETCH(QString, task);
        QFETCH(bool, compact);
        QFETCH(QString, label);
        // The byte arrays behind constData() are temporaries that live until the end of this full
        // expression, and id() makes its own QString from them before that.
        QCOMPARE(
            projectLabel(sample(), id(project.toUtf8().constData()), id(task.toUtf8().constData()), compact), label);
    }

    void taskMenus()
    {
        const Catalog c = sample();
        QVERIFY(!taskMenuShown(c, std::nullopt, std::nullopt));
        // "p" has the open task "t", which is enough to show the menu with nothing chosen.
        QVERIFY(taskMenuShown(c, QString("p"), std::nullopt));
        QCOMPARE(taskMenuTitle(c, std::nullopt), QStringLiteral("Task"));
        // A done task on a project without open tasks keeps the menu, named after it.
        QVERIFY(!taskMenuShown(c, QString("bare"), std::nullopt));
        QVERIFY(taskMenuShown(c, QString("bare"), QString("done")));
        QCOMPARE(taskMenuTitle(c, QString("done")), QStringLiteral("Old task"));
        // An id the catalog lacks counts as a chosen task too: the menu stays, and only its title
        // falls back to the general word.
        QVERIFY(taskMenuShown(c, QString("bare"), QString("vanished")));
        QCOMPARE(taskMenuTitle(c, QString("vanished")), QStringLiteral("Task"));
    }

    void tagLabels()
    {
        const Catalog c = sample();
        // Code-point order: capitals first.
        QCOMPARE(tagMenuLabel(c, {"b", "z", "a"}), QStringLiteral("Alpha, Zeta, beta"));
        // Deleted tags are named; unknown ids skipped.
        QCOMPARE(tagMenuLabel(c, {"d", "unknown"}), QStringLiteral("R&D"));
        QCOMPARE(tagMenuLabel(c, {}), QString());
        // Beyond the basic plane sorts after its last character, as code points do.
        Catalog emoji;
        // In UTF-16 this is the pair D83D DE00. Comparing code units would put D83D before FF21;
        // comparing code points puts 1F600 after FF21, which is the order expected below.
        emoji.tags.insert("1", Tag {.id = "1", .name = "\U0001F600"});
        emoji.tags.insert("2", Tag {.id = "2", .name = "\uFF21"});
        QCOMPARE(tagMenuLabel(emoji, {"1", "2"}), QStringLiteral("\uFF21, \U0001F600"));
    }

    void toggling()
    {
        // A tag switched on goes to the end; the order of the others is kept.
        QCOMPARE(toggledTags({"a", "b"}, "c", true), QStringList({"a", "b", "c"}));
        // Switching off removes every occurrence, so a list with duplicates does not keep the tag
        // by accident.
        QCOMPARE(toggledTags({"a", "b", "a"}, "a", false), QStringList({"b"}));
        QCOMPARE(toggledTags({}, "x", false), QStringList());
    }
};

// Runs with a QCoreApplication only, so no test here may create a widget.
QTEST_GUILESS_MAIN(EntryControlRulesTest)
#include "tst_entry_control_rules.moc"
