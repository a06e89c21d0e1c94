#include "shell/ShellDialogs.h"

#include "controls/ThinScrollBar.h"
#include "shell/UpdateFeed.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Room the notice keeps on the screen beside its notes: the title, the
// message, the buttons and the margins.
constexpr int roomBesideNotes = 220;
constexpr int leastNotesHeight = 60;

// Release notes can run to pages: they scroll in a box that leaves the
// message and the buttons on the screen, and long lines wrap, at words or,
// where a line has none, anywhere. The box stands in the message box's
// informative label, which the message box lays out again by itself.
void addNotes(QMessageBox *box, const QString &notes)
{
    if (notes.isEmpty())
        return;
    box->setInformativeText(QStringLiteral(" "));
    auto *slot = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    if (!slot) {
        box->setInformativeText(notes);
        return;
    }
    slot->setText(QString());
    auto *view = new QPlainTextEdit(slot);
    view->setObjectName(QStringLiteral("updateNotes"));
    view->setAccessibleName(QStringLiteral("Release notes"));
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeThin(view->verticalScrollBar());
    view->setPlainText(notes);

    const QScreen *screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // The message box holds itself narrower than the screen less 480.
    const int width = std::clamp(available.width() - 600, 200, 440);
    // The notes' height at that width, the scroll bar's room kept.
    QTextDocument measure;
    measure.setDefaultFont(view->font());
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    measure.setDefaultTextOption(wrap);
    measure.setDocumentMargin(view->document()->documentMargin());
    measure.setPlainText(notes);
    const int frame = 2 * view->frameWidth();
    measure.setTextWidth(width - frame - view->verticalScrollBar()->sizeHint().width());
    // The view keeps a few pixels below its last line besides the margins.
    const int needed = int(std::ceil(measure.size().height())) + frame + 4;
    view->setMinimumWidth(width);
    view->setFixedHeight(std::min(needed, std::max(leastNotesHeight, available.height() - roomBesideNotes)));

    auto *layout = new QVBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    const QMargins margins = slot->contentsMargins();
    slot->setMinimumSize(width, view->height() + margins.top() + margins.bottom());
}

} // namespace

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
            QStringLiteral("Kestrelmoor %1 is available. You have %2.")
                .arg(UpdateFeed::shownVersion(result.release.version), currentVersion),
            QString(), parent);
        // The feed's address is only ever opened in the browser, and only
        // when it is https without a user part: nothing is downloaded or run here.
        if (UpdateFeed::isOfferedPage(result.release.url)) {
            QPushButton *download = box->addButton(QStringLiteral("Download\u2026"), QMessageBox::AcceptRole);
            box->setDefaultButton(download);
            const QUrl url = result.release.url;
            QObject::connect(download, &QPushButton::clicked, box, [url] { QDesktopServices::openUrl(url); });
            box->addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
        } else {
            box->addButton(QMessageBox::Ok);
        }
        addNotes(box, result.release.notes.trimmed());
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
