#include "controls/QuickEntryInput.h"

#include "controls/Deferred.h"
#include "controls/SuggestionLayout.h"
#include "controls/SuggestionPanel.h"
#include "model/AppModel.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <limits>

namespace {

// The longest wait for a created tag to reach the catalog.
constexpr std::chrono::seconds catalogDelay {2};

// The keys the suggestions may take. Shift and the keypad flag do not
// matter; with Ctrl, Alt or Meta the key is a shortcut and goes on.
std::optional<QuickEntryState::Key> suggestionKey(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    switch (event->key()) {
    case Qt::Key_Down:
        return QuickEntryState::Key::down;
    case Qt::Key_Up:
        return QuickEntryState::Key::up;
    case Qt::Key_Tab:
        return QuickEntryState::Key::tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QuickEntryState::Key::enter;
    case Qt::Key_Escape:
        return QuickEntryState::Key::escape;
    default:
        return std::nullopt;
    }
}

} // namespace

QuickEntryInput::QuickEntryInput(AppModel *model, QWidget *parent)
    : QLineEdit(parent)
    , m_model(model)
{
    // The whole line, however long (a pasted note ending in a duration):
    // QLineEdit's default maximum would cut it at 32,767 characters.
    setMaxLength(std::numeric_limits<int>::max());
    m_panel = new SuggestionPanel(this);
    m_panel->list()->setOnAccept([this](int index) { acceptOption(index); });
    m_panel->list()->setOnHighlight([this](int index) {
        m_state.setHighlight(index);
        showPanel();
    });
    connect(m_panel, &SuggestionPanel::closedByItself, this, [this] {
        // Closed by a click outside it: the list of this word stays hidden,
        // as after Escape, so that Return goes back to submitting the line.
        if (m_state.showing()) {
            m_state.press(QuickEntryState::Key::escape, int(m_options.size()));
            refresh();
        }
    });

    connect(this, &QLineEdit::textChanged, this, &QuickEntryInput::refreshSoon);
    connect(this, &QLineEdit::cursorPositionChanged, this, &QuickEntryInput::refreshSoon);
    connect(this, &QLineEdit::returnPressed, this, &QuickEntryInput::submitted);
    if (model) {
        connect(model, &AppModel::catalogChanged, this, [this] {
            m_suggestionsStale = true;
            refreshSoon();
        });
        connect(model, &AppModel::recentUseChanged, this, &QuickEntryInput::refreshSoon);
        connect(model, &AppModel::syncStatusChanged, this, &QuickEntryInput::refreshSoon);
        connect(model, &AppModel::apiChanged, this, &QuickEntryInput::refreshSoon);
    }
}

QuickEntryInput::~QuickEntryInput() = default;

void QuickEntryInput::setAnchor(QWidget *dressed, qreal textInset)
{
    m_anchor = dressed;
    m_textInset = textInset;
    if (m_state.showing())
        showPanel();
}

qreal QuickEntryInput::textInset() const
{
    if (m_textInset && m_anchor)
        return *m_textInset;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents
        = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    // QLineEdit keeps two more pixels before its text.
    return contents.left() + 2;
}

// ---- evaluation ----

void QuickEntryInput::refreshSoon()
{
    if (m_dirty)
        return;
    m_dirty = true;
    defer(this, [this] {
        if (m_dirty)
            refresh();
    });
}

void QuickEntryInput::refresh()
{
    m_dirty = false;
    std::optional<Typeahead::ActiveToken> token;
    if (m_focused)
        token = Typeahead::activeToken(text(), graphemeOffset(text(), cursorPosition()));
    m_state.setToken(token);
    m_options.clear();
    if (m_state.showing() && m_model) {
        if (m_suggestionsStale) {
            m_suggestions = QuickEntrySuggestions(m_model->catalog());
            m_suggestionsStale = false;
        }
        m_options = m_suggestions.options(m_state.token(), m_model->recentUse(), m_model->isOnline());
    }
    showPanel();
}

void QuickEntryInput::showPanel()
{
    if (!m_state.showing() || !isVisible() || !m_model) {
        m_panel->withdraw();
        return;
    }
    m_panel->list()->setContent(
        {m_options, m_state.token()->trigger, m_state.highlight(), m_model->isOnline(), m_state.creating()});
    // Placed once the layout has settled, so that the field's place is final.
    if (m_placing)
        return;
    m_placing = true;
    defer(this, [this] { placePanel(); });
}

void QuickEntryInput::placePanel()
{
    m_placing = false;
    if (!m_state.showing() || !isVisible() || !m_model)
        return;
    QWidget *anchor = m_anchor ? m_anchor.data() : this;
    const QString line = text();
    const qreal tokenWidth
        = QFontMetricsF(font()).horizontalAdvance(line.left(utf16Position(line, m_state.token()->start)));
    m_panel->present(
        QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()), suggestions::panelOffset(tokenWidth, textInset()));
}

// ---- keys and focus ----

