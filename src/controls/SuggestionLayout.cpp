/*
 * Computes the sizes, position and wording of the suggestion list from plain values, without
 * reading any widget. The panel and list code calls these functions both when measuring and when
 * painting, so the two must keep using the same results.
 */
#include "controls/SuggestionLayout.h"

#include <algorithm>
#include <cmath>

namespace suggestions {

int rowsAreaHeight(int count)
{
    // Three rows give 3 * 31 + 4 = 97; twenty are limited to eight and give 252, the rest being
    // reached by scrolling.
    return std::clamp(count, 0, visibleRows) * (rowHeight + rowSpacing) + 4;
}

int clampedHighlight(int highlight, int count)
{
    // Without rows the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    if (count <= 0)
        return 0;
    return std::clamp(highlight, 0, count - 1);
}

QString title(Typeahead::Trigger trigger)
{
    return trigger == Typeahead::Trigger::Project ? QStringLiteral("Projects") : QStringLiteral("Tags");
}

QString emptyText(Typeahead::Trigger trigger, bool online)
{
    if (trigger == Typeahead::Trigger::Project)
        return QStringLiteral("No matching projects");
    return online ? QStringLiteral("No tags yet")
                  : QStringLiteral("No matching tags (offline: new tags need the server)");
}

bool showsRecentFirst(const std::vector<QuickEntryOption> &options)
{
    return std::any_of(options.begin(), options.end(), [](const QuickEntryOption &o) { return o.isRecent(); });
}

QString createText(const QString &name)
{
    return QStringLiteral("Create tag \u201C") + name + QStringLiteral("\u201D");
}

QString rowName(const QuickEntryOption &option)
{
    if (const QuickEntryOption::ProjectChoice *p = option.project()) {
        QStringList texts {p->project.name};
        if (p->client)
            texts << *p->client;
        if (p->project.archivedAt)
            texts << QStringLiteral("archived");
        return texts.join(QStringLiteral(", "));
    }
    if (const QuickEntryOption::TagChoice *t = option.tag())
        return t->tag.name;
    // The variant has three alternatives and two are ruled out above, so create() is not null
    // here.
    return createText(option.create()->name);
}

QString accessibleName(Typeahead::Trigger trigger)
{
    return trigger == Typeahead::Trigger::Project ? QStringLiteral("Project suggestions")
                                                  : QStringLiteral("Tag suggestions");
}

int panelOffset(qreal tokenWidth, qreal textInset)
{
    // A width of 57.6 with an inset of 12 gives 59.6, rounded to 60; a sum under 10 gives 0, not a
    // shift to the left.
    return int(std::lround(std::max<qreal>(0, tokenWidth + textInset - 10)));
}

QRect panelGeometry(const QRect &anchor, const QRect &available, const QSize &size, int x)
{
    // Qt's y grows downwards: "below" is the larger y.
    const int areaBottom = available.y() + available.height();
    // Computed from x and width because QRect::right() lies one less than this edge.
    const int areaRight = available.x() + available.width();
    int top = anchor.y() + anchor.height() + fieldGap;
    // On an area from 0 to 1000, a field at 900 that is 30 high puts a 200 high panel at 936,
    // which would end at 1136; it goes above instead, at 900 - 6 - 200 = 694.
    if (top + size.height() > areaBottom)
        top = std::max(anchor.y() - fieldGap - size.height(), available.y());
    int left = std::max(available.x() + screenMargin, anchor.x() + x);
    // Applied after the left margin, so on a narrow area the right side wins.
    left = std::min(left, areaRight - size.width() - screenMargin);
    top = std::min(top, areaBottom - size.height());
    return QRect(QPoint(left, top), size);
}

} // namespace suggestions
