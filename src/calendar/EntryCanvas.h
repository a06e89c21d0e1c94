#pragma once

// The painted canvas on which the week calendar and the day timeline show
// and edit a day's entries: blocks and gaps are drawn here, not made of
// child widgets. The canvas feeds its pointer to the drag machine (press,
// double click, move, release), keeps the hovered block's grips, answers
// tooltips and context menus from its own hit test, and hosts the block
// editor and the gap-fill form in popovers anchored to what they belong to.
// A screen reader finds each block and gap as an element of its own
// (CanvasAccessible.h).
//
// Subclasses draw the rest (hour lines, the current time) and give the grid:
// the columns and what they hold, in the space whose origin is the top left
// of the first column.

#include "calendar/BlockDrag.h"
#include "calendar/BlockLook.h"
#include "calendar/CanvasAccessible.h"
#include "calendar/CanvasItems.h"
#include "calendar/CanvasPopovers.h"
#include "calendar/CanvasState.h"
#include "calendar/DragVisuals.h"
#include "controls/Popover.h"

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <optional>
#include <vector>

class AppModel;
class QKeyEvent;
class QMenu;
class QWindow;
class UndoManager;

class EntryCanvas : public QWidget {
    Q_OBJECT

public:
    EntryCanvas(AppModel &model, UndoManager *undoManager, BlockHost host, QWidget *parent = nullptr);
    ~EntryCanvas() override;

    AppModel &model() const;
    UndoManager *undoManager() const;
    BlockHost host() const { return m_host; }

    CanvasState &state() { return m_state; }
    const CanvasState &state() const { return m_state; }
    // After the state was changed from outside (keys, a reveal, the host):
    // the popovers follow it and the canvas is drawn again.
    void stateChanged();

    // What is drawn now, in the columns' space.
    const BlockDrag::Grid &grid() const { return m_grid; }
    // The top left of the first column in the canvas's own coordinates.
    virtual QPointF origin() const = 0;
    QPointF toGrid(const QPointF &point) const { return point - origin(); }
    QRectF fromGrid(const QRectF &rect) const { return rect.translated(origin()); }
    // Where a loaded entry's (first) block is drawn, in the canvas's coordinates.
    std::optional<QRectF> blockRectOf(const QString &entryId) const;
    // Where a gap of a day is drawn, in the canvas's coordinates.
    std::optional<QRectF> gapRectOf(const GapRef &ref) const;
    // Where a block or gap of the grid is drawn, in the canvas's coordinates.
    QRectF itemRect(const CanvasItems::Item &item) const;
    // Does what a click on a block or gap of the grid does (the default
    // action of its accessibility element).
    void activate(const CanvasItems::Item &item);
    CanvasAccessibility &accessibility() { return m_accessibility; }

    void setEditorFactory(EntryEditorFactory factory) { m_editorFactory = std::move(factory); }
    void setGapFormFactory(GapFormFactory factory) { m_gapFormFactory = std::move(factory); }
    Popover *editorPopover() const { return m_editor; }
    Popover *gapPopover() const { return m_gapForm; }
    // The last context-click point, in the columns' space.
    const ContextClick &contextClick() const { return m_contextClick; }

signals:
    // The selected entry changed (read it from state()).
    void selectionChanged();
    // A click on empty time: the screen's keys may take the keyboard.
    void keysWanted();
    // A key pressed in the open block editor that nothing in it took (no
    // field has the keyboard): the screen's keys may act on it. Accepting
    // it stops it.
    void editorKey(QKeyEvent *event);

protected:
    // The day keys of the columns.
    virtual QStringList dates() const = 0;
    // The entries the view has loaded (the adds fit against them, the ghost
    // takes its colour from them).
    virtual const std::vector<TimeEntry> &entries() const = 0;
    // A gap as drawn, in the columns' space.
    virtual QRectF gapRect(int col, const DayTimeline::Gap &gap) const = 0;
    virtual void paintGap(QPainter &painter, const QRectF &rect, const DayTimeline::Gap &gap, bool hovered) const = 0;
    // The tooltip of a gap at a point of the canvas.
    virtual QString gapTooltip(const QRectF &rect, const DayTimeline::Gap &gap, const QPointF &point) const = 0;

    // Takes a new drawing of the columns, repainting only the blocks and gaps
    // that changed (everything when the columns did) and `extra`.
    void setGrid(BlockDrag::Grid grid, const QRegion &extra = QRegion());
    // The loaded entries changed: an open editor takes its entry again.
    void entriesChanged();

    // Paints a column's gaps, blocks and, when the drag previews there, the
    // ghost; only what meets `exposed` (canvas coordinates).
    void paintColumn(QPainter &painter, int col, const QRegion &exposed) const;

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Hover {
        std::optional<QString> entryId;
        std::optional<CalendarMath::Grip> grip;
        std::optional<DayTimeline::Gap> gap;
        friend bool operator==(const Hover &, const Hover &) = default;
    };

    void press(QMouseEvent *event, bool doubleClick);
    // Forgets a press whose release never came, and its gesture.
    void abandonPress();
    CanvasState::BlockClick blockClick() const;
    void track(const QPointF &point);
    void applyCursor();
    void perform(const CanvasState::Effect &effect);
    QRegion hoverRegion(const Hover &hover) const;
    const TimeEntry *loadedEntry(const QString &id) const;
    // The block whose rectangle holds the point (not one reached through a grip).
    std::optional<CalendarMath::Segment> blockAt(const QPointF &point) const;
    void showBlockMenu(const CalendarMath::Segment &segment, const QPoint &globalPos);
    void showCanvasMenu(const QPoint &globalPos);
    void syncPopovers();
    // Opens a popover of `content` at `rect` (on the trailing side in the
    // calendar, the leading side in the timeline) and keeps it in `slot`;
    // `dismissed` runs when it closes while `slot` still holds it.
    void hostPopover(
        QWidget *content, int inset, const QRectF &rect, QPointer<Popover> &slot, std::function<void()> dismissed);
    void openEditor(const QString &id);
    void openGapForm(const GapRef &ref);

    QPointer<AppModel> m_model;
    QPointer<UndoManager> m_undoManager;
    BlockHost m_host;
    CanvasState m_state;
    BlockDrag::Grid m_grid;
    ContextClick m_contextClick;
    // The window whose presses the context click follows.
    QPointer<QWindow> m_watchedWindow;
    Hover m_hover;
    QPointF m_pressStart;
    bool m_pressing = false;
    bool m_doubleClick = false;
    std::optional<QString> m_shownSelection;

    EntryEditorFactory m_editorFactory = entryCardEditor;
    GapFormFactory m_gapFormFactory = gapFillForm;
    QPointer<Popover> m_editor;
    QString m_editorId;
    std::function<void(const TimeEntry &)> m_updateEditor;
    QPointer<Popover> m_gapForm;
    std::optional<GapRef> m_gapFormRef;

    CanvasAccessibility m_accessibility {*this};
};
