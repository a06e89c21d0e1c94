#pragma once

// Our thin layer over SQLite. A Db is one connection inside one open
// transaction: plain SQL with positional arguments, and records read from and
// written to rows through their field list (one column per field, named as the
// field). Lists and nested records sit in TEXT columns as compact JSON with
// sorted keys.
//
// SQL text always comes from this code base; values from anywhere else travel
// only as bound arguments.

#include "domain/Json.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

// Failures of the store itself: a file that is not ours, a closed database,
// an injected fault. SQL failures arrive as SQLite::Exception and rows that do
// not decode as DecodeError; all three carry a readable what().
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The table a record is stored in and its primary-key columns. Specialised
// next to each stored record:
//   template <> struct Table<R> {
//       static constexpr const char *name = "...";
//       static constexpr std::array<const char *, N> key{...};
//   };
template <class T> struct Table;

namespace sql {

using TableSet = std::set<std::string, std::less<>>;

// One SQLite connection with its prepared statements. Not thread-safe: the
// pool hands it to one thread at a time.
class Connection {
public:
    enum class Role { Writer, Reader };

    Connection(const std::string &path, Role role);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    SQLite::Database &database() { return m_db; }
    bool isWriter() const { return m_role == Role::Writer; }

    // A statement lent out for one use; reset and unbound when handed back.
    class Lease {
    public:
        Lease() = default;
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&other) noexcept;
        ~Lease();
        SQLite::Statement &statement() const { return *m_statement; }
        explicit operator bool() const { return m_statement != nullptr; }

    private:
        friend class Connection;
        void release() noexcept;
        SQLite::Statement *m_statement = nullptr;
        bool *m_busy = nullptr; // the cache slot, when cached
        std::unique_ptr<SQLite::Statement> m_oneOff; // a second use of a busy slot
    };

    // Prepared once per connection and kept. Also notes the tables the
    // statement reads into `tracking`, when that is set.
    Lease prepare(std::string_view sql);

    // Tables read by the statements used while this points somewhere
    // (observations learn what they depend on this way).
    TableSet *tracking = nullptr;
    // Tables changed by the open transaction, noted by the update hook.
    TableSet touched;

private:
    struct Cached {
        std::unique_ptr<SQLite::Statement> statement;
        TableSet tables;
        bool busy = false;
    };
    static int authorize(void *self, int action, const char *a, const char *b, const char *, const char *);
    static void updated(void *self, int, const char *, const char *table, long long);

    Role m_role;
    SQLite::Database m_db;
    // Declared after the connection so that statements finalize first.
    std::unordered_map<std::string, std::unique_ptr<Cached>> m_cache;
    TableSet *m_collect = nullptr;
};

// ---- values in columns ----

void bindText(SQLite::Statement &s, int index, const QByteArray &utf8);
void bindBlob(SQLite::Statement &s, int index, const QByteArray &bytes);
// The UTF-8 of QString::toUtf8(), without a new buffer for every text.
void bindString(SQLite::Statement &s, int index, QStringView text);
// A list of texts as the JSON text jsonText() makes.
void bindJsonList(SQLite::Statement &s, int index, const QStringList &list);
// To the byte what QJsonDocument (Compact) writes for the list.
QByteArray jsonText(const QStringList &list);
QStringList stringListFromJson(const QByteArray &text, const char *column);
[[noreturn]] void failColumn(const char *column, const char *what);

template <class V> void bind(SQLite::Statement &s, int index, const V &value)
{
    if constexpr (std::is_same_v<V, QString>) {
        bindString(s, index, value);
    } else if constexpr (std::is_same_v<V, std::nullopt_t>) {
        s.bind(index);
    } else if constexpr (std::is_same_v<V, bool>) {
        s.bind(index, int(value ? 1 : 0));
    } else if constexpr (std::is_integral_v<V>) {
        s.bind(index, static_cast<int64_t>(value));
    } else if constexpr (std::is_convertible_v<V, const char *>) {
        bindText(s, index, QByteArray(value));
    } else if constexpr (std::is_same_v<V, QByteArray>) {
        bindBlob(s, index, value);
    } else if constexpr (std::is_same_v<V, QStringList>) {
        bindJsonList(s, index, value);
    } else if constexpr (json::RawEnum<V>) {
        bindText(s, index, rawValue(value).toUtf8());
    } else if constexpr (json::IsOptional<V>::value) {
        if (value)
            bind(s, index, *value);
        else
            s.bind(index);
    } else {
        static_assert(json::Record<V>, "no column coding for this type");
        bindText(s, index, encodeJsonBytes(value));
    }
}

