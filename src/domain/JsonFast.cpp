#include "domain/JsonFast.h"

#include "domain/Messages.h"

#include <QScopeGuard>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include <simdjson.h>

namespace {

namespace od = simdjson::ondemand;

// The document is one for decodeJson() to settle. Thrown only inside the reader.
struct Unsettled { };

void check(simdjson::error_code error)
{
    if (error) [[unlikely]]
        throw Unsettled {};
}

// Values nested deeper than this where no field reads them are left to Qt,
// which refuses documents nested more than 1024 levels deep. Records
// themselves nest a few levels only.
constexpr int maxSkippedDepth = 256;
// Buffers grown for a larger document are given back afterwards.
constexpr size_t keptBytes = 16 * 1024 * 1024;

// A text as decodeJson() reads it. QString::fromUtf8() drops a byte order
// mark that begins the bytes; a text that begins with U+FEFF keeps it.
QString textOf(std::string_view utf8)
{
    if (utf8.size() >= 3 && utf8.compare(0, 3, "\xEF\xBB\xBF") == 0) [[unlikely]] {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    }
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Some texts repeat from one record of a page to the next: the ids of the
// records an entry points to (member, project, task, tags, client), the
// currency and the day. One QString per such text, shared, saves their
// allocations. Texts new in each record (an entry's own id, its description,
// names) would only pay for the lookup and evict the texts that do repeat.
// Keys point into the parser's buffer and are valid for the document being
// read only.
class TextCache {
public:
    QString text(std::string_view utf8)
    {
        if (utf8.size() > longest)
            return textOf(utf8);
        Slot &slot = m_slots[qHash(QByteArrayView(utf8.data(), qsizetype(utf8.size()))) % m_slots.size()];
        if (!slot.used || slot.key != utf8) {
            slot.text = textOf(utf8);
            slot.key = utf8;
            slot.used = true;
        }
        return slot.text;
    }

    void clear()
    {
        for (Slot &slot : m_slots)
            slot = Slot {};
    }

private:
    static constexpr size_t longest = 40;
    struct Slot {
        std::string_view key;
        QString text;
        bool used = false;
    };
    std::array<Slot, 512> m_slots;
};

// The fields whose texts go through the cache: references to other records,
// codes and days, the same in many records of a page.
constexpr bool repeatingText(std::string_view field)
{
    for (const std::string_view name : {"memberId", "projectId", "taskId", "clientId", "tagIds", "currency",
             "effectiveCurrency", "localDate", "role", "color"}) {
        if (field == name)
            return true;
    }
    return false;
}

// One parser per thread, kept with its buffers: a page is read into memory
// that the page before it already touched.
struct Reader {
    od::parser parser;
    std::string padded;
    TextCache texts;

    // The document with the zero padding simdjson reads past its end.
    simdjson::padded_string_view pad(const QByteArray &bytes)
    {
        const size_t size = size_t(bytes.size());
        if (padded.size() < size + simdjson::SIMDJSON_PADDING)
            padded.resize(size + simdjson::SIMDJSON_PADDING);
        std::memcpy(padded.data(), bytes.constData(), size);
        std::memset(padded.data() + size, 0, simdjson::SIMDJSON_PADDING);
        return simdjson::padded_string_view(padded.data(), size, padded.size());
    }

    void trim()
    {
        texts.clear();
        if (padded.size() <= keptBytes)
            return;
        padded = std::string();
        parser = od::parser();
    }
};

Reader &threadReader()
{
    thread_local Reader reader;
    return reader;
}

// simdjson 3.0 has no public way to ask whether anything follows the root
// value; its document keeps the answer in a protected member.
struct DocumentEnd : od::document {
    static bool reached(od::document &document)
    {
        constexpr auto iterator = &DocumentEnd::iter;
        return (document.*iterator).at_end();
    }
};

template <json::Record T> constexpr size_t fieldCount = std::tuple_size_v<decltype(T::fields())>;

// The keys of a record's fields in one style, as UTF-8: made once from the
// same keys decodeJson() compares.
template <json::Record T> const std::array<std::string, fieldCount<T>> &keyTable(KeyStyle style)
{
    using Table = std::array<std::string, fieldCount<T>>;
    static const auto make = [](KeyStyle s) {
        Table table;
        [&]<size_t... I>(std::index_sequence<I...>)
        {
            ((table[I] = json::fieldKey<T, I>(s).toStdString()), ...);
        }
        (std::make_index_sequence<fieldCount<T>> {});
        return table;
    };
    static const Table local = make(KeyStyle::Local);
    static const Table wire = make(KeyStyle::Wire);
    return style == KeyStyle::Wire ? wire : local;
}

template <json::Record T> int matchingField(const QString &key, KeyStyle style)
{
    int index = -1;
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        ((key == json::fieldKey<T, I>(style) ? (index = int(I), true) : false) || ...);
    }
    (std::make_index_sequence<fieldCount<T>> {});
    return index;
}

// A key that is none of the fields' own spellings, matched as decodeJson()
// matches it: exactly, then on the wire read back into a field name.
template <json::Record T> int otherKeyField(std::string_view key, KeyStyle style)
{
    const QString text = textOf(key);
    const int exact = matchingField<T>(text, style);
    if (exact >= 0 || style != KeyStyle::Wire)
        return exact;
    return matchingField<T>(text.contains(u'_') ? camelCase(text) : text, KeyStyle::Local);
}

// The index of the field a key names (or -1), and the key's text.
template <json::Record T> int fieldOf(od::field &field, KeyStyle style, size_t guess, std::string_view &key)
{
    const auto &keys = keyTable<T>(style);
    const od::raw_json_string raw = field.key();
    if (guess < keys.size() && raw.unsafe_is_equal(keys[guess])) {
        key = keys[guess];
        return int(guess);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        if (raw.unsafe_is_equal(keys[i])) {
            key = keys[i];
            return int(i);
        }
    }
    check(field.unescaped_key().get(key));
    return otherKeyField<T>(key, style);
}

// Qt refuses a number that underflows to zero, simdjson reads it as 0.
void checkNumber(od::value &value)
{
    const std::string_view token = value.raw_json_token();
    double number = 0;
    check(value.get_double().get(number));
    if (number != 0)
        return;
    for (const char c : token) {
        if (c == 'e' || c == 'E')
            break;
        if (c >= '1' && c <= '9')
            throw Unsettled {};
    }
}

// A value no field takes: read all the same, so that a document is settled
// here only when Qt would read every byte of it too.
void skipChecked(od::value &value, int depth = 0)
{
    if (depth > maxSkippedDepth)
        throw Unsettled {};
    od::json_type type {};
    check(value.type().get(type));
    switch (type) {
    case od::json_type::object: {
        od::object object;
        check(value.get_object().get(object));
        for (auto item : object) {
            check(item.error());
            od::field &field = item.value_unsafe();
            std::string_view key;
            check(field.unescaped_key().get(key));
            skipChecked(field.value(), depth + 1);
        }
        return;
    }
    case od::json_type::array: {
        od::array array;
        check(value.get_array().get(array));
        for (auto item : array) {
            check(item.error());
            skipChecked(item.value_unsafe(), depth + 1);
        }
        return;
    }
    case od::json_type::string: {
        std::string_view text;
        check(value.get_string().get(text));
        return;
    }
    case od::json_type::number:
        checkNumber(value);
        return;
    case od::json_type::boolean: {
        bool flag = false;
        check(value.get_bool().get(flag));
        return;
    }
    case od::json_type::null: {
        bool isNull = false;
        check(value.is_null().get(isNull));
        if (!isNull)
            throw Unsettled {};
        return;
    }
    }
    throw Unsettled {};
}

// What every step of reading one document needs.
struct Context {
    KeyStyle style;
    TextCache &texts;
};

template <json::Record T> void readFields(od::object &object, T &record, Context &context);

template <bool Repeats> QString text(od::value &value, Context &context)
{
    std::string_view utf8;
    check(value.get_string().get(utf8));
    if constexpr (Repeats)
        return context.texts.text(utf8);
    else
        return textOf(utf8);
}

// The same cases as json::decodeValue(); whatever that one would fail on is
// left to it. `Repeats`: the field's texts go through the cache.
template <class V, bool Repeats = false> void readValue(od::value &value, V &out, Context &context)
{
    if constexpr (std::is_same_v<V, QString>) {
        out = text<Repeats>(value, context);
    } else if constexpr (std::is_same_v<V, bool>) {
        check(value.get_bool().get(out));
    } else if constexpr (std::is_same_v<V, qint64> || std::is_same_v<V, int>) {
        // Only plain integers: a fraction, an exponent or a number beyond 64
        // bits follows decodeJson()'s rules for doubles.
        int64_t number = 0;
        check(value.get_int64().get(number));
        if constexpr (std::is_same_v<V, int>) {
            if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                throw Unsettled {};
        }
        out = V(number);
    } else if constexpr (std::is_same_v<V, QStringList>) {
        od::array array;
        check(value.get_array().get(array));
        QStringList list;
        for (auto item : array) {
            check(item.error());
            list.append(text<Repeats>(item.value_unsafe(), context));
        }
        out = std::move(list);
    } else if constexpr (json::RawEnum<V>) {
        if (!fromRawValue(text<true>(value, context), out))
            throw Unsettled {};
    } else if constexpr (json::IsVector<V>::value) {
        using Element = typename V::value_type;
        od::array array;
        check(value.get_array().get(array));
        V list;
        // The pages of a sync are alike: a list of records starts as long as
        // the last one read (up to a page's worth).
        thread_local size_t lastCount = 0;
        if constexpr (json::Record<Element>)
            list.reserve(std::min<size_t>(lastCount, 10000));
        for (auto item : array) {
            check(item.error());
            if constexpr (json::Record<Element>) {
                // Read in place: a new element is a record as made by {}.
                od::object object;
                check(item.value_unsafe().get_object().get(object));
                readFields(object, list.emplace_back(), context);
            } else {
                list.emplace_back();
                readValue<Element, Repeats>(item.value_unsafe(), list.back(), context);
            }
        }
        if constexpr (json::Record<Element>)
            lastCount = list.size();
        out = std::move(list);
    } else if constexpr (json::IsOptional<V>::value) {
        bool isNull = false;
        check(value.is_null().get(isNull));
        if (isNull) {
            out.reset();
            return;
        }
        out.emplace();
        readValue<typename V::value_type, Repeats>(value, *out, context);
    } else {
        static_assert(json::Record<V>, "no JSON coding for this type");
        od::object object;
        check(value.get_object().get(object));
        V record {};
        readFields(object, record, context);
        out = std::move(record);
    }
}

template <json::Record T> void readField(size_t index, od::value &value, T &record, Context &context)
{
    constexpr auto fields = T::fields();
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        ((index == I ? (readValue<std::remove_cvref_t<decltype(record.*(std::get<I>(fields).member))>,
                            repeatingText(std::get<I>(T::fields()).name)>(
                            value, record.*(std::get<I>(fields).member), context),
                           true)
                     : false)
            || ...);
    }
    (std::make_index_sequence<fieldCount<T>> {});
}

