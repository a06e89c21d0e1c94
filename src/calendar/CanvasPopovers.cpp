#include "calendar/CanvasPopovers.h"

#include "calendar/BlockLook.h"
#include "controls/Fonts.h"
#include "controls/PlainText.h"
#include "controls/Theme.h"
#include "model/AppModel.h"

#include <QPointer>
#include <QVBoxLayout>

EntryEditor entryEditorPlaceholder(AppModel &model, const TimeEntry &entry, UndoManager *)
{
    auto *card = new QWidget;
    card->setFixedWidth(entryEditorWidth);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto *title = new PlainLabel(QString(), card);
    title->setFont(uiFont(13, QFont::DemiBold));
    title->setMaximumLines(2);
    auto *times = new PlainLabel(QString(), card);
    times->setFont(uiFont(11.5));
    QPalette secondary = times->palette();
    secondary.setColor(QPalette::WindowText, colorOf(palette::textSecondary));
    times->setPalette(secondary);
    column->addWidget(title);
    column->addWidget(times);

    QPointer<AppModel> owner(&model);
    const auto show = [owner, title, times](const TimeEntry &e) {
        if (!owner)
            return;
        const QStringList lines
            = BlockLook::tooltip(e, owner->catalog(), owner->now(), owner->days(), BlockHost::Calendar).split(u'\n');
        title->setText(lines.value(0));
        QString rest = lines.mid(1).join(QStringLiteral(" \u00b7 "));
        if (e.projectId)
            rest += QStringLiteral(" \u00b7 ") + owner->catalog().projectLabel(e.projectId);
        times->setText(rest);
    };
    show(entry);
    return {card, show};
}
