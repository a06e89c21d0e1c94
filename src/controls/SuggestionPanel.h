#pragma once

// The floating list of "@" project and "#" tag suggestions under a
// quick-entry field.
//
// The panel is a popup window of its own, because a popup grabs the pointer
// and the keyboard: inside a popover (itself a popup) no other window would
// get a click. The field keeps the keyboard all the same: the panel's focus
// proxy is the field, and every key the panel receives goes on to the field.
// A click on a row acts at once; a click outside closes the panel and goes
// on to what it landed on (Popover's rule for nested popups).

#include "controls/QuickEntryRules.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QPointer>

#include <functional>
#include <vector>

class QLineEdit;

// The list: a header, then the rows (at most eight show; more scroll), or a
// line of text when there are none. It takes no keyboard focus.
class SuggestionList : public QWidget {
    Q_OBJECT

public:
    struct Content {
        std::vector<QuickEntryOption> options;
        Typeahead::Trigger trigger = Typeahead::Trigger::Project;
        int highlight = 0; // as the field keeps it; drawn clamped
        bool online = false;
        bool creating = false;
    };

    explicit SuggestionList(QWidget *parent = nullptr);

    // A click on a row, and the pointer resting on one.
    void setOnAccept(std::function<void(int)> onAccept) { m_onAccept = std::move(onAccept); }
    void setOnHighlight(std::function<void(int)> onHighlight) { m_onHighlight = std::move(onHighlight); }

    void setContent(Content content);
    const Content &content() const { return m_content; }
    // The highlighted row as drawn.
    int shownHighlight() const;

    // The rows area, for tests: where row `index` is, in global coordinates
    // (empty when it is scrolled out of sight).
    QRect rowRect(int index) const;
    QAbstractScrollArea *rowsArea() const { return m_rows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class SuggestionRows;
    int headerHeight() const;
    int emptyHeight() const;
    void layOut();
    void scrollToHighlight();

    Content m_content;
    QAbstractScrollArea *m_rows = nullptr;
    std::function<void(int)> m_onAccept;
    std::function<void(int)> m_onHighlight;
};

class SuggestionPanel : public QFrame {
    Q_OBJECT

public:
    // `field` owns the panel, takes its keys and gets them while it shows.
    explicit SuggestionPanel(QLineEdit *field);

    SuggestionList *list() const { return m_list; }

    // Shows the panel, or moves it, for a field whose dressed frame is at
    // `anchor` (global coordinates), `x` points right of its left edge.
    void present(const QRect &anchor, int x);
    // Hides it at the field's wish; no closedByItself() follows.
    void withdraw();

signals:
    // Closed without the field asking: a click outside, or the application
    // went to the background.
    void closedByItself();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int shadowMargin() const;

    QPointer<QLineEdit> m_field;
    SuggestionList *m_list = nullptr;
    bool m_translucent = false;
    bool m_forwarding = false;
    bool m_withdrawing = false;
};