template <json::Record T> void readFields(od::object &object, T &record, Context &context)
{
    constexpr size_t count = fieldCount<T>;
    // The key each field was last read from. decodeJson() walks the keys in
    // sorted order, so where two keys name one field (a duplicate, or the
    // same name spelled two ways) the greater key, and of equal keys the
    // later one, wins.
    std::array<std::string_view, count> readFrom {};
    std::array<bool, count> found {};
    // The objects of one document list their keys in the same order: the
    // field found at each position the last time is tried first.
    thread_local std::array<quint8, 32> expected {};

    size_t position = 0;
    for (auto item : object) {
        check(item.error());
        od::field &field = item.value_unsafe();
        std::string_view key;
        const size_t slot = std::min(position++, expected.size() - 1);
        const int index = fieldOf<T>(field, context.style, expected[slot], key);
        od::value &value = field.value();
        if (index < 0 || (found[size_t(index)] && key < readFrom[size_t(index)])) {
            skipChecked(value);
            continue;
        }
        expected[slot] = quint8(index);
        found[size_t(index)] = true;
        readFrom[size_t(index)] = key;
        readField(size_t(index), value, record, context);
    }

    constexpr auto fields = T::fields();
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        (
            [&] {
                using V = std::remove_cvref_t<decltype(record.*(std::get<I>(fields).member))>;
                if (!json::IsOptional<V>::value && !found[I])
                    throw Unsettled {};
            }(),
            ...);
    }
    (std::make_index_sequence<count> {});
}

} // namespace

template <json::Record T> std::optional<T> readJsonFast(const QByteArray &bytes, KeyStyle style)
{
    Reader &reader = threadReader();
    const auto trim = qScopeGuard([&] { reader.trim(); });
    try {
        od::document document;
        check(reader.parser.iterate(reader.pad(bytes)).get(document));
        od::object root;
        check(document.get_object().get(root));
        T record {};
        Context context {style, reader.texts};
        readFields(root, record, context);
        if (!DocumentEnd::reached(document))
            return std::nullopt;
        return record;
    } catch (const Unsettled &) {
        return std::nullopt;
    }
}

template std::optional<SyncPull> readJsonFast<SyncPull>(const QByteArray &, KeyStyle);
template std::optional<SyncPushResult> readJsonFast<SyncPushResult>(const QByteArray &, KeyStyle);
template std::optional<SyncPush> readJsonFast<SyncPush>(const QByteArray &, KeyStyle);
template std::optional<Me> readJsonFast<Me>(const QByteArray &, KeyStyle);
template std::optional<NewApiToken> readJsonFast<NewApiToken>(const QByteArray &, KeyStyle);
template std::optional<TimeEntry> readJsonFast<TimeEntry>(const QByteArray &, KeyStyle);
