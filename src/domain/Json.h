#pragma once

// Record coding: each record lists its fields once (name and member), and
// every JSON key, wire or local, is made from that list. The wire spells keys
// in snake_case, made from the field name by snakeCase(); local JSON keeps the
// field names.

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <concepts>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

enum class KeyStyle {
    Local, // field names as they are
    Wire,  // snake_case, as the server speaks
};

// "startAt" -> "start_at": an underscore before each capital, lowered.
QString snakeCase(QStringView name);
// "round_amounts_down" -> "roundAmountsDown": each underscore dropped, the letter after it raised.
QString camelCase(QStringView key);

// Texts compare by canonical equivalence: the same text typed decomposed
// ("e" + combining acute) equals its composed form.
bool textEquals(const QString &a, const QString &b);
size_t textHash(const QString &text, size_t seed = 0);

// Fails a whole document. The message names the field that broke it.
class DecodeError : public std::runtime_error {
public:
    explicit DecodeError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

namespace json {

template <class Record, class Member>
struct Field {
    const char *name;
    Member Record::*member;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(const char *name, Member Record::*member)
{
    return {name, member};
}

// A record is a struct with `static constexpr auto fields()` returning a tuple of Field.
template <class T>
concept Record = requires { T::fields(); };

// An enumeration coded as its raw text provides these two through ADL:
//   QString rawValue(E);  bool fromRawValue(QStringView, E &);
template <class E>
concept RawEnum = std::is_enum_v<E> && requires(E e, QStringView s) {
    { rawValue(e) } -> std::convertible_to<QString>;
    { fromRawValue(s, e) } -> std::same_as<bool>;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Where a value sits in the document; the text is made only when decoding fails.
struct Path {
    const Path *parent = nullptr;
    const char *name = nullptr; // a field, or null for a list index
    qsizetype index = 0;
    QString text() const;
};

[[noreturn]] void fail(const Path &path, const char *what);

// Exact 64-bit integers: a fraction or an out-of-range number is an error.
std::optional<qint64> exactInteger(const QJsonValue &value);

// ---- values ----

template <class T>
bool recordEquals(const T &a, const T &b);
template <class T>
size_t recordHash(const T &record, size_t seed = 0);

template <class T>
QJsonValue encodeValue(const T &value, KeyStyle style);
template <class T>
T decodeValue(const QJsonValue &value, KeyStyle style, const Path &path);

template <Record T>
QJsonObject encodeRecord(const T &record, KeyStyle style);
template <Record T>
T decodeRecord(const QJsonObject &object, KeyStyle style, const Path &path);

template <class T>
QJsonValue encodeValue(const T &value, KeyStyle style)
{
    if constexpr (std::is_same_v<T, QString>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value;
    } else if constexpr (std::is_same_v<T, qint64> || std::is_same_v<T, int>) {
        return qint64(value);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        return QJsonArray::fromStringList(value);
    } else if constexpr (RawEnum<T>) {
        return rawValue(value);
    } else if constexpr (IsVector<T>::value) {
        QJsonArray array;
        for (const auto &element : value)
            array.append(encodeValue(element, style));
        return array;
    } else if constexpr (IsOptional<T>::value) {
        return value ? encodeValue(*value, style) : QJsonValue(QJsonValue::Null);
    } else {
        static_assert(Record<T>, "no JSON coding for this type");
        return encodeRecord(value, style);
    }
}

template <class T>
T decodeValue(const QJsonValue &value, KeyStyle style, const Path &path)
{
    if constexpr (std::is_same_v<T, QString>) {
        if (!value.isString())
            fail(path, "is not a text");
        return value.toString();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.isBool())
            fail(path, "is not true or false");
        return value.toBool();
    } else if constexpr (std::is_same_v<T, qint64>) {
        const auto number = exactInteger(value);
        if (!number)
            fail(path, "is not a whole number in range");
        return *number;
    } else if constexpr (std::is_same_v<T, int>) {
        const auto number = exactInteger(value);
        if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
            fail(path, "is not a whole number in range");
        return int(*number);
    } else if constexpr (std::is_same_v<T, QStringList>) {
        if (!value.isArray())
            fail(path, "is not a list");
        const QJsonArray array = value.toArray();
        QStringList list;
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            const QJsonValue element = array.at(i);
            if (!element.isString())
                fail(Path{&path, nullptr, i}, "is not a text");
            list.append(element.toString());
        }
        return list;
    } else if constexpr (RawEnum<T>) {
        if (!value.isString())
            fail(path, "is not a text");
        T result{};
        if (!fromRawValue(value.toString(), result))
            fail(path, "has an unknown value");
        return result;
    } else if constexpr (IsVector<T>::value) {
        using Element = typename T::value_type;
        if (!value.isArray())
            fail(path, "is not a list");
        const QJsonArray array = value.toArray();
        T list;
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            list.push_back(decodeValue<Element>(array.at(i), style, Path{&path, nullptr, i}));
        return list;
    } else if constexpr (IsOptional<T>::value) {
        if (value.isNull() || value.isUndefined())
            return std::nullopt;
        return decodeValue<typename T::value_type>(value, style, path);
    } else {
        static_assert(Record<T>, "no JSON coding for this type");
        if (!value.isObject())
            fail(path, "is not an object");
        return decodeRecord<T>(value.toObject(), style, path);
    }
}

// The JSON key of a field: the field's name, or its snake_case on the wire.
// Made once per field and style.
template <Record T, size_t Index>
const QString &fieldKey(KeyStyle style)
{
    static const QString local = QString::fromLatin1(std::get<Index>(T::fields()).name);
    static const QString wire = snakeCase(local);
    return style == KeyStyle::Wire ? wire : local;
}

template <Record T>
QJsonObject encodeRecord(const T &record, KeyStyle style)
{
    QJsonObject object;
    constexpr auto fields = T::fields();
    [&]<size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                const auto &value = record.*(std::get<I>(fields).member);
                using V = std::remove_cvref_t<decltype(value)>;
                if constexpr (IsOptional<V>::value) {
                    if (!value)
                        return; // absent optionals leave no key
                }
                object.insert(fieldKey<T, I>(style), encodeValue(value, style));
            }(),
            ...);
    }(std::make_index_sequence<std::tuple_size_v<decltype(fields)>>{});
    return object;
}