template <class V> V read(SQLite::Statement &s, int index, const char *column)
{
    const SQLite::Column c = s.getColumn(index);
    if constexpr (json::IsOptional<V>::value) {
        if (c.isNull())
            return std::nullopt;
        return read<typename V::value_type>(s, index, column);
    } else {
        if (c.isNull())
            failColumn(column, "is null");
        if constexpr (std::is_same_v<V, QString>) {
            if (!c.isText())
                failColumn(column, "is not a text");
            const char *text = c.getText();
            return QString::fromUtf8(text, c.getBytes());
        } else if constexpr (std::is_same_v<V, bool>) {
            if (!c.isInteger())
                failColumn(column, "is not 0 or 1");
            return c.getInt64() != 0;
        } else if constexpr (std::is_same_v<V, qint64> || std::is_same_v<V, int>) {
            if (!c.isInteger())
                failColumn(column, "is not a whole number");
            const int64_t n = c.getInt64();
            if constexpr (std::is_same_v<V, int>) {
                if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                    failColumn(column, "is out of range");
            }
            return V(n);
        } else if constexpr (std::is_same_v<V, QByteArray>) {
            if (!c.isBlob() && !c.isText())
                failColumn(column, "is not bytes");
            const char *data = static_cast<const char *>(c.getBlob());
            return QByteArray(data, c.getBytes());
        } else {
            if (!c.isText())
                failColumn(column, "is not a text");
            const char *text = c.getText();
            const QByteArray bytes(text, c.getBytes());
            if constexpr (std::is_same_v<V, QStringList>) {
                return stringListFromJson(bytes, column);
            } else if constexpr (json::RawEnum<V>) {
                V result {};
                if (!fromRawValue(QString::fromUtf8(bytes), result))
                    failColumn(column, "has an unknown value");
                return result;
            } else {
                static_assert(json::Record<V>, "no column coding for this type");
                try {
                    return decodeJson<V>(bytes);
                } catch (const DecodeError &e) {
                    throw DecodeError(QStringLiteral("Column \"%1\": %2").arg(QLatin1String(column), e.message()));
                }
            }
        }
    }
}

// ---- statements made from a record's field list ----

template <json::Record T> constexpr size_t fieldCount()
{
    return std::tuple_size_v<decltype(T::fields())>;
}

template <json::Record T> std::vector<const char *> columnNames()
{
    std::vector<const char *> names;
    std::apply([&](const auto &...f) { (names.push_back(f.name), ...); }, T::fields());
    return names;
}

std::string selectSql(const char *table, const std::vector<const char *> &columns);
std::string keyClause(const char *const *key, size_t count);
std::string saveSql(const char *table, const std::vector<const char *> &columns, const char *const *key, size_t count);
std::string deleteSql(const char *table, const char *const *key, size_t count);

template <json::Record T> const std::string &selectAll()
{
    static const std::string sql = selectSql(Table<T>::name, columnNames<T>());
    return sql;
}

template <json::Record T> const std::string &saveAll()
{
    static const std::string sql
        = saveSql(Table<T>::name, columnNames<T>(), Table<T>::key.data(), Table<T>::key.size());
    return sql;
}

template <json::Record T> void bindRecord(SQLite::Statement &s, const T &record)
{
    constexpr auto fields = T::fields();
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        (bind(s, int(I) + 1, record.*(std::get<I>(fields).member)), ...);
    }
    (std::make_index_sequence<fieldCount<T>()> {});
}

template <json::Record T> T readRecord(SQLite::Statement &s)
{
    T record {};
    constexpr auto fields = T::fields();
    [&]<size_t... I>(std::index_sequence<I...>)
    {
        ((record.*(std::get<I>(fields).member)
             = read<std::remove_cvref_t<decltype(record.*(std::get<I>(fields).member))>>(
                 s, int(I), std::get<I>(fields).name)),
            ...);
    }
    (std::make_index_sequence<fieldCount<T>()> {});
    return record;
}

} // namespace sql

