#pragma once

// The one-line field of every quick entry ("fix login @acme #ops 1h30").
// While the caret stands in a word that begins with "@" or "#" it offers
// ranked project or tag suggestions in a panel under the field: Down and Up
// move the highlight (wrapping round), Tab and Return accept it, Escape hides
// the list for that word, and Return with no list to take it submits the
// line. Accepting a project writes "@" and the project's token and pins that
// token to the project in the model, so the committed line means exactly
// this project; accepting a tag writes "#" and its token; "Create tag “…”"
// makes the tag on the server first, one creation at a time.
//
// The field parses and commits nothing: the host does that on submitted().
// The host dresses the field as it likes (a frame, margins, a background)
// and names that dressed frame with setAnchor(), so the panel hangs under it
// and starts where the typed word starts.

#include "controls/QuickEntryRules.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPointer>

#include <optional>
#include <vector>

class AppModel;
class SuggestionPanel;

class QuickEntryInput : public QLineEdit {
    Q_OBJECT

public:
    explicit QuickEntryInput(AppModel *model, QWidget *parent = nullptr);
    ~QuickEntryInput() override;

    // The dressed field the panel is placed against, and the distance from
    // its left edge to where the text begins. Without one, the field itself
    // and its own text margin.
    void setAnchor(QWidget *dressed, qreal textInset);

    // ---- state, for hosts and tests ----
    const std::optional<Typeahead::ActiveToken> &token() const { return m_state.token(); }
    // A token is there and not dismissed: the list is offered.
    bool suggestionsShown() const { return m_state.showing(); }
    const std::vector<QuickEntryOption> &options() const { return m_options; }
    int highlight() const { return m_state.highlight(); }
    bool isCreating() const { return m_state.creating(); }
    SuggestionPanel *panel() const { return m_panel; }
    // Accepts the option at `index` for the current token, as a click on its row does.
    void acceptOption(int index);

signals:
    // Return that the suggestions did not take.
    void submitted();
    // After a project suggestion was accepted.
    void projectPicked(const Project &project);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Works the token, the options and the panel out again from the line,
    // the caret and the model.
    void refresh();
    void refreshSoon();
    void showPanel();
    void placePanel();
    void replaceToken(const Typeahead::ActiveToken &token, const Typeahead::Completed &line);
    void startCreating(const Typeahead::ActiveToken &token, const QString &name);
    static QCoro::Task<void> createTag(
        QPointer<QuickEntryInput> field, QPointer<AppModel> model, Typeahead::ActiveToken token, QString name);
    qreal textInset() const;

    QPointer<AppModel> m_model;
    SuggestionPanel *m_panel = nullptr;
    QPointer<QWidget> m_anchor;
    std::optional<qreal> m_textInset;

    QuickEntryState m_state;
    std::vector<QuickEntryOption> m_options;
    QuickEntrySuggestions m_suggestions;
    bool m_suggestionsStale = true; // the catalog changed since they were prepared
    bool m_focused = false;
    bool m_dirty = false; // the line, the caret or the model changed since refresh()
    bool m_placing = false; // a placement of the panel is queued
};
