// The elapsed-time field: its caption and well rules, and its transitions
// against a signed-in model (a real database, the fake team server).

#include "controls/ElapsedField.h"

#include "model/EditFixture.h"
#include "support/AwaitTask.h"

#include <QBackingStore>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTest>
#include <QVBoxLayout>

using Tone = ElapsedCaption::Tone;
using Run = ElapsedCaption::Run;
using Edge = ElapsedWell::Edge;
// QFETCH and addColumn carry these types through QVariant, so the meta-type system must know them.
// The macro specialises a Qt template and has to stand at global scope, before the anonymous
// namespace and before the first addColumn that uses the type.
Q_DECLARE_METATYPE(ElapsedCaptionInput)
Q_DECLARE_METATYPE(ElapsedCheck)
Q_DECLARE_METATYPE(ElapsedCaption)
Q_DECLARE_METATYPE(ElapsedWell)

namespace {

// 2024-03-05 12:00 UTC; the account's zone is UTC.
const qint64 startedAgo = 3727; // 1:02:07

// The field in a window, beside another field to leave it for, inside a
// parent that records the keys the field passes on.
struct Stage : QWidget {
    // Declared before other, so the initialiser list builds the field first. Neither gets a parent
    // here: adding them to the layout in the constructor makes them children of the Stage, which
    // then deletes them.
    ElapsedField *field;
    QLineEdit *other = new QLineEdit; // first in the window: its first focus goes there
    QList<int> passedOn;

    explicit Stage(EditSession &s, std::optional<ElapsedField::Preview> preview = std::nullopt)
        : field(new ElapsedField(s.model.get(), &s.undo, 28, 150))
    {
        // The preview is set before show(), so a previewed field is never on screen in its plain
        // state first.
        field->setPreview(std::move(preview));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(other);
        layout->addWidget(field);
        show();
        activateWindow();
    }
    bool ready()
    {
        // Focus can only be relied on in an active window, hence the wait before setFocus. Moving
        // the keyboard to the other field gives each test the same starting point: the elapsed
        // field at rest, so that focusField() is a real focus change. False means the window never
        // became active or the field kept the keyboard.
        if (!QTest::qWaitForWindowActive(this))
            return false;
        other->setFocus();
        return !field->lineEdit()->hasFocus();
    }
    QLineEdit *edit() const { return field->lineEdit(); }
    // The mouse reason matters: QLineEdit selects its whole text by itself when focus comes by
    // Tab, but not for a click. A selection seen after this call is therefore the field's own
    // doing.
    void focusField() { edit()->setFocus(Qt::MouseFocusReason); }
    void leave() { other->setFocus(Qt::MouseFocusReason); }
    void retype(const QString &text)
    {
        // With everything selected, the first key replaces the old text. The text then grows key
        // by key, so "45m" passes through "4" and "45" on its way, and the field sees those states
        // too.
        edit()->selectAll();
        QTest::keyClicks(edit(), text);
    }
    QString caption() const { return field->caption().text(); }

protected:
    // A key the line edit and the field leave unaccepted travels up to this parent. It is recorded
    // and goes no further, since the base class is not called. An empty list after Escape
    // therefore means the field used the key itself.
    void keyPressEvent(QKeyEvent *event) override { passedOn.append(event->key()); }
};

// The regions a widget is asked to paint.
struct PaintSpy : QObject {
    QList<QRegion> regions;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The region is copied while the event is being delivered, because the event does not
        // outlive it. Returning false lets the widget go on and paint as usual.
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }
};

// A session whose clock stands at noon, optionally with a timer started 1:02:07 ago.
bool startSession(EditSession &s, bool withTimer)
{
    if (!s.start())
        return false;
    // The clock is frozen before it is set, so real time passing during a test cannot shift a
    // figure. With now at 12:00:00, the timer below starts at 10:57:53, and "45m" gives 11:15
    // however slowly the test runs.
    s.model->setClockFrozen(true);
    s.model->setNow(noon);
    if (withTimer) {
        s.model->startTimer(draftFor(QStringLiteral("Focus"), QStringLiteral("p-web")), noon - startedAgo);
        // startTimer may return before the timer is there, so the event loop runs until the model
        // reports one. Tests can then read running() without checking it first.
        if (!QTest::qWaitFor([&] { return s.model->running().has_value(); }))
            return false;
    }
    return s.settle();
}

