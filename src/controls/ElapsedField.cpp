#include "controls/ElapsedField.h"

#include "controls/Deferred.h"
#include "controls/Fonts.h"
#include "controls/Theme.h"
#include "model/AppModel.h"
#include "model/UndoManager.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

// The caption: runs of text in their tones, on one line, cut with "…".
class ElapsedCaptionView : public QWidget {
public:
    explicit ElapsedCaptionView(QWidget *parent)
        : QWidget(parent)
    {
        setFont(uiFont(11.5));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    void setRuns(std::vector<ElapsedCaption::Run> runs)
    {
        if (runs == m_runs)
            return;
        m_runs = std::move(runs);
        update();
    }

    QSize sizeHint() const override { return {0, int(std::ceil(QFontMetricsF(font()).height()))}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QFontMetricsF metrics(font());
        const QRectF area = contentsRect();
        qreal x = area.left();
        for (const ElapsedCaption::Run &run : m_runs) {
            const qreal room = area.right() - x;
            if (room <= 0)
                break;
            const QString shown = metrics.elidedText(run.text, Qt::ElideRight, room);
            p.setPen(colorOf(toneColor(run.tone)));
            p.drawText(QRectF(x, area.top(), room, area.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += metrics.horizontalAdvance(shown);
        }
    }

private:
    static const DynColor &toneColor(ElapsedCaption::Tone tone)
    {
        switch (tone) {
        case ElapsedCaption::Tone::error:
            return palette::red;
        case ElapsedCaption::Tone::secondary:
            return palette::textSecondary;
        case ElapsedCaption::Tone::warning:
            return palette::orange;
        case ElapsedCaption::Tone::tertiary:
            break;
        }
        return palette::textTertiary;
    }

    std::vector<ElapsedCaption::Run> m_runs;
};

// The figure's line. While a timer runs and nobody edits it, the line holds
// no text and draws the clock's figure as its face: digits and colons from
// glyphs looked up once per font, where a text set each second would be laid
// out (shaped) in setText and measured again in every paint. Its panel,
// place and colour are the line's own, so opening the editor moves nothing.
class FigureLine : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // An empty face shows the line's own text.
    void setFace(const QString &face)
    {
        if (face == m_face)
            return;
        const QRect changed = changedRect(m_face, face);
        m_face = face;
        // A screen reader finds the figure here while the line holds no text.
        if (QAccessible::isActive() || !accessibleDescription().isEmpty())
            setAccessibleDescription(face);
        if (changed.isValid())
            update(changed);
        else
            update();
    }
    const QString &face() const { return m_face; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_face.isEmpty()) {
            QLineEdit::paintEvent(event);
            return;
        }
        QPainter p(this);
        QStyleOptionFrame panel;
        initStyleOption(&panel);
        style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);
        const QRect r = faceArea(panel);
        m_faceOrigin = r.x() + horizontalMargin;
        p.setClipRect(r);
        const QFontMetrics metrics(font());
        const QPointF baseline(
            r.x() + horizontalMargin, r.y() + (r.height() - metrics.height() + 1) / 2 + metrics.ascent());
        p.setPen(palette().color(foregroundRole()));
        if (!drawGlyphs(p, baseline, event->rect()))
            p.drawText(baseline, m_face);
    }

private:
    static constexpr int horizontalMargin = 2;
    static constexpr QStringView figureCharacters = u"0123456789:";

    // Where QLineEdit puts its text: the contents less the text margins,
    // two pixels in, centred on the font's height.
    QRect faceArea(const QStyleOptionFrame &panel) const
    {
        return style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    }

