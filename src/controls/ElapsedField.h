#pragma once

// The large time-so-far figure of the timer controls, and the place to type
// a duration.
//
// While a timer runs it shows the running entry's elapsed time, ticking
// every second (1:02:07). Focusing it opens an editor holding that figure;
// a new duration and Return (or leaving the field with a valid one) moves
// the running entry's start so it has run that long (undoable as "Change
// Timer Start"); Escape cancels. With no timer it edits the draft's time
// already worked; Return starts the timer from the draft, that long ago.
// A one-line caption below previews the outcome, warns of overlaps, hints
// at the format or shows an error.
//
// Return while the timer from the draft is still starting is ignored (the
// start may wait for a tag on the server; a second start would stop the
// first and leave a duplicate stretch of time). Once started, the draft is
// emptied only if nobody changed it meanwhile (its elapsed text aside,
// which the start clears itself).

#include "controls/ElapsedFieldRules.h"
#include "model/ModelTypes.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppModel;
class QLineEdit;
class UndoManager;
class ElapsedCaptionView;
class FigureLine;

class ElapsedField : public QWidget {
    Q_OBJECT

public:
    // A duration typed elsewhere, shown as if typed into the field.
    struct Preview {
        QString text;
        bool submitted = false; // judged at once: an invalid text shows its error
    };

    // `fontSize`: the figure's size in pixels; `width`: the figure's width.
    // `undoManager`: the window's, or none (the toast still undoes).
    ElapsedField(AppModel *model, UndoManager *undoManager, qreal fontSize, qreal width, QWidget *parent = nullptr);

    // Shown as the caption while nothing is typed; the field takes it.
    void setIdleCaption(QWidget *caption);
    // The field stands on an opaque surface of the theme's surface colour.
    // While its well is bare the figure then fills its own background with
    // that colour, so that a tick repaints the figure alone instead of every
    // widget stacked beneath the field.
    void setOpaqueSurface(bool opaque) { m_opaqueSurface = opaque; update(); }
    // Taken up once, when the field is first shown.
    void setPreview(std::optional<Preview> preview) { m_preview = std::move(preview); }

    // ---- state, for hosts and tests ----
    bool isEditing() const { return m_editing; }
    const std::optional<QString> &error() const { return m_error; }
    const ElapsedCaption &caption() const { return m_caption; }
    ElapsedWell well() const;
    bool isStarting() const { return m_starting; }
    QLineEdit *lineEdit() const;
    // The figure or text the field shows: while a timer runs and nobody
    // edits it, the line itself holds no text and draws the figure.
    QString shownText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool running() const;
    // The figure's background: the surface's colour while the field stands
    // on an opaque surface and its well is bare, else see-through.
    void followSurface(const ElapsedWell &look);
    // Puts the model's figure or draft into the line, the caption and tooltip up to date.
    void refresh();
    void openEditor();
    // Closes the running timer's editor and gives up the keyboard.
    void close();
    void onReturn();
    // Escape: true when the field used it.
    bool onEscape();
    void onFocusOut();
    void onTextEdited(const QString &text);
    void onRunningChanged();
    void onDraftChanged();
    void takePreview();
    void selectAllSoon();
    void dropFocus();
    static QCoro::Task<void> startFromDraft(QPointer<ElapsedField> field, QPointer<AppModel> model, EntryDraft copy);

    QPointer<AppModel> m_model;
    QPointer<UndoManager> m_undoManager;
    FigureLine *m_edit = nullptr;
    ElapsedCaptionView *m_captionView = nullptr;
    QWidget *m_idleHolder = nullptr;
    QWidget *m_idleCaption = nullptr;

    // The running timer's editor.
    bool m_editing = false;
    QString m_text;
    QString m_opened; // the text when it opened: a Return or blur with it changes nothing
    std::optional<QString> m_error;

    std::optional<Preview> m_preview;
    bool m_previewTaken = false;
    bool m_hovering = false;
    bool m_starting = false; // a timer from the draft is being started
    std::optional<QString> m_runningId;
    QString m_draftElapsed; // the draft's elapsed text last seen
    ElapsedCaption m_caption;
    bool m_opaqueSurface = false;
    QColor m_figureBackground = Qt::transparent;
};
