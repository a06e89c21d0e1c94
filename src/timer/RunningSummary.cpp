/*
 * Gathers the texts for one running entry into a plain value, taking the project label, time zone
 * and amount from the model. The result keeps no link to the model, so the earned money is as of
 * the call.
 */
#include "timer/RunningSummary.h"

#include "domain/Amounts.h"
#include "domain/ClockTexts.h"
#include "domain/ShownText.h"
#include "model/AppModel.h"

RunningSummary RunningSummary::of(const TimeEntry &running, const AppModel &model)
{
    RunningSummary summary;
    // Only an empty description counts as untitled; one made of spaces keeps its own text.
    summary.untitled = running.description.isEmpty();
    summary.title = summary.untitled ? QStringLiteral("(no description)") : shownText::bounded(running.description);
    summary.projectLabel = model.catalog().projectLabel(running.projectId);
    summary.hasProject = running.projectId.has_value();
    summary.since = QStringLiteral("\u00B7 since ") + clockTime(running.startAt, model.days().timeZone());
    summary.earned = earnedSoFar(running, model);
    return summary;
}

std::optional<QString> earnedSoFar(const TimeEntry &entry, const AppModel &model)
{
    // Gives no value rather than a zero amount, so "earned nothing yet" and "cannot earn" stay
    // distinct.
    if (!entry.billable || !entry.rateCents)
        return std::nullopt;
    return formatMoney(model.amountCents(entry), entry.currency, false);
}