// The rows of one query, read one after the other:
//   Query q = db.query("SELECT entryId FROM pending");
//   while (q.next()) ids.insert(q.get<QString>(0));
class Query {
public:
    explicit Query(sql::Connection::Lease lease)
        : m_lease(std::move(lease))
    {
    }
    bool next() { return m_lease.statement().executeStep(); }
    template <class V> V get(int column) const
    {
        return sql::read<V>(m_lease.statement(), column, m_lease.statement().getColumnName(column));
    }
    bool isNull(int column) const { return m_lease.statement().isColumnNull(column); }
    template <json::Record T> T record() const { return sql::readRecord<T>(m_lease.statement()); }

private:
    sql::Connection::Lease m_lease;
};

// One connection inside one open transaction, as read and write closures get
// it. Valid only for the closure's run.
class Db {
public:
    explicit Db(sql::Connection &connection)
        : m_connection(connection)
    {
    }

    bool isWritable() const { return m_connection.isWriter(); }
    // The raw connection, for what this layer does not offer.
    SQLite::Database &database() { return m_connection.database(); }

    template <class... Args> Query query(std::string_view sql, const Args &...args)
    {
        sql::Connection::Lease lease = m_connection.prepare(sql);
        bindAll(lease.statement(), args...);
        return Query(std::move(lease));
    }

    // Runs a statement that returns no rows; gives the number of rows changed.
    template <class... Args> int execute(std::string_view sql, const Args &...args)
    {
        sql::Connection::Lease lease = m_connection.prepare(sql);
        bindAll(lease.statement(), args...);
        while (lease.statement().executeStep()) { }
        return lease.statement().getChanges();
    }

    // The row with this primary key, or absent.
    template <json::Record T, class... Key> std::optional<T> fetch(const Key &...key)
    {
        static_assert(sizeof...(Key) == Table<T>::key.size(), "give every key column");
        static const std::string sql = sql::selectAll<T>() + sql::keyClause(Table<T>::key.data(), Table<T>::key.size());
        Query q = query(sql, key...);
        if (!q.next())
            return std::nullopt;
        return q.template record<T>();
    }

    // Rows of the record's table; `clause` (WHERE, ORDER BY, LIMIT with "?"
    // for the arguments) follows the SELECT.
    template <json::Record T, class... Args> std::vector<T> fetchAll(std::string_view clause = {}, const Args &...args)
    {
        std::string sql = sql::selectAll<T>();
        if (!clause.empty()) {
            sql += ' ';
            sql += clause;
        }
        std::vector<T> rows;
        Query q = query(sql, args...);
        while (q.next())
            rows.push_back(q.template record<T>());
        return rows;
    }

    // Updates every column of the row with the record's key, or inserts it.
    template <json::Record T> void save(const T &record)
    {
        sql::Connection::Lease lease = m_connection.prepare(sql::saveAll<T>());
        sql::bindRecord(lease.statement(), record);
        lease.statement().executeStep();
    }

    // save() for many records, preparing once.
    template <json::Record T, class Range> void saveAll(const Range &records)
    {
        sql::Connection::Lease lease = m_connection.prepare(sql::saveAll<T>());
        for (const T &record : records) {
            sql::bindRecord(lease.statement(), record);
            lease.statement().executeStep();
            lease.statement().reset();
        }
    }

    // Deletes the row with this key; a missing row is no error. Says whether one was there.
    template <json::Record T, class... Key> bool remove(const Key &...key)
    {
        static_assert(sizeof...(Key) == Table<T>::key.size(), "give every key column");
        static const std::string sql = sql::deleteSql(Table<T>::name, Table<T>::key.data(), Table<T>::key.size());
        return execute(sql, key...) > 0;
    }

private:
    template <class... Args> static void bindAll(SQLite::Statement &s, const Args &...args)
    {
        int index = 0;
        (sql::bind(s, ++index, args), ...);
    }

    sql::Connection &m_connection;
};
