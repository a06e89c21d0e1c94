// The notice of a newer version: notes of any length scroll inside a box
// that keeps the notice, and its buttons, on the screen; long lines wrap.

#include "shell/ShellDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace {

UpdateCheck available(const QString &notes)
{
    UpdateCheck check;
    check.kind = UpdateCheck::Kind::Available;
    check.release.version = QStringLiteral("9.1.0");
    check.release.notes = notes;
    check.release.url = QUrl(QStringLiteral("https://example.com/download"));
    return check;
}

} // namespace

class UpdateNoticeTest : public QObject {
    Q_OBJECT

private slots:
    void notesFitTheScreen_data()
    {
        QTest::addColumn<QString>("notes");
        // About 60 KB: a thousand lines of release notes.
        QString many;
        for (int i = 0; i < 1000; ++i)
            many += QStringLiteral("- Fixed a fault in the sync of entry %1 when offline\n").arg(i);
        QTest::newRow("a thousand lines") << many;
        QTest::newRow("one line without a space") << QString(60000, u'x');
        QTest::newRow("a few words") << QStringLiteral("Faster sync & fixes");
    }
    void notesFitTheScreen()
    {
        QFETCH(QString, notes);
        const QPointer<QMessageBox> box = showUpdateResult(available(notes), QStringLiteral("1.0.0"));
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        const QRect screen = box->screen()->availableGeometry();
        QVERIFY2(box->frameGeometry().height() <= screen.height(),
            qPrintable(
                QStringLiteral("%1 high on a screen of %2").arg(box->frameGeometry().height()).arg(screen.height())));

        auto *view = box->findChild<QPlainTextEdit *>(QStringLiteral("updateNotes"));
        QVERIFY(view);
        QVERIFY(view->isVisible());
        QCOMPARE(view->toPlainText(), notes.trimmed());
        QVERIFY(view->isReadOnly());
        // Wrapped, never scrolled sideways; the notes inside the notice.
        QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        QVERIFY(box->rect().contains(QRect(view->mapTo(box.data(), QPoint(0, 0)), view->size())));
        // Every button on the screen, whole.
        for (QAbstractButton *button : box->buttons()) {
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(screen.contains(onScreen), qPrintable(button->text()));
            QVERIFY(button->isVisible());
        }
        // Short notes take no more room than they need.
        if (notes.size() < 100)
            QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        box->reject();
        QTRY_VERIFY(!box);
    }

    // A check made other than by the feed's parser still shows a plain,
    // short version and offers no page with a user part.
    void theVersionShowsAsComparedAndAUserPartIsNotOffered()
    {
        UpdateCheck check = available(QString());
        check.release.version = QStringLiteral("9.1.0+") + QStringLiteral("\u202Ebuild\n").repeated(3000);
        check.release.url = QUrl(QStringLiteral("https://example.com:secret@evil.example/download"));
        const QPointer<QMessageBox> box = showUpdateResult(check, QStringLiteral("1.0.0"));
        QVERIFY(box);
        QVERIFY(QTest::qWaitForWindowExposed(box));
        QCOMPARE(box->text(), QStringLiteral("Kestrelmoor 9.1.0 is available. You have 1.0.0."));
        QVERIFY(box->frameGeometry().height() <= box->screen()->availableGeometry().height());
        const QList<QAbstractButton *> buttons = box->buttons();
        QCOMPARE(buttons.size(), 1);
        QVERIFY(!buttons.front()->text().contains(QStringLiteral("Download")));
        box->reject();
        QTRY_VERIFY(!box);
    }
};

QTEST_MAIN(UpdateNoticeTest)
#include "tst_update_notice.moc"