    // What the clock's second changes of the drawn face: from the first
    // glyph that differs (and the one before it, into which a glyph may
    // reach) to the end of the longer face and a glyph beyond. Most seconds
    // that is the last digit or two, not the whole figure. Invalid when the
    // whole line is to be drawn again (another length, the first glyph, a
    // character without a glyph here).
    QRect changedRect(const QString &before, const QString &after)
    {
        if (before.isEmpty() || before.size() != after.size() || !glyphsReady())
            return {};
        qreal start = -1;
        qreal widthBefore = 0;
        qreal widthAfter = 0;
        qreal widest = 0;
        for (qsizetype i = 0; i < after.size(); ++i) {
            const qsizetype a = figureCharacters.indexOf(after[i]);
            const qsizetype b = figureCharacters.indexOf(before[i]);
            if (a < 0 || b < 0)
                return {};
            if (start < 0 && a != b) {
                if (i == 0)
                    return {};
                start = widthAfter - m_advances[figureCharacters.indexOf(after[i - 1])].x();
            }
            widthAfter += m_advances[a].x();
            widthBefore += m_advances[b].x();
            widest = std::max({widest, m_advances[a].x(), m_advances[b].x()});
        }
        if (start < 0)
            return {};
        // Where the last paint put the face: whatever moves it (a new size,
        // font or style) draws the whole line again anyway.
        if (!m_faceOrigin)
            return {};
        const qreal origin = *m_faceOrigin;
        const int left = std::max(0, int(std::floor(origin + start)));
        const int right = std::min(width(), int(std::ceil(origin + std::max(widthBefore, widthAfter) + widest)));
        return QRect(left, 0, right - left, height());
    }

    // The glyphs of the figure's characters in the line's font, looked up
    // once per font; false when the font lacks one of them.
    bool glyphsReady()
    {
        if (m_glyphFont != font() || !m_raw.isValid()) {
            m_glyphFont = font();
            m_raw = QRawFont::fromFont(m_glyphFont);
            m_indexes = m_raw.isValid() ? m_raw.glyphIndexesForString(figureCharacters.toString()) : QList<quint32>();
            m_advances = m_raw.advancesForGlyphIndexes(m_indexes);
            if (m_indexes.contains(0u) || m_advances.size() != m_indexes.size())
                m_indexes.clear();
        }
        return m_indexes.size() == figureCharacters.size();
    }