// Stands in for the model's answer in the caption table, so that the caption rules run without a
// session. The valid answer is a start 2700 seconds before noon, which is the 11:15 AM in the
// expected texts. That case leaves the switch by break and returns at the end.
ElapsedCheck fakeCheck(ElapsedCheck::Kind kind)
{
    switch (kind) {
    case ElapsedCheck::Kind::Invalid:
        return ElapsedCheck::invalid(QStringLiteral("Try a time like 1:15, 2.5h or 45m."));
    case ElapsedCheck::Kind::Unchanged:
        return ElapsedCheck::unchanged();
    case ElapsedCheck::Kind::Valid:
        break;
    }
    return ElapsedCheck::valid(noon - 2700, 2700, {});
}

} // namespace

// The first two tests check the caption and well rules as plain functions. The others drive a real
// field through a Stage, first with a running timer, then without one. They declare the
// EditSession before the Stage, so the stage goes first on destruction; its field was given the
// session's model and undo addresses.
class ElapsedFieldTest : public QObject {
    Q_OBJECT

private slots:
    // The captions expected below hold times such as "11:15 AM", whose form depends on the locale.
    // Setting it here, before any test runs, makes them independent of the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QStringLiteral("en_US"))); }

    // ---- rules ----

    void caption_data()
    {
        // The input's values are, in order, whether a timer runs, whether the editor is open, the
        // text, and the refusal if there is one. The rows pin the precedence: a refusal beats a
        // valid check, and an empty text beats a check as well.
        QTest::addColumn<ElapsedCaptionInput>("input");
        QTest::addColumn<ElapsedCheck>("check");
        QTest::addColumn<QString>("overlaps");
        QTest::addColumn<ElapsedCaption>("expected");

        const QString refusal = QStringLiteral("The timer isn't running any more.");
        const ElapsedCheck valid = fakeCheck(ElapsedCheck::Kind::Valid);
        const ElapsedCaption idle {true, {}};
        const auto runs = [](std::vector<Run> r) { return ElapsedCaption {false, std::move(r)}; };

        QTest::newRow("running, refused: the error first") << ElapsedCaptionInput {true, true, QStringLiteral("45m"),
            refusal} << valid << QString() << runs({{refusal, Tone::error}});
        QTest::newRow("idle, the draft's error while a time is typed")
            << ElapsedCaptionInput {false, false, QStringLiteral("25h"), QStringLiteral("Enter less than 24 hours.")}
            << valid << QString() << runs({{QStringLiteral("Enter less than 24 hours."), Tone::error}});
        // Same refusal as the row above, but with an empty text: for a draft, the error shows only
        // as long as there is a time it could be about.
        QTest::newRow("idle, the draft's error with nothing typed: resting caption")
            << ElapsedCaptionInput {false, false, QString(), QStringLiteral("Enter less than 24 hours.")} << valid
            << QString() << idle;
        QTest::newRow("running, editor closed: resting caption")
            << ElapsedCaptionInput {true, false, QString(), std::nullopt} << valid << QString() << idle;
        // Spaces and a tab count as empty, so this row gets the prompt and the check is not asked,
        // although it would have answered with a valid start.
        QTest::newRow("running, editor open and empty")
            << ElapsedCaptionInput {true, true, QStringLiteral(" \t "), std::nullopt} << valid << QString()
            << runs({{QStringLiteral("Type how long it has run · Esc cancels"), Tone::tertiary}});
        // The check's own message is "Try a time like 1:15, 2.5h or 45m.". The caption uses its
        // shorter hint in a quiet tone instead, because the user may still be in the middle of
        // typing.
        QTest::newRow("not a duration: the format, not the error")
            << ElapsedCaptionInput {true, true, QStringLiteral("soon"), std::nullopt}
            << fakeCheck(ElapsedCheck::Kind::Invalid) << QString()
            << runs({{QStringLiteral("Like 1:15, 2.5h or 45m"), Tone::tertiary}});
        QTest::newRow("the start it already has")
            << ElapsedCaptionInput {true, true, QStringLiteral("1:02:07"), std::nullopt}
            << fakeCheck(ElapsedCheck::Kind::Unchanged) << QString()
            << runs({{QStringLiteral("Return keeps it · Esc cancels"), Tone::tertiary}});
        QTest::newRow("running, a new start")
            << ElapsedCaptionInput {true, true, QStringLiteral("45m"), std::nullopt} << valid << QString()
            << runs({{QStringLiteral("Started at 11:15 AM"), Tone::secondary},
                   {QStringLiteral(" · Return sets it"), Tone::tertiary}});
        QTest::newRow("idle, a start") << ElapsedCaptionInput {false, false, QStringLiteral("45m"), std::nullopt}
                                       << valid << QString()
                                       << runs({{QStringLiteral("Starts at 11:15 AM"), Tone::secondary},
                                              {QStringLiteral(" · Return starts"), Tone::tertiary}});
        // The warning takes the place of the "Return sets it" run and is not added after it, so
        // the caption stays at two runs.
        QTest::newRow("a start over other entries: the overlap in orange")
            << ElapsedCaptionInput {true, true, QStringLiteral("45m"), std::nullopt} << valid
            << QStringLiteral(" · overlaps “Planning”")
            << runs({{QStringLiteral("Started at 11:15 AM"), Tone::secondary},
                   {QStringLiteral(" · overlaps “Planning”"), Tone::warning}});
    }