template <Record T>
T decodeRecord(const QJsonObject &object, KeyStyle style, const Path &path)
{
    constexpr auto fields = T::fields();
    constexpr size_t count = std::tuple_size_v<decltype(fields)>;
    std::array<QJsonValue, count> found;
    found.fill(QJsonValue(QJsonValue::Undefined));

    // One pass over the object's keys. On the wire each key is read back into
    // a field name by camelCase(), so a key the server spells without
    // underscores still matches its field.
    // The usual spelling is matched without making a new string; only keys
    // that match no field that way are converted.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QString key = it.key();
        const bool matched = [&]<size_t... I>(std::index_sequence<I...>) {
            return ((key == fieldKey<T, I>(style) ? (found[I] = it.value(), true) : false) || ...);
        }(std::make_index_sequence<count>{});
        if (matched || style != KeyStyle::Wire)
            continue;
        const QString converted = key.contains(u'_') ? camelCase(key) : key;
        [&]<size_t... I>(std::index_sequence<I...>) {
            ((converted == fieldKey<T, I>(KeyStyle::Local) ? (found[I] = it.value(), true) : false) || ...);
        }(std::make_index_sequence<count>{});
    }

    T record{};
    [&]<size_t... I>(std::index_sequence<I...>) {
        (
            [&] {
                auto &member = record.*(std::get<I>(fields).member);
                using V = std::remove_cvref_t<decltype(member)>;
                const Path fieldPath{&path, std::get<I>(fields).name};
                if constexpr (!IsOptional<V>::value) {
                    if (found[I].isUndefined())
                        fail(fieldPath, "is missing");
                    if (found[I].isNull())
                        fail(fieldPath, "is null");
                }
                member = decodeValue<V>(found[I], style, fieldPath);
            }(),
            ...);
    }(std::make_index_sequence<count>{});
    return record;
}

// ---- equality and hashing over the field list ----

template <class T>
bool valueEquals(const T &a, const T &b)
{
    if constexpr (std::is_same_v<T, QString>) {
        return textEquals(a, b);
    } else if constexpr (std::is_same_v<T, QStringList> || IsVector<T>::value) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < qsizetype(a.size()); ++i) {
            if (!valueEquals(a[i], b[i]))
                return false;
        }
        return true;
    } else if constexpr (IsOptional<T>::value) {
        if (a.has_value() != b.has_value())
            return false;
        return !a || valueEquals(*a, *b);
    } else if constexpr (Record<T>) {
        return recordEquals(a, b);
    } else {
        return a == b;
    }
}

template <class T>
bool recordEquals(const T &a, const T &b)
{
    constexpr auto fields = T::fields();
    return std::apply([&](const auto &...f) { return (valueEquals(a.*(f.member), b.*(f.member)) && ...); }, fields);
}

template <class T>
size_t valueHash(const T &value, size_t seed)
{
    if constexpr (std::is_same_v<T, QString>) {
        return textHash(value, seed);
    } else if constexpr (std::is_same_v<T, QStringList> || IsVector<T>::value) {
        for (const auto &element : value)
            seed = valueHash(element, seed);
        return qHash(qsizetype(value.size()), seed);
    } else if constexpr (IsOptional<T>::value) {
        return value ? valueHash(*value, qHash(1, seed)) : qHash(0, seed);
    } else if constexpr (Record<T>) {
        return recordHash(value, seed);
    } else if constexpr (std::is_enum_v<T>) {
        return qHash(int(value), seed);
    } else {
        return qHash(value, seed);
    }
}

template <class T>
size_t recordHash(const T &record, size_t seed)
{
    constexpr auto fields = T::fields();
    std::apply([&](const auto &...f) { ((seed = valueHash(record.*(f.member), seed)), ...); }, fields);
    return seed;
}

} // namespace json

// ---- documents ----

QJsonObject parseJsonObject(const QByteArray &bytes);
QJsonArray parseJsonArray(const QByteArray &bytes);

template <json::Record T>
QJsonObject encodeJson(const T &record, KeyStyle style = KeyStyle::Local)
{
    return json::encodeRecord(record, style);
}

// Compact UTF-8 with keys sorted (QJsonObject keeps its keys in order).
template <json::Record T>
QByteArray encodeJsonBytes(const T &record, KeyStyle style = KeyStyle::Local)
{
    return QJsonDocument(json::encodeRecord(record, style)).toJson(QJsonDocument::Compact);
}

template <json::Record T>
T decodeJson(const QJsonObject &object, KeyStyle style = KeyStyle::Local)
{
    return json::decodeRecord<T>(object, style, json::Path{});
}

template <json::Record T>
T decodeJson(const QByteArray &bytes, KeyStyle style = KeyStyle::Local)
{
    return json::decodeRecord<T>(parseJsonObject(bytes), style, json::Path{});
}

// Records get == and qHash from their field list.
#define KESTREL_RECORD(Type)                                                                                           \
    friend bool operator==(const Type &a, const Type &b) { return json::recordEquals(a, b); }                          \
    friend size_t qHash(const Type &r, size_t seed = 0) { return json::recordHash(r, seed); }
