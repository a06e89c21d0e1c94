/*
 * Translates the op and status enums to the lower-case words used in the JSON and back; each pair
 * of functions must list the same words, or a value written here could not be read again.
 */
#include "domain/Messages.h"

QString rawValue(Mutation::Op op)
{
    return op == Mutation::Op::Upsert ? QStringLiteral("upsert") : QStringLiteral("delete");
}

bool fromRawValue(QStringView text, Mutation::Op &op)
{
    // The match is exact, so "Upsert" is refused, and op keeps its former value when false is
    // returned.
    if (text == u"upsert")
        op = Mutation::Op::Upsert;
    else if (text == u"delete")
        op = Mutation::Op::Delete;
    else
        return false;
    return true;
}

QString rawValue(MutationResult::Status status)
{
    switch (status) {
    case MutationResult::Status::Applied:
        return QStringLiteral("applied");
    case MutationResult::Status::Conflict:
        return QStringLiteral("conflict");
    case MutationResult::Status::Rejected:
        return QStringLiteral("rejected");
    }
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

bool fromRawValue(QStringView text, MutationResult::Status &status)
{
    if (text == u"applied")
        status = MutationResult::Status::Applied;
    else if (text == u"conflict")
        status = MutationResult::Status::Conflict;
    else if (text == u"rejected")
        status = MutationResult::Status::Rejected;
    else
        return false;
    return true;
}