    void caption()
    {
        QFETCH(ElapsedCaptionInput, input);
        QFETCH(ElapsedCheck, check);
        QFETCH(QString, overlaps);
        QFETCH(ElapsedCaption, expected);
        QStringList checked;
        const ElapsedCaption caption = elapsedCaption(
            input,
            [&](const QString &text) {
                // Counting the calls shows whether the check was asked needlessly. The count
                // expected at the end is 0 for the resting caption, an error or the empty prompt,
                // and 1 otherwise: "soon" asks once, a refused "45m" not at all.
                checked.append(text);
                return check;
            },
            QTimeZone::utc(), [&](const std::vector<TimeEntry> &) { return overlaps; });
        // The flag and the text are compared first because QCOMPARE prints both values when they
        // differ. The comparison of the whole caption after them also covers the tones and how the
        // text is split into runs, which text() does not show.
        QCOMPARE(caption.idle, expected.idle);
        QCOMPARE(caption.text(), expected.text());
        QVERIFY(caption == expected);
        // The model is asked only when its outcome is shown.
        QCOMPARE(checked.size(),
            caption.runs.empty() || caption.runs[0].tone == Tone::error
                    || caption.text().startsWith(QStringLiteral("Type how"))
                ? 0
                : 1);
    }

    void well_data()
    {
        // In these rows the last flag is the opposite of the first. The 1.0 goes with real focus
        // alone, while the edge is focus for real focus or a preview, hairline for an open or
        // filled field without focus, and none at rest.
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("draftHasTime");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<ElapsedWell>("expected");
        QTest::newRow("running, closed") << true << false << false << false << false
                                         << ElapsedWell {false, Edge::none, 0.5, true};
        QTest::newRow("running, open") << true << true << true << false << false
                                       << ElapsedWell {true, Edge::focus, 1.0, false};
        // A preview looks focused without having the keyboard: it gets the focus edge but keeps
        // the 0.5 of an unfocused field.
        QTest::newRow("running, previewed")
            << true << true << false << false << true << ElapsedWell {true, Edge::focus, 0.5, false};
        QTest::newRow("running, open, not focused")
            << true << true << false << false << false << ElapsedWell {true, Edge::hairline, 0.5, false};
        QTest::newRow("idle, empty") << false << false << false << false << false
                                     << ElapsedWell {false, Edge::none, 0.5, true};
        QTest::newRow("idle, focused") << false << false << true << false << false
                                       << ElapsedWell {true, Edge::focus, 1.0, false};
        QTest::newRow("idle, a time typed")
            << false << false << false << true << false << ElapsedWell {true, Edge::hairline, 0.5, false};
    }