bool QuickEntryInput::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        const auto *keyEvent = static_cast<QKeyEvent *>(event);
        // Return submits once per press: a held key would submit the emptied
        // line again (an empty timer) or take a suggestion after another.
        if (keyEvent->isAutoRepeat() && (keyEvent->key() == Qt::Key_Return || keyEvent->key() == Qt::Key_Enter)) {
            event->accept();
            return true;
        }
        if (const std::optional<QuickEntryState::Key> key = suggestionKey(keyEvent)) {
            if (m_dirty)
                refresh();
            const int count = int(m_options.size());
            if (event->type() == QEvent::ShortcutOverride) {
                // Claimed ahead of the window's shortcuts; acted on when it arrives.
                QuickEntryState probe = m_state;
                if (probe.press(*key, count).taken) {
                    event->accept();
                    return true;
                }
            } else {
                const QuickEntryState::KeyResult result = m_state.press(*key, count);
                if (result.taken) {
                    event->accept();
                    if (result.accept)
                        acceptOption(*result.accept);
                    else
                        showPanel();
                    return true;
                }
            }
        }
    }
    return QLineEdit::event(event);
}

void QuickEntryInput::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    m_focused = true;
    refresh();
}

void QuickEntryInput::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::PopupFocusReason) {
        // A popup opened over the field (a menu, or the suggestion panel): the
        // field still has the keyboard. For its own panel the caret keeps
        // blinking, since the person goes on typing.
        if (QApplication::activePopupWidget() != m_panel)
            QLineEdit::focusOutEvent(event);
        return;
    }
    QLineEdit::focusOutEvent(event);
    m_focused = false;
    refresh();
}

void QuickEntryInput::hideEvent(QHideEvent *event)
{
    QLineEdit::hideEvent(event);
    m_panel->withdraw();
}

// ---- accepting ----

void QuickEntryInput::acceptOption(int index)
{
    if (m_dirty)
        refresh();
    if (!m_state.token() || index < 0 || size_t(index) >= m_options.size() || !m_model)
        return;
    const Typeahead::ActiveToken token = *m_state.token();
    const QuickEntryOption option = m_options[size_t(index)];
    if (const QuickEntryOption::ProjectChoice *choice = option.project()) {
        const ProjectAcceptance accepted = acceptProject(text(), token, choice->project, m_model->catalog());
        m_model->setQuickEntryPins(withPin(m_model->quickEntryPins(), accepted));
        replaceToken(token, accepted.line);
        emit projectPicked(choice->project);
    } else if (const QuickEntryOption::TagChoice *choice = option.tag()) {
        replaceToken(token, acceptTag(text(), token, choice->tag.name));
    } else if (const QuickEntryOption::Create *create = option.create()) {
        startCreating(token, create->name);
    }
}

void QuickEntryInput::replaceToken(const Typeahead::ActiveToken &token, const Typeahead::Completed &line)
{
    const QString old = text();
    const qsizetype from = utf16Position(old, token.start);
    const qsizetype to = utf16Position(old, token.end);
    const qsizetype kept = old.size() - to;
    // Replaced as a typed edit, so that the host hears of it as typing and
    // Undo takes it back.
    if (line.text.size() >= from + kept && QStringView(line.text).left(from) == QStringView(old).left(from)
        && QStringView(line.text).right(kept) == QStringView(old).right(kept)) {
        setSelection(int(from), int(to - from));
        insert(line.text.mid(from, line.text.size() - kept - from));
    }
    if (text() != line.text)
        setText(line.text);
    setCursorPosition(int(utf16Position(line.text, line.caret)));
    m_state.accepted();
    refresh();
}

void QuickEntryInput::startCreating(const Typeahead::ActiveToken &token, const QString &name)
{
    if (!m_state.beginCreating())
        return;
    showPanel();
    createTag(this, m_model, token, name);
}

QCoro::Task<void> QuickEntryInput::createTag(
    QPointer<QuickEntryInput> field, QPointer<AppModel> model, Typeahead::ActiveToken token, QString name)
{
    std::optional<QString> id;
    if (model) {
        QCoro::Task<std::optional<QString>> ensuring = model->ensureTag(name);
        id = co_await std::move(ensuring);
    }
    // The model files a new tag in its database and the catalog shows it a
    // moment later: wait for that (a little), or the line would keep the
    // word as typed.
    const QDeadlineTimer deadline(catalogDelay);
    while (id && model && !model->catalog().tags.contains(*id) && !deadline.hasExpired()) {
        auto shown
            = qCoro(model.data(), &AppModel::catalogChanged, std::chrono::milliseconds(deadline.remainingTime()));
        co_await std::move(shown);
    }
    if (!field)
        co_return;
    // The line is read afresh: the person may have typed on meanwhile.
    if (model) {
        if (const std::optional<Typeahead::Completed> line = createdTagLine(field->text(), token, id, model->catalog()))
            field->replaceToken(token, *line);
    }
    field->m_state.endCreating();
    field->refresh();
}
