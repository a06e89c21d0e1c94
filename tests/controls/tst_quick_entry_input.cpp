// The quick-entry field against a signed-in model and the fake team server:
// accepting with the keys writes the line, the caret and the pin; Return
// without options submits; a tag is created once however often the create
// row is accepted, and put into the line only where the line still names it.
#include "controls/QuickEntryInput.h"
#include "controls/SuggestionPanel.h"
#include "model/EditFixture.h"

#include <QSignalSpy>

namespace {

// A shown window holding a focused field.
struct Window {
    QWidget window;
    QuickEntryInput *field;

    explicit Window(AppModel *model)
        : field(new QuickEntryInput(model, &window))
    {
        window.resize(400, 80);
        field->setGeometry(10, 10, 300, 28);
        window.show();
        window.activateWindow();
        field->setFocus();
    }

    bool ready()
    {
        return QTest::qWaitForWindowExposed(&window) && QTest::qWaitFor([&] { return field->hasFocus(); });
    }

    // Sets the line with the caret at its end, and lets the field look at it.
    void type(const QString &line)
    {
        field->setText(line);
        field->end(false);
        QCoreApplication::processEvents();
    }
};

QStringList ids(const std::vector<QuickEntryOption> &options)
{
    QStringList out;
    for (const QuickEntryOption &o : options)
        out << o.id();
    return out;
}

} // namespace

class QuickEntryInputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    void acceptingAProjectWritesTheLineAndThePin()
    {
        EditSession s;
        QVERIFY(s.start());
        s.model->setQuickEntryPins({{QStringLiteral("website"), QStringLiteral("p-int")}});
        Window w(s.model.get());
        QVERIFY(w.ready());
        QSignalSpy picked(w.field, &QuickEntryInput::projectPicked);
        QSignalSpy submitted(w.field, &QuickEntryInput::submitted);

        // Characters before the word count as seen: a flag is one.
        w.type(QStringLiteral("\U0001F1EB\U0001F1F7 fix @"));
        QTRY_COMPARE(ids(w.field->options()), QStringList({"p-p-int", "p-p-web"}));
        QTest::keyClick(w.field, Qt::Key_Down);
        QCOMPARE(w.field->highlight(), 1);
        QTest::keyClick(w.field, Qt::Key_Return);
        QCOMPARE(w.field->text(), QStringLiteral("\U0001F1EB\U0001F1F7 fix @website "));
        QCOMPARE(w.field->cursorPosition(), int(w.field->text().size()));
        QCOMPARE(s.model->quickEntryPins(), (QHash<QString, QString> {{"website", "p-web"}}));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first().first().value<Project>().id, QStringLiteral("p-web"));
        QCOMPARE(submitted.count(), 0);
        QVERIFY(!w.field->suggestionsShown());

        // Inside a line: the whole word goes, the caret lands before the next word.
        w.field->setText(QStringLiteral("a @intxx b"));
        w.field->setCursorPosition(6);
        QCoreApplication::processEvents();
        QCOMPARE(ids(w.field->options()), QStringList({"p-p-int"}));
        QTest::keyClick(w.field, Qt::Key_Tab);
        QCOMPARE(w.field->text(), QStringLiteral("a @internal b"));
        QCOMPARE(w.field->cursorPosition(), 12);
        QVERIFY(w.field->hasFocus()); // Tab was taken, the focus stayed
        // Undo takes the accepted word back, as any typing.
        w.field->undo();
        QCOMPARE(w.field->text().left(8), QStringLiteral("a @intxx"));
    }

    void returnWithoutOptionsSubmits()
    {
        EditSession s;
        QVERIFY(s.start());
        Window w(s.model.get());
        QVERIFY(w.ready());
        QSignalSpy submitted(w.field, &QuickEntryInput::submitted);
        w.type(QStringLiteral("notes @zzqq"));
        QVERIFY(w.field->suggestionsShown());
        QVERIFY(w.field->options().empty());
        QTest::keyClick(w.field, Qt::Key_Down);
        QTest::keyClick(w.field, Qt::Key_Return);
        QCOMPARE(submitted.count(), 1);
        QCOMPARE(w.field->text(), QStringLiteral("notes @zzqq"));
        // Escape hides it; typing on in that word keeps it hidden.
        QTest::keyClick(w.field, Qt::Key_Escape);
        QVERIFY(!w.field->suggestionsShown());
        QTest::keyClicks(w.field, QStringLiteral("x"));
        QCoreApplication::processEvents();
        QVERIFY(!w.field->suggestionsShown());
        // Losing the focus ends the dismissal; back in the field the list shows.
        w.field->clearFocus();
        QCoreApplication::processEvents();
        QCOMPARE(w.field->token(), std::nullopt);
        w.field->setFocus();
        QTRY_VERIFY(w.field->suggestionsShown());
    }

    void aTagIsCreatedOnceThenWritten()
    {
        EditSession s;
        QVERIFY(s.start());
        Window w(s.model.get());
        QVERIFY(w.ready());

        w.type(QStringLiteral("fix #Rel"));
        QCOMPARE(ids(w.field->options()), QStringList({"create"}));
        s.h.server.stallNext(Route::CreateTag);
        QTest::keyClick(w.field, Qt::Key_Tab);
        QVERIFY(w.field->isCreating());
        QVERIFY(s.h.server.waitForStalled(1));
        // A second accept while it runs does nothing.
        QTest::keyClick(w.field, Qt::Key_Tab);
        w.field->acceptOption(0);
        QCOMPARE(w.field->text(), QStringLiteral("fix #Rel"));
        s.h.server.releaseStalled();
        QTRY_VERIFY(!w.field->isCreating());
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
        // The line names the new tag in its normal form.
        QCOMPARE(w.field->text(), QStringLiteral("fix #rel "));
        QVERIFY(s.model->catalog().tags.size() == 2);
        QCOMPARE(w.field->cursorPosition(), 9);
    }

    void aLineEditedMeanwhileIsLeftAlone()
    {
        EditSession s;
        QVERIFY(s.start());
        Window w(s.model.get());
        QVERIFY(w.ready());
        w.type(QStringLiteral("fix #Rel"));
        s.h.server.stallNext(Route::CreateTag);
        QTest::keyClick(w.field, Qt::Key_Return);
        QVERIFY(s.h.server.waitForStalled(1));
        w.type(QStringLiteral("fix #Release"));
        s.h.server.releaseStalled();
        QTRY_VERIFY(!w.field->isCreating());
        QVERIFY(s.model->catalog().tags.size() == 2);
        QCOMPARE(w.field->text(), QStringLiteral("fix #Release"));
    }

    void aFailedCreationKeepsTheLine()
    {
        EditSession s;
        QVERIFY(s.start());
        Window w(s.model.get());
        QVERIFY(w.ready());
        s.h.server.refuseTagCreation(500, QStringLiteral("Tags are frozen."));
        w.type(QStringLiteral("fix #Rel"));
        QTest::keyClick(w.field, Qt::Key_Return);
        QTRY_VERIFY(!w.field->isCreating());
        QCOMPARE(w.field->text(), QStringLiteral("fix #Rel"));
        QVERIFY(s.toastMessage().startsWith(QStringLiteral("Couldn't create the tag #Rel: ")));
        // The create row is there again for another try.
        QCOMPARE(ids(w.field->options()), QStringList({"create"}));
    }

    void acceptingATag()
    {
        EditSession s;
        QVERIFY(s.start());
        Window w(s.model.get());
        QVERIFY(w.ready());
        w.type(QStringLiteral("#URG"));
        QCOMPARE(ids(w.field->options()), QStringList({"t-tag-urgent", "create"}));
        QTest::keyClick(w.field, Qt::Key_Return);
        QCOMPARE(w.field->text(), QStringLiteral("#urgent "));
        QVERIFY(s.model->quickEntryPins().isEmpty());
    }
};

QTEST_MAIN(QuickEntryInputTest)
#include "tst_quick_entry_input.moc"