    void well()
    {
        QFETCH(bool, running);
        QFETCH(bool, editing);
        QFETCH(bool, focused);
        QFETCH(bool, draftHasTime);
        QFETCH(bool, preview);
        QFETCH(ElapsedWell, expected);
        QVERIFY(elapsedWell(running, editing, focused, draftHasTime, preview) == expected);
    }

    // ---- with a running timer ----

    void figureTicksAndOpens()
    {
        EditSession s;
        QVERIFY(startSession(s, true));
        Stage stage(s);
        QVERIFY(stage.ready());
        QCOMPARE(stage.field->shownText(), QStringLiteral("1:02:07"));
        QVERIFY(stage.field->caption().idle);
        s.model->setNow(noon + 1);
        // Compared at once, with no waiting: the field must follow setNow before that call
        // returns. 3727 + 1 seconds is 1:02:08.
        QCOMPARE(stage.field->shownText(), QStringLiteral("1:02:08"));
        QCOMPARE(stage.edit()->toolTip(),
            QStringLiteral("Click to change how long it has run, like 2.5h or 4:35. Return sets it, Esc cancels."));

        stage.focusField();
        QVERIFY(stage.field->isEditing());
        // The selection is waited for, as it may come after the focus change has returned. It has
        // to be there before the Backspace below, which relies on it to empty the line with one
        // key.
        QTRY_COMPARE(stage.edit()->selectedText(), QStringLiteral("1:02:08"));
        QCOMPARE(stage.caption(), QStringLiteral("Return keeps it · Esc cancels"));
        // The clock goes on; the open editor keeps its text.
        s.model->setNow(noon + 2);
        QCOMPARE(stage.field->shownText(), QStringLiteral("1:02:08"));

        QTest::keyClick(stage.edit(), Qt::Key_Backspace);
        QCOMPARE(stage.caption(), QStringLiteral("Type how long it has run · Esc cancels"));

        // Return with the text it opened with changes nothing.
        stage.retype(QStringLiteral("1:02:08"));
        // The clock now stands at noon + 2, where 1:02:08 taken as a new duration would put the
        // start at noon - 3726, one second late. The start must stay at noon - 3727, so the text
        // the editor opened with has to mean the start it already has.
        QTest::keyClick(stage.edit(), Qt::Key_Return);
        QVERIFY(!stage.field->isEditing());
        QVERIFY(!stage.edit()->hasFocus());
        QCOMPARE(s.model->running()->startAt, noon - startedAgo);
        QVERIFY(!s.model->toast());
    }

