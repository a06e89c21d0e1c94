#include "shell/ShellDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>

QMessageBox *plainMessageBox(
    QMessageBox::Icon icon, const QString &title, const QString &text, const QString &informativeText, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(icon);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    if (!informativeText.isEmpty()) {
        box->setInformativeText(informativeText);
        // The informative label takes no format from the box: it would read
        // markup in a description or in release notes.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    return box;
}

IdleMonitor::Ask idleQuestionBox()
{
    return [](const IdleAlert &alert, std::function<void(IdleAnswer)> answer) {
        QMessageBox *box
            = plainMessageBox(QMessageBox::NoIcon, QStringLiteral("Kestrelmoor"), alert.message, alert.informativeText);
        box->setObjectName(QStringLiteral("idleQuestion"));
        const QStringList texts = IdleAlert::buttons();
        QPushButton *keep = box->addButton(texts.at(0), QMessageBox::AcceptRole);
        QPushButton *discardAndContinue = box->addButton(texts.at(1), QMessageBox::DestructiveRole);
        QPushButton *discardAndStop = box->addButton(texts.at(2), QMessageBox::DestructiveRole);
        box->setDefaultButton(keep);
        box->setEscapeButton(keep);
        // Blocking every window of ours until answered, and kept above them
        // (the timer panel stays on top too; a modal dialog is the whole
        // application's transient, which window managers keep above it).
        // Shown, not open(): open() makes a box window-modal, and one
        // without a parent then blocks nothing.
        box->setWindowModality(Qt::ApplicationModal);
        // After the modality: a message box sets its window flags anew with it.
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        // Any way of closing it but the two discard buttons keeps the time.
        QObject::connect(box, &QMessageBox::finished, box, [=] {
            const QAbstractButton *clicked = box->clickedButton();
            answer(clicked == discardAndContinue ? IdleAnswer::DiscardAndContinue
                    : clicked == discardAndStop  ? IdleAnswer::DiscardAndStop
                                                 : IdleAnswer::KeepIt);
        });
        box->show();
        box->raise();
        box->activateWindow();
    };
}

QMessageBox *showUpdateResult(const UpdateCheck &result, const QString &currentVersion, QWidget *parent)
{
    QMessageBox *box = nullptr;
    switch (result.kind) {
    case UpdateCheck::Kind::Available: {
        box = plainMessageBox(QMessageBox::Information, QStringLiteral("Software Update"),
            QStringLiteral("Kestrelmoor %1 is available. You have %2.").arg(result.release.version, currentVersion),
            result.release.notes.trimmed(), parent);
        // The feed's address is only ever opened in the browser, and only
        // when it is https: nothing is downloaded or run here.
        if (result.release.url.isValid() && result.release.url.scheme() == QLatin1String("https")) {
            QPushButton *download = box->addButton(QStringLiteral("Download\u2026"), QMessageBox::AcceptRole);
            box->setDefaultButton(download);
            const QUrl url = result.release.url;
            QObject::connect(download, &QPushButton::clicked, box, [url] { QDesktopServices::openUrl(url); });
            box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        } else {
            box->addButton(QMessageBox::Ok);
        }
        break;
    }
    case UpdateCheck::Kind::UpToDate:
        box = plainMessageBox(QMessageBox::Information, QStringLiteral("Software Update"),
            QStringLiteral("You're up to date."),
            QStringLiteral("Kestrelmoor %1 is the newest version.").arg(currentVersion), parent);
        box->addButton(QMessageBox::Ok);
        break;
    case UpdateCheck::Kind::Failed:
        box = plainMessageBox(QMessageBox::Warning, QStringLiteral("Software Update"),
            QStringLiteral("Kestrelmoor could not check for updates."), result.error, parent);
        box->addButton(QMessageBox::Ok);
        break;
    }
    box->setObjectName(QStringLiteral("updateResult"));
    box->open();
    box->raise();
    box->activateWindow();
    return box;
}
