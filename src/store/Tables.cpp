/*
 * Turns a pending change's operation into text and back; both directions must keep the same two
 * words.
 */
#include "store/Tables.h"

QString rawValue(PendingChange::Op op)
{
    return op == PendingChange::Op::Delete ? QStringLiteral("delete") : QStringLiteral("upsert");
}

bool fromRawValue(QStringView text, PendingChange::Op &op)
{
    if (text == u"upsert") {
        op = PendingChange::Op::Upsert;
        return true;
    }
    if (text == u"delete") {
        op = PendingChange::Op::Delete;
        return true;
    }
    // The match is case-sensitive: "Delete" ends here too, with `op` left as the caller set it.
    return false;
}