    // A second moves the last digits of the figure: only they are drawn
    // again, and the window then shows what a whole new paint would.
    void aSecondRepaintsTheDigitsThatChange()
    {
        EditSession s;
        QVERIFY(startSession(s, true));
        Stage stage(s);
        QVERIFY(stage.ready());
        QCOMPARE(stage.field->shownText(), QStringLiteral("1:02:07"));
        PaintSpy spy;
        // Installed after the stage is up. The spy also sees the paints that grab() causes further
        // down, which is why its list is emptied at the start of each step.
        stage.edit()->installEventFilter(&spy);
        const auto shown = [&stage] {
            // The cast holds only if the window is backed by a QImage. The device type is checked
            // below, before this lambda is first called. Both lambdas cut out the line edit's
            // rectangle in window coordinates and convert to one pixel format, so that their
            // images can be compared.
            auto *device = static_cast<QImage *>(stage.backingStore()->paintDevice());
            const QRect at(stage.edit()->mapTo(&stage, QPoint()), stage.edit()->size());
            return device->copy(at).convertToFormat(QImage::Format_RGB32);
        };
        const auto drawnAfresh = [&stage] {
            return stage.grab()
                .toImage()
                .copy(QRect(stage.edit()->mapTo(&stage, QPoint()), stage.edit()->size()))
                .convertToFormat(QImage::Format_RGB32);
        };
        QCOMPARE(stage.backingStore()->paintDevice()->devType(), int(QInternal::Image));

        struct Step {
            qint64 second;
            QString text;
            bool whole; // the figure's first digit changed: the whole line
        };
        // From 1:02:07, 53 seconds more give 1:03:00, which changes three digits but leaves "1:0"
        // alone. Nine hours more give 10:02:07, one character longer, so the whole line is
        // expected. The last step shows that the small repaint returns after a whole one.
        const Step steps[] = {{noon + 1, "1:02:08", false}, {noon + 53, "1:03:00", false},
            {noon + 9 * 3600, "10:02:07", true}, {noon + 9 * 3600 + 1, "10:02:08", false}};
        for (const Step &step : steps) {
            spy.regions.clear();
            s.model->setNow(step.second);
            QCOMPARE(stage.field->shownText(), step.text);
            QTRY_VERIFY(!spy.regions.isEmpty());
            // The first region is the paint that the tick caused. It has to be read before
            // drawnAfresh() below, whose grab() sends paint events of its own.
            const QRect painted = spy.regions.constFirst().boundingRect();
            if (step.whole) {
                QCOMPARE(painted, stage.edit()->rect());
            } else {
                QVERIFY2(painted.left() > 0, qPrintable(step.text));
                QVERIFY2(painted.width() < stage.edit()->width() * 2 / 3, qPrintable(step.text));
            }
            // A small region alone would not prove much: a digit left over from the old figure, or
            // one cut off at the region's edge, shows up only as a difference from a full paint.
            QCOMPARE(shown(), drawnAfresh());
        }
    }

    // The running figure at rest is drawn by the field itself; it must look
    // as the same figure does typed into the line (no jump when it opens).
    void theFigureAtRestDrawsAsTypedTextDoes_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void theFigureAtRestDrawsAsTypedTextDoes()
    {
        QFETCH(Qt::LayoutDirection, direction);
        EditSession s;
        QVERIFY(startSession(s, false));
        // Without a timer, the line holds the draft's time as real text. That gives the reference
        // picture of 1:02:07, taken from the same widget at the same size as the running figure
        // later.
        EntryDraft draft = s.model->draft();
        draft.elapsed = QStringLiteral("1:02:07");
        s.model->setDraft(draft);
        Stage stage(s);
        stage.setLayoutDirection(direction);
        QVERIFY(stage.ready());
        QCOMPARE(stage.edit()->text(), QStringLiteral("1:02:07"));
        const QImage typed = stage.edit()->grab().toImage();

        s.model->setDraft(EntryDraft());
        s.model->startTimer(draftFor(QStringLiteral("Focus"), QStringLiteral("p-web")), noon - startedAgo);
        QTRY_VERIFY(s.model->running().has_value());
        QCOMPARE(stage.field->shownText(), QStringLiteral("1:02:07"));
        // The line itself must be empty now. Otherwise the pictures could match merely because the
        // draft's text was still there, and the field's own drawing would go untested.
        QVERIFY(stage.edit()->text().isEmpty());
        QCOMPARE(stage.edit()->grab().toImage(), typed);
    }