    // False when the face holds a character the figure's glyphs lack. Only
    // the glyphs that may reach into `exposed` are drawn: a second exposes
    // the last digit or two, and the others would be clipped away glyph by
    // glyph.
    bool drawGlyphs(QPainter &p, QPointF baseline, const QRect &exposed)
    {
        if (!glyphsReady())
            return false;
        qreal widest = 0;
        for (const QPointF &advance : m_advances)
            widest = std::max(widest, advance.x());
        QList<quint32> glyphs;
        QList<QPointF> positions;
        glyphs.reserve(m_face.size());
        positions.reserve(m_face.size());
        qreal x = 0;
        for (const QChar c : m_face) {
            const qsizetype at = figureCharacters.indexOf(c);
            if (at < 0)
                return false;
            const qreal left = baseline.x() + x;
            if (left + widest * 2 >= exposed.left() && left - widest <= exposed.right() + 1) {
                glyphs.append(m_indexes[at]);
                positions.append(QPointF(x, 0));
            }
            x += m_advances[at].x();
        }
        QGlyphRun run;
        run.setRawFont(m_raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p.drawGlyphRun(baseline, run);
        return true;
    }

    QString m_face;
    std::optional<int> m_faceOrigin;
    QFont m_glyphFont;
    QRawFont m_raw;
    QList<quint32> m_indexes;
    QList<QPointF> m_advances;
};

namespace {

constexpr qreal wellRadius = 8;

bool plainKey(const QKeyEvent *event, Qt::Key key)
{
    return event->key() == key && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isReturn(const QKeyEvent *event)
{
    return plainKey(event, Qt::Key_Return) || plainKey(event, Qt::Key_Enter);
}

bool isLeavingFocus(const QFocusEvent *event)
{
    // A menu of the field, or another window for a while, does not end the edit.
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

bool sameIgnoringElapsed(EntryDraft a, EntryDraft b)
{
    a.elapsed.clear();
    b.elapsed.clear();
    return a == b;
}

} // namespace

ElapsedField::ElapsedField(AppModel *model, UndoManager *undoManager, qreal fontSize, qreal width, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_undoManager(undoManager)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    m_edit = new FigureLine(this);
    // A pasted text is read whole, not cut at QLineEdit's default maximum.
    m_edit->setMaxLength(std::numeric_limits<int>::max());
    m_edit->setFrame(false);
    m_edit->setFont(uiFont(fontSize, QFont::Light, true));
    // 6 × 1 pixels around the figure: QLineEdit keeps 2 × 1 of its own.
    m_edit->setTextMargins(4, 0, 4, 0);
    m_edit->setFixedWidth(int(std::ceil(width)));
    // At least 1.25 × the font size, else one line of the figure and its 1-pixel insets.
    const int lineHeight = int(std::ceil(QFontMetricsF(m_edit->font()).height()));
    m_edit->setFixedHeight(std::max(int(std::ceil(fontSize * 1.25)), lineHeight + 2));
    m_edit->setPlaceholderText(QStringLiteral("0:00:00"));
    QPalette clear = m_edit->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(clear);
    m_edit->installEventFilter(this);
    column->addWidget(m_edit, 0, Qt::AlignLeft);

    m_captionView = new ElapsedCaptionView(this);
    m_captionView->setContentsMargins(6, 0, 0, 0);
    column->addWidget(m_captionView);

    m_idleHolder = new QWidget(this);
    auto *idleRow = new QHBoxLayout(m_idleHolder);
    idleRow->setContentsMargins(6, 0, 0, 0);
    m_idleHolder->hide();
    column->addWidget(m_idleHolder);

    connect(m_edit, &QLineEdit::textEdited, this, &ElapsedField::onTextEdited);
    // The figure's ground is a colour of its own; the field's paint, which
    // otherwise keeps it up, is skipped while the opaque figure covers all
    // of the field, as it does in the dock.
    connect(&Theme::instance(), &Theme::schemeChanged, this, [this] {
        followSurface(well());
        update();
    });
    if (m_model) {
        connect(m_model, &AppModel::nowChanged, this, [this] {
            // While nobody types in it, the clock moves a running timer's
            // figure alone: the field repaints its own text, not the well.
            if (running() && !m_editing) {
                m_edit->setFace(elapsedText(*m_model->running(), m_model->now()));
                return;
            }
            refresh();
        });
        connect(m_model, &AppModel::runningChanged, this, &ElapsedField::onRunningChanged);
        connect(m_model, &AppModel::draftChanged, this, &ElapsedField::onDraftChanged);
        connect(m_model, &AppModel::draftElapsedErrorChanged, this, &ElapsedField::refresh);
        connect(m_model, &AppModel::catalogChanged, this, &ElapsedField::refresh);
        if (m_model->running())
            m_runningId = m_model->running()->id;
        m_draftElapsed = m_model->draft().elapsed;
    }
    refresh();
}

void ElapsedField::setIdleCaption(QWidget *caption)
{
    if (m_idleCaption)
        m_idleCaption->deleteLater();
    m_idleCaption = caption;
    if (caption)
        m_idleHolder->layout()->addWidget(caption);
    refresh();
}

bool ElapsedField::running() const
{
    return m_model && m_model->running().has_value();
}

QLineEdit *ElapsedField::lineEdit() const
{
    return m_edit;
}

QString ElapsedField::shownText() const
{
    return m_edit->face().isEmpty() ? m_edit->text() : m_edit->face();
}

ElapsedWell ElapsedField::well() const
{
    const bool hasTime = m_model && !m_model->draft().elapsed.isEmpty();
    return elapsedWell(running(), m_editing, m_edit->hasFocus(), hasTime, m_preview.has_value());
}

void ElapsedField::refresh()
{
    if (!m_model)
        return;
    const bool isRunning = running();
    QString typed;
    if (isRunning) {
        if (!m_editing) {
            m_edit->setFace(elapsedText(*m_model->running(), m_model->now()));
            if (!m_edit->text().isEmpty())
                m_edit->setText(QString());
        }
        typed = m_editing ? m_text : QString();
    } else {
        typed = m_model->draft().elapsed;
        if (m_edit->text() != typed)
            m_edit->setText(typed);
    }
    if (!isRunning || m_editing)
        m_edit->setFace(QString());

    const std::optional<QString> error = isRunning ? m_error : m_model->draftElapsedError();
    const std::optional<TimeEntry> entry = m_model->running();
    const AppModel *model = m_model;
    m_caption = elapsedCaption(
        {isRunning, m_editing, typed, error},
        [model, &entry](const QString &text) { return model->checkElapsed(text, entry); }, m_model->days().timeZone(),
        [model](const std::vector<TimeEntry> &overlaps) { return model->overlapSuffix(overlaps); });
    m_captionView->setRuns(m_caption.runs);
    m_captionView->setVisible(!m_caption.runs.empty());
    m_idleHolder->setVisible(m_caption.idle && m_idleCaption);

    const QString tip = isRunning
        ? QStringLiteral("Click to change how long it has run, like 2.5h or 4:35. Return sets it, Esc cancels.")
        : QStringLiteral("Type the time you've already worked, like 1:15 or 45m, and the timer starts that long ago.");
    if (m_edit->toolTip() != tip) {
        m_edit->setToolTip(tip);
        m_edit->setAccessibleName(isRunning ? QStringLiteral("Time so far") : QStringLiteral("Time already worked"));
    }
    update();
}

void ElapsedField::openEditor()
{
    m_text = elapsedText(*m_model->running(), m_model->now());
    m_opened = m_text;
    m_error.reset();
    m_editing = true;
    if (m_edit->text() != m_text)
        m_edit->setText(m_text);
    m_edit->setFace(QString());
    selectAllSoon();
    refresh();
}

void ElapsedField::close()
{
    m_editing = false;
    m_error.reset();
    dropFocus();
    refresh();
}

void ElapsedField::dropFocus()
{
    if (m_edit->hasFocus())
        m_edit->clearFocus();
    update();
}

void ElapsedField::selectAllSoon()
{
    defer(m_edit, [edit = m_edit] {
        if (edit->hasFocus())
            edit->selectAll();
    });
}

void ElapsedField::onReturn()
{
    if (!m_model)
        return;
    if (running()) {
        if (!m_editing)
            return;
        if (m_text == m_opened) {
            close();
            return;
        }
        if (const std::optional<QString> message = m_model->changeTimerStart(m_text, m_undoManager)) {
            m_error = message;
            selectAllSoon();
            refresh();
            return;
        }
        close();
        return;
    }
    if (trimmedOfSpacesAndTabs(m_model->draft().elapsed).isEmpty() || m_starting)
        return;
    m_starting = true;
    startFromDraft(this, m_model, m_model->draft());
}

QCoro::Task<void> ElapsedField::startFromDraft(QPointer<ElapsedField> field, QPointer<AppModel> model, EntryDraft copy)
{
    EntryDraft draft = copy;
    draft.description.clear();
    const bool started = co_await model->commitQuickEntry(copy.description, draft);
    if (field)
        field->m_starting = false;
    if (!model)
        co_return;
    if (started) {
        // Anything typed into the draft while the start waited stays.
        if (sameIgnoringElapsed(model->draft(), copy))
            model->setDraft(EntryDraft());
        if (field)
            field->dropFocus();
    } else if (field) {
        field->selectAllSoon();
        field->refresh();
    }
}

bool ElapsedField::onEscape()
{
    if (!m_model)
        return false;
    if (running()) {
        close();
        return true;
    }
    if (m_model->draft().elapsed.isEmpty())
        return false; // on to the enclosing view: a popover closes
    EntryDraft draft = m_model->draft();
    draft.elapsed.clear();
    m_model->setDraft(draft);
    return true;
}

void ElapsedField::onFocusOut()
{
    if (!m_model || !running() || !m_editing) {
        update();
        return;
    }
    if (m_text != m_opened) {
        // Leaving with a valid new time sets it, as Return would; anything else is dropped.
        const ElapsedCheck check = m_model->checkElapsed(m_text, m_model->running());
        if (check.isValid())
            m_model->changeTimerStart(m_text, m_undoManager);
    }
    m_editing = false;
    m_error.reset();
    refresh();
}

void ElapsedField::onTextEdited(const QString &text)
{
    if (!m_model)
        return;
    if (running()) {
        if (!m_editing) {
            refresh(); // typing is ignored while the editor is closed
            return;
        }
        m_text = text;
        m_error.reset();
        refresh();
        return;
    }
    EntryDraft draft = m_model->draft();
    draft.elapsed = text;
    m_model->setDraft(draft);
}

void ElapsedField::onRunningChanged()
{
    std::optional<QString> id;
    if (m_model && m_model->running())
        id = m_model->running()->id;
    if (id != m_runningId) {
        // Started, stopped or replaced: whatever the editor held is about another timer.
        m_runningId = id;
        m_editing = false;
        m_error.reset();
        dropFocus();
    }
    refresh();
}

void ElapsedField::onDraftChanged()
{
    if (m_model && m_model->draft().elapsed != m_draftElapsed) {
        m_draftElapsed = m_model->draft().elapsed;
        m_model->setDraftElapsedError(std::nullopt);
    }
    refresh();
}

void ElapsedField::takePreview()
{
    if (m_previewTaken || !m_preview || !m_model)
        return;
    m_previewTaken = true;
    if (running()) {
        m_editing = true;
        m_text = m_preview->text;
        m_opened.clear(); // a later Return or blur treats the text as a change
        m_edit->setText(m_text);
        m_edit->setFace(QString());
        if (m_preview->submitted) {
            const ElapsedCheck check = m_model->checkElapsed(m_text, m_model->running());
            if (check.isInvalid())
                m_error = check.message;
        }
    } else {
        EntryDraft draft = m_model->draft();
        draft.elapsed = m_preview->text;
        m_model->setDraft(draft);
        if (m_preview->submitted) {
            const ElapsedCheck check = m_model->checkElapsed(m_preview->text, std::nullopt);
            if (check.isInvalid())
                m_model->setDraftElapsedError(check.message);
        }
    }
    refresh();
}

void ElapsedField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    takePreview();
}

bool ElapsedField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit || !m_model)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Return and Escape are the field's while it has a use for them.
        auto *key = static_cast<QKeyEvent *>(event);
        if (isReturn(key) || (plainKey(key, Qt::Key_Escape) && (running() || !m_model->draft().elapsed.isEmpty())))
            event->accept();
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (isReturn(key)) {
            // Return starts a timer: once per press, however long it is held.
            if (!key->isAutoRepeat())
                onReturn();
            return true;
        }
        if (plainKey(key, Qt::Key_Escape)) {
            if (onEscape())
                return true;
            key->ignore();
            return true; // ignored: it travels on to the parents
        }
        break;
    }
    case QEvent::FocusIn:
        if (running() && !m_editing)
            openEditor();
        update();
        break;
    case QEvent::FocusOut:
        if (isLeavingFocus(static_cast<QFocusEvent *>(event)))
            onFocusOut();
        update();
        break;
    case QEvent::Enter:
        m_hovering = true;
        update();
        break;
    case QEvent::Leave:
        m_hovering = false;
        update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ElapsedField::followSurface(const ElapsedWell &look)
{
    const bool bare = !(look.hoverable && m_hovering) && !look.filled && look.edge == ElapsedWell::Edge::none;
    const QColor background = m_opaqueSurface && bare ? colorOf(palette::surface) : QColor(Qt::transparent);
    if (background == m_figureBackground)
        return;
    m_figureBackground = background;
    QPalette figure = m_edit->palette();
    figure.setColor(QPalette::Base, background);
    m_edit->setPalette(figure);
    // An opaque widget is repainted on its own, without what lies beneath.
    m_edit->setAutoFillBackground(background.alpha() == 255);
}

void ElapsedField::paintEvent(QPaintEvent *)
{
    const ElapsedWell look = well();
    // Every change of the well's look repaints the field first.
    followSurface(look);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF row = m_edit->geometry();
    QPainterPath shape;
    shape.addRoundedRect(row, wellRadius, wellRadius);
    if (look.hoverable && m_hovering)
        p.fillPath(shape, colorOf(palette::wash4));
    if (look.filled)
        p.fillPath(shape, colorOf(palette::wash3));
    if (look.edge != ElapsedWell::Edge::none) {
        const qreal w = look.edgeWidth;
        QPainterPath edge;
        edge.addRoundedRect(row.adjusted(w / 2, w / 2, -w / 2, -w / 2), wellRadius - w / 2, wellRadius - w / 2);
        const QColor color = look.edge == ElapsedWell::Edge::focus ? withOpacity(colorOf(palette::blue), 0.6)
                                                                   : colorOf(palette::wash7);
        p.strokePath(edge, QPen(color, w));
    }
}
