// The commit field: what reaches the host's commit on Return, on leaving
// and on Escape, refusals, and the stored value pushed in by the host.

#include "controls/Beep.h"
#include "controls/CommitField.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A field in a dialog (Escape and Return mean something there too), beside
// another field to leave it for, with a host that records each commit.
struct Host {
    QDialog window;
    CommitField *field = new CommitField;
    QLineEdit *other = new QLineEdit;
    QStringList commits;
    bool accept = true;
    int beeps = 0;
    std::function<void()> previousBeep;

    Host()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        field->setValue(QStringLiteral("Standup"));
        field->setCommit([this](const QString &text) {
            commits.append(text);
            return accept;
        });
        previousBeep = setBeepHandler([this] { ++beeps; });
        window.show();
        window.activateWindow();
    }
    ~Host() { setBeepHandler(previousBeep); }

    // The dialog's first field would take the keyboard: the other one starts with it.
    bool ready()
    {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        leave();
        return !field->isEditing() && commits.isEmpty();
    }
    void enter()
    {
        field->setFocus(Qt::MouseFocusReason);
        QVERIFY(field->hasFocus());
        QVERIFY(field->isEditing());
    }
    void leave() { other->setFocus(Qt::MouseFocusReason); }
    void retype(const QString &text)
    {
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

} // namespace

class CommitFieldTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void nothingTypedNothingCommitted()
    {
        Host h;
        QVERIFY(h.ready());
        QCOMPARE(h.field->text(), QStringLiteral("Standup"));
        h.enter();
        h.leave();
        QVERIFY(!h.field->isEditing());
        // The same text as the value, with Return, then leaving.
        h.enter();
        h.retype(QStringLiteral("Standup"));
        QTest::keyClick(h.field, Qt::Key_Return);
        h.leave();
        QVERIFY(h.commits.isEmpty());
        QVERIFY(h.window.isVisible()); // Return pressed no default button
    }

    void leavingCommits()
    {
        Host h;
        QVERIFY(h.ready());
        h.enter();
        h.retype(QStringLiteral("Planning"));
        h.leave();
        QCOMPARE(h.commits, QStringList({QStringLiteral("Planning")}));
        QCOMPARE(h.field->text(), QStringLiteral("Planning")); // until the model's value arrives
        h.field->setValue(QStringLiteral("Planning session"));
        QCOMPARE(h.field->text(), QStringLiteral("Planning session"));
    }

    void returnCommitsAndKeepsEditing_data()
    {
        QTest::addColumn<QString>("modelValue");
        QTest::newRow("the model stores the text as typed") << QStringLiteral("30m");
        QTest::newRow("the model stores it its own way") << QStringLiteral("0:30");
    }

    void returnCommitsAndKeepsEditing()
    {
        // A text Return had accepted is not committed again on leaving: on
        // a running entry "30m" would otherwise move its start a second time.
        QFETCH(QString, modelValue);
        Host h;
        QVERIFY(h.ready());
        h.field->setValue(QStringLiteral("1:00"));
        h.enter();
        h.retype(QStringLiteral("30m"));
        QTest::keyClick(h.field, Qt::Key_Return);
        QCOMPARE(h.commits, QStringList({QStringLiteral("30m")}));
        QVERIFY(h.field->hasFocus());
        QVERIFY(h.field->isEditing());
        h.field->setValue(modelValue);
        QCOMPARE(h.field->text(), QStringLiteral("30m")); // not while editing
        h.leave();
        QCOMPARE(h.commits.size(), 1);
        QCOMPARE(h.field->text(), modelValue);
    }

    void textChangedAfterReturnIsCommittedOnLeaving()
    {
        Host h;
        QVERIFY(h.ready());
        h.enter();
        h.retype(QStringLiteral("Retro"));
        QTest::keyClick(h.field, Qt::Key_Return);
        QTest::keyClicks(h.field, QStringLiteral(" notes"));
        h.leave();
        QCOMPARE(h.commits, QStringList({QStringLiteral("Retro"), QStringLiteral("Retro notes")}));
        // A new edit starts afresh: the same text accepted before is committed again when it differs from the value.
        h.enter();
        h.retype(QStringLiteral("Retro"));
        QTest::keyClick(h.field, Qt::Key_Return);
        h.leave();
        QCOMPARE(h.commits.size(), 3);
    }

    void refusalBeepsAndShowsTheValue()
    {
        Host h;
        QVERIFY(h.ready());
        h.accept = false;
        h.enter();
        h.retype(QStringLiteral("9999h"));
        QTest::keyClick(h.field, Qt::Key_Return);
        QCOMPARE(h.commits, QStringList({QStringLiteral("9999h")}));
        QCOMPARE(h.beeps, 1);
        QCOMPARE(h.field->text(), QStringLiteral("Standup"));
        QVERIFY(h.field->hasFocus());
        h.leave(); // the text is the value again: nothing to commit
        QCOMPARE(h.commits.size(), 1);

        // Refused on leaving: the same.
        h.enter();
        h.retype(QStringLiteral("nope"));
        h.leave();
        QCOMPARE(h.beeps, 2);
        QCOMPARE(h.field->text(), QStringLiteral("Standup"));
    }

    void escapeThrowsTheTypingAway()
    {
        Host h;
        QVERIFY(h.ready());
        h.enter();
        h.retype(QStringLiteral("Typo"));
        QTest::keyClick(h.field, Qt::Key_Escape);
        QCOMPARE(h.field->text(), QStringLiteral("Standup"));
        QVERIFY(!h.field->hasFocus());
        QVERIFY(!h.field->isEditing());
        QVERIFY(h.commits.isEmpty());
        QVERIFY(h.window.isVisible()); // the dialog did not see the Escape
    }

    void valueFromTheModel()
    {
        Host h;
        QVERIFY(h.ready());
        h.field->setValue(QStringLiteral("Synced"));
        QCOMPARE(h.field->text(), QStringLiteral("Synced"));
        h.enter();
        h.retype(QStringLiteral("Mine"));
        h.field->setValue(QStringLiteral("Synced again"));
        QCOMPARE(h.field->text(), QStringLiteral("Mine"));
    }

    // Past QLineEdit's default maximum of 32,767, up to a pasted megabyte:
    // at rest only its head is laid out, cut with "…"; editing holds it
    // whole, so entering and leaving saves nothing, and a typed end keeps
    // all the rest.
    void aLongValueIsEditedWhole_data()
    {
        QTest::addColumn<int>("length");
        QTest::newRow("40,000") << 40000;
        QTest::newRow("a megabyte") << 1024 * 1024;
    }
    void aLongValueIsEditedWhole()
    {
        QFETCH(int, length);
        Host h;
        QVERIFY(h.ready());
        const QString longText = QString(length, u'x') + QStringLiteral("end");
        h.field->setValue(longText);
        QVERIFY(h.field->text().size() <= 1000);
        QVERIFY(h.field->text().endsWith(QChar(0x2026)));
        QCOMPARE(h.field->value(), longText);
        h.enter();
        QCOMPARE(h.field->text(), longText);
        h.leave();
        QVERIFY(h.commits.isEmpty());
        QCOMPARE(h.beeps, 0);
        QVERIFY(h.field->text().size() <= 1000);
        h.enter();
        h.field->end(false);
        QTest::keyClicks(h.field, QStringLiteral("!"));
        h.leave();
        QCOMPARE(h.commits, QStringList({longText + u'!'}));

        // Escape puts the head back, and the whole value stays for the next edit.
        h.field->setValue(longText);
        h.enter();
        QTest::keyClicks(h.field, QStringLiteral("?"));
        QTest::keyClick(h.field, Qt::Key_Escape);
        QVERIFY(h.field->text().size() <= 1000);
        h.enter();
        QCOMPARE(h.field->text(), longText);
    }

    void ownMenuIsNoLeaving()
    {
        Host h;
        QVERIFY(h.ready());
        h.enter();
        h.retype(QStringLiteral("Half typed"));
        QMenu menu(h.field);
        menu.addAction(QStringLiteral("Paste"));
        menu.popup(h.field->mapToGlobal(QPoint(0, h.field->height())));
        QTRY_VERIFY(menu.isVisible());
        menu.close();
        QVERIFY(h.commits.isEmpty());
        QVERIFY(h.field->isEditing());
        h.leave();
        QCOMPARE(h.commits, QStringList({QStringLiteral("Half typed")}));
    }
};

QTEST_MAIN(CommitFieldTest)
#include "tst_commit_field.moc"