    void returnMovesTheStart()
    {
        EditSession s;
        QVERIFY(startSession(s, true));
        // An entry from 10:00 to 10:30. A start 45 minutes ago, at 11:15, misses it, while one 2
        // hours ago, at 10:00, covers it. This is why the test types "2h" for the warning and then
        // goes back to "45m".
        s.put(QStringLiteral("e-plan"), noon - 7200, noon - 5400, QStringLiteral("Planning"));
        Stage stage(s);
        QVERIFY(stage.ready());
        stage.focusField();
        stage.retype(QStringLiteral("45m"));
        QCOMPARE(stage.caption(), QStringLiteral("Started at 11:15 AM · Return sets it"));
        stage.retype(QStringLiteral("2h"));
        QCOMPARE(stage.field->caption().runs.back(), (Run {QStringLiteral(" · overlaps “Planning”"), Tone::warning}));
        stage.retype(QStringLiteral("45m"));
        QTest::keyClick(stage.edit(), Qt::Key_Return);

        QVERIFY(!stage.field->isEditing());
        QVERIFY(!stage.edit()->hasFocus());
        QTRY_COMPARE(s.model->running()->startAt, noon - 2700);
        // The old start is 10:57:53, and the message drops its seconds without rounding up to
        // 10:58.
        QCOMPARE(s.toastMessage(), QStringLiteral("Started at 11:15 AM, was 10:57 AM"));
        QCOMPARE(s.undo.undoActionName(), QStringLiteral("Change Timer Start"));
        QCOMPARE(stage.field->shownText(), QStringLiteral("0:45:00"));
    }

    void refusedReturnKeepsTheEditorOpen()
    {
        EditSession s;
        QVERIFY(startSession(s, true));
        Stage stage(s);
        QVERIFY(stage.ready());
        stage.focusField();
        stage.retype(QStringLiteral("soon"));
        QCOMPARE(stage.caption(), QStringLiteral("Like 1:15, 2.5h or 45m"));
        QTest::keyClick(stage.edit(), Qt::Key_Return);
        QVERIFY(stage.field->error());
        QCOMPARE(stage.field->caption().runs, (std::vector<Run> {{*stage.field->error(), Tone::error}}));
        QVERIFY(stage.field->isEditing());
        QVERIFY(stage.edit()->hasFocus());
        // The refused text is selected so that the next key replaces it: the "2" typed below
        // leaves "2", not "soon2". The test waits because the selection may come after the key
        // press has been handled.
        QTRY_COMPARE(stage.edit()->selectedText(), QStringLiteral("soon"));
        // Typing clears the refusal.
        QTest::keyClicks(stage.edit(), QStringLiteral("2"));
        QVERIFY(!stage.field->error());
        QCOMPARE(s.model->running()->startAt, noon - startedAgo);
    }

    void leavingSetsAValidTimeOnly()
    {
        EditSession s;
        QVERIFY(startSession(s, true));
        Stage stage(s);
        QVERIFY(stage.ready());
        stage.focusField();
        stage.retype(QStringLiteral("nope"));
        // Unlike Return, leaving never holds the user back: a text that is no duration is dropped
        // without an error, and the figure goes back to the running time. A valid one is set just
        // as Return would set it.
        stage.leave();
        QVERIFY(!stage.field->isEditing());
        QVERIFY(!stage.field->error());
        QCOMPARE(s.model->running()->startAt, noon - startedAgo);
        QCOMPARE(stage.field->shownText(), QStringLiteral("1:02:07"));

        stage.focusField();
        stage.retype(QStringLiteral("30m"));
        stage.leave();
        QTRY_COMPARE(s.model->running()->startAt, noon - 1800);
        QVERIFY(!stage.field->error());
    }

    void escapeAndStoppingClose()
    {
        EditSession s;
        QVERIFY(startSession(s, true));
        Stage stage(s);
        QVERIFY(stage.ready());
        stage.focusField();
        stage.retype(QStringLiteral("3h"));
        QTest::keyClick(stage.edit(), Qt::Key_Escape);
        QVERIFY(!stage.field->isEditing());
        QVERIFY(!stage.edit()->hasFocus());
        QVERIFY(stage.passedOn.isEmpty());
        QCOMPARE(s.model->running()->startAt, noon - startedAgo);

        stage.focusField();
        stage.retype(QStringLiteral("3h"));
        // The timer stops under an open editor. The "3h" typed there must neither move the start
        // nor end up in the draft, so the field closes and shows the draft's empty time.
        s.model->stopTimer();
        QTRY_VERIFY(!s.model->running());
        QVERIFY(!stage.field->isEditing());
        QVERIFY(!stage.edit()->hasFocus());
        QCOMPARE(stage.field->shownText(), QString()); // now the draft's time, which is empty
    }

