/*
 * Builds the body an upsert sends, makes time-ordered ids and sorts entries by start. The
 * EntryWrite constructor copies the sendable fields and sorts the tag ids, so entries whose tags
 * differ just in order encode alike; encodeRecord then walks EntryWrite::fields() to write them.
 * The id and sort functions stand apart and share no state with this.
 */
#include "domain/TimeEntry.h"

#include "domain/Unicode.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

EntryWrite::EntryWrite(const TimeEntry &entry)
    : memberId(entry.memberId)
    , projectId(entry.projectId)
    , taskId(entry.taskId)
    , description(entry.description)
    , startAt(entry.startAt)
    , endAt(entry.endAt)
    , billable(entry.billable)
    , tagIds(entry.tagIds)
{
    // Code point order of the composed texts: QString's operator< compares
    // UTF-16 units (characters above U+FFFF would come before U+FF21), and
    // entries equal by canonical equivalence must give equal writes.
    std::sort(tagIds.begin(), tagIds.end(), unicode::less);
}

namespace json {
template <>
QJsonObject encodeRecord<EntryWrite>(const EntryWrite &write, KeyStyle style)
{
    QJsonObject object;
    constexpr auto fields = EntryWrite::fields();
    // Inserts one key per item of fields() without testing for an empty optional, so a field added
    // there is sent with no change here.
    [&]<size_t... I>(std::index_sequence<I...>) {
        (object.insert(fieldKey<EntryWrite, I>(style), encodeValue(write.*(std::get<I>(fields).member), style)), ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(fields)>>{});
    return object;
}
} // namespace json

QString uuidV7(qint64 millisecondsSince1970)
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    quint8 bytes[16];
    std::memcpy(bytes, words, sizeof bytes);
    // A negative time cast to unsigned would set the high timestamp bits; it counts as 0 instead.
    const quint64 ms = millisecondsSince1970 < 0 ? 0 : quint64(millisecondsSince1970);
    // Most significant byte first, so ids of later milliseconds sort later as text: i = 0 takes
    // bits 40 to 47, i = 5 bits 0 to 7.
    for (int i = 0; i < 6; ++i)
        bytes[i] = quint8(ms >> (8 * (5 - i)));
    bytes[6] = 0x70 | (bytes[6] & 0x0F);
    bytes[8] = 0x80 | (bytes[8] & 0x3F);

    static const char hex[] = "0123456789abcdef";
    QString text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.append(u'-');
        text.append(QLatin1Char(hex[bytes[i] >> 4]));
        text.append(QLatin1Char(hex[bytes[i] & 0x0F]));
    }
    return text;
}

QString uuidV7()
{
    return uuidV7(QDateTime::currentMSecsSinceEpoch());
}

void sortOldestFirst(std::vector<TimeEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TimeEntry &a, const TimeEntry &b) { return a.startAt < b.startAt; });
}

void sortNewestFirst(std::vector<TimeEntry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TimeEntry &a, const TimeEntry &b) { return a.startAt > b.startAt; });
}