    void submittedPreviewShowsItsError()
    {
        EditSession s;
        QVERIFY(startSession(s, true));
        // With true as its second value, the preview counts as submitted, so the refusal shows
        // without a key press. ready() has given the keyboard to the other field, so the focus
        // edge below comes from the preview and not from real focus.
        Stage stage(s, ElapsedField::Preview {QStringLiteral("25h"), true});
        QVERIFY(stage.ready());
        QVERIFY(stage.field->isEditing());
        QCOMPARE(stage.field->shownText(), QStringLiteral("25h"));
        QCOMPARE(stage.caption(), QStringLiteral("Enter less than 24 hours."));
        QCOMPARE(stage.field->well().edge, Edge::focus);
    }

    // ---- without a timer: the draft's time ----

    void escapeClearsTheTimeThenPassesOn()
    {
        EditSession s;
        QVERIFY(startSession(s, false));
        EntryDraft draft = draftFor(QStringLiteral("Write report"));
        // 1:15 before noon is the 10:45 AM in the caption. The first Escape has this time to
        // clear, so it is used up and leaves the description alone. The second finds nothing to
        // clear and goes on to the parent.
        draft.elapsed = QStringLiteral("1:15");
        s.model->setDraft(draft);
        Stage stage(s);
        QVERIFY(stage.ready());
        QCOMPARE(stage.field->shownText(), QStringLiteral("1:15"));
        QCOMPARE(stage.caption(), QStringLiteral("Starts at 10:45 AM · Return starts"));
        stage.focusField();
        QTest::keyClick(stage.edit(), Qt::Key_Escape);
        QCOMPARE(s.model->draft().elapsed, QString());
        QCOMPARE(s.model->draft().description, QStringLiteral("Write report"));
        QVERIFY(stage.passedOn.isEmpty());
        QTest::keyClick(stage.edit(), Qt::Key_Escape);
        QCOMPARE(stage.passedOn, QList<int>({Qt::Key_Escape}));
        // Return with no time does nothing.
        QTest::keyClick(stage.edit(), Qt::Key_Return);
        // A start would show up only after some turns of the event loop, so checking straight
        // after the key would pass even if one were under way.
        QTest::qWait(20);
        QVERIFY(!s.model->running());
    }

    void typingWritesTheDraft()
    {
        EditSession s;
        QVERIFY(startSession(s, false));
        s.model->setDraftElapsedError(QStringLiteral("Enter less than 24 hours."));
        Stage stage(s);
        QVERIFY(stage.ready());
        stage.focusField();
        // No Return and no leaving: without a timer, the draft follows the keys as they are typed,
        // and the change in the draft is what drops the refusal set above.
        QTest::keyClicks(stage.edit(), QStringLiteral("45m"));
        QCOMPARE(s.model->draft().elapsed, QStringLiteral("45m"));
        QVERIFY(!s.model->draftElapsedError()); // a changed time clears the old refusal
        QCOMPARE(stage.field->well().edge, Edge::focus);
    }

    void returnStartsTheTimerThatLongAgo()
    {
        EditSession s;
        QVERIFY(startSession(s, false));
        Stage stage(s);
        QVERIFY(stage.ready());
        // The draft is set while the field already exists, and typing then changes its elapsed
        // part only. The description must still be there when Return starts the timer 4500
        // seconds, or 1:15, before noon.
        s.model->setDraft(draftFor(QStringLiteral("Write report"), QStringLiteral("p-web")));
        stage.focusField();
        QTest::keyClicks(stage.edit(), QStringLiteral("1:15"));
        QTest::keyClick(stage.edit(), Qt::Key_Return);
        QTRY_VERIFY(s.model->running());
        QCOMPARE(s.model->running()->startAt, noon - 4500);
        QCOMPARE(s.model->running()->description, QStringLiteral("Write report"));
        QTRY_COMPARE(s.model->draft(), EntryDraft());
        QVERIFY(!stage.edit()->hasFocus());
    }

    void refusedStartSelectsTheTime()
    {
        EditSession s;
        QVERIFY(startSession(s, false));
        Stage stage(s);
        QVERIFY(stage.ready());
        stage.focusField();
        QTest::keyClicks(stage.edit(), QStringLiteral("25h"));
        QTest::keyClick(stage.edit(), Qt::Key_Return);
        // The refusal of a start is kept in the model, not in the field's own error() as with a
        // running timer. The caption can show it because "25h" stays in the line.
        QTRY_VERIFY(s.model->draftElapsedError());
        QCOMPARE(stage.caption(), *s.model->draftElapsedError());
        QTRY_COMPARE(stage.edit()->selectedText(), QStringLiteral("25h"));
        QVERIFY(!s.model->running());
    }

    void secondReturnWhileStartingIsIgnored()
    {
        // The start waits for a new tag on the server. A second Return then
        // must start nothing, and what was typed meanwhile stays in the draft.
        EditSession s;
        QVERIFY(startSession(s, false));
        Stage stage(s);
        QVERIFY(stage.ready());
        s.model->setDraft(draftFor(QStringLiteral("Ship it #launch")));
        // Must come before Return, since it holds back the next tag request. The "#launch" in the
        // description makes the start need that request, which keeps the start unfinished for as
        // long as the test wants.
        s.h.server.stallNext(Route::CreateTag);
        stage.focusField();
        QTest::keyClicks(stage.edit(), QStringLiteral("1:15"));
        QTest::keyClick(stage.edit(), Qt::Key_Return);
        // Waits until the request has reached the server, so the second Return surely falls within
        // the start. Both Return and the keypad's Enter are tried, as they are different key
        // codes.
        QVERIFY(s.h.server.waitForStalled(1));
        QVERIFY(stage.field->isStarting());
        QTest::keyClick(stage.edit(), Qt::Key_Return);
        QTest::keyClick(stage.edit(), Qt::Key_Enter);
        QTest::qWait(20);
        // Nothing happened: no second commit took the draft away or the keyboard.
        QCOMPARE(s.model->draft().description, QStringLiteral("Ship it #launch"));
        QCOMPARE(s.model->draft().elapsed, QStringLiteral("1:15"));
        QVERIFY(stage.edit()->hasFocus());
        // Starts from a copy of the draft, so the time stays 1:15 and only the description
        // changes. This sets up the check at the end: the changed description must survive, while
        // the untouched time is cleared.
        EntryDraft next = s.model->draft();
        next.description = QStringLiteral("Next thing");
        s.model->setDraft(next);

        s.h.server.releaseStalled();
        QTRY_VERIFY(!stage.field->isStarting());
        QTRY_VERIFY(s.model->running());
        QCOMPARE(s.model->running()->startAt, noon - 4500);
        // The entry carries the description from the moment of the first Return, with the tag
        // taken out of the text, and not the "Next thing" typed while the start was waiting.
        QCOMPARE(s.model->running()->description, QStringLiteral("Ship it"));
        QVERIFY(s.settle());
        // One entry and one tag request: had either extra key begun another start, one of these
        // counts could show it even if the timer itself looked right.
        QCOMPARE(s.liveStored().size(), size_t(1));
        QCOMPARE(s.h.server.requestCount(Route::CreateTag), 1);
        QCOMPARE(s.model->draft().description, QStringLiteral("Next thing"));
        QCOMPARE(s.model->draft().elapsed, QString()); // the model's start took it
    }
};

QTEST_MAIN(ElapsedFieldTest)
#include "tst_elapsed_field.moc"
