#include "store/Sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

DatabaseError::DatabaseError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

namespace sql {

namespace {

constexpr int busyTimeoutMs = 5000;
// Statements come from code, so the cache stays small; a caller that builds
// SQL of varying shape (long IN lists) must not make it grow without end.
constexpr size_t cacheLimit = 200;

bool isInternalTable(const char *table)
{
    return table == nullptr || std::strncmp(table, "sqlite_", 7) == 0;
}

void quote(std::string &out, const char *identifier)
{
    out += '"';
    out += identifier;
    out += '"';
}

} // namespace

Connection::Connection(const std::string &path, Role role)
    : m_role(role)
    , m_db(path,
          role == Role::Writer ? SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX
                               : SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX,
          busyTimeoutMs)
{
    sqlite3_set_authorizer(m_db.getHandle(), &Connection::authorize, this);
    if (role == Role::Writer)
        sqlite3_update_hook(m_db.getHandle(), &Connection::updated, this);
    else
        m_db.exec("PRAGMA query_only = 1");
}

Connection::~Connection()
{
    m_cache.clear();
    sqlite3_set_authorizer(m_db.getHandle(), nullptr, nullptr);
    sqlite3_update_hook(m_db.getHandle(), nullptr, nullptr);
}

int Connection::authorize(void *self, int action, const char *a, const char *, const char *, const char *)
{
    auto *connection = static_cast<Connection *>(self);
    if (action == SQLITE_READ) {
        if (connection->m_collect && !isInternalTable(a))
            connection->m_collect->emplace(a);
        return SQLITE_OK;
    }
    // SQLite empties a whole table without calling the update hook; asking
    // it to delete row by row keeps every change visible to observers.
    if (action == SQLITE_DELETE && !isInternalTable(a))
        return SQLITE_IGNORE;
    return SQLITE_OK;
}

void Connection::updated(void *self, int, const char *, const char *table, long long)
{
    auto *connection = static_cast<Connection *>(self);
    if (connection->touched.find(std::string_view(table)) == connection->touched.end())
        connection->touched.emplace(table);
}

Connection::Lease Connection::prepare(std::string_view sql)
{
    Lease lease;
    auto it = m_cache.find(std::string(sql));
    if (it != m_cache.end() && !it->second->busy) {
        Cached &cached = *it->second;
        cached.busy = true;
        lease.m_statement = cached.statement.get();
        lease.m_busy = &cached.busy;
        if (tracking)
            tracking->insert(cached.tables.begin(), cached.tables.end());
        return lease;
    }

    auto cached = std::make_unique<Cached>();
    m_collect = &cached->tables;
    try {
        cached->statement = std::make_unique<SQLite::Statement>(m_db, std::string(sql));
    } catch (...) {
        m_collect = nullptr;
        throw;
    }
    m_collect = nullptr;
    if (tracking)
        tracking->insert(cached->tables.begin(), cached->tables.end());

    if (it != m_cache.end()) {
        // The cached one is in use further up (a query read while the same
        // statement runs again): this use gets a statement of its own.
        lease.m_oneOff = std::move(cached->statement);
        lease.m_statement = lease.m_oneOff.get();
        return lease;
    }
    if (m_cache.size() >= cacheLimit)
        std::erase_if(m_cache, [](const auto &entry) { return !entry.second->busy; });
    cached->busy = true;
    lease.m_statement = cached->statement.get();
    lease.m_busy = &cached->busy;
    m_cache.emplace(std::string(sql), std::move(cached));
    return lease;
}

Connection::Lease::Lease(Lease &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_busy(std::exchange(other.m_busy, nullptr))
    , m_oneOff(std::move(other.m_oneOff))
{
}

Connection::Lease &Connection::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        release();
        m_statement = std::exchange(other.m_statement, nullptr);
        m_busy = std::exchange(other.m_busy, nullptr);
        m_oneOff = std::move(other.m_oneOff);
    }
    return *this;
}

Connection::Lease::~Lease()
{
    release();
}

void Connection::Lease::release() noexcept
{
    if (!m_statement)
        return;
    // A statement left mid-way would hold its read snapshot open.
    m_statement->tryReset();
    try {
        m_statement->clearBindings();
    } catch (...) {
    }
    if (m_busy)
        *m_busy = false;
    m_statement = nullptr;
    m_busy = nullptr;
    m_oneOff.reset();
}

// ---- values ----

void bindText(SQLite::Statement &s, int index, const QByteArray &utf8)
{
    s.bind(index, std::string(utf8.constData(), size_t(utf8.size())));
}

void bindBlob(SQLite::Statement &s, int index, const QByteArray &bytes)
{
    s.bind(index, static_cast<const void *>(bytes.constData()), int(bytes.size()));
}

QByteArray jsonText(const QStringList &list)
{
    return QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact);
}

QStringList stringListFromJson(const QByteArray &text, const char *column)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        failColumn(column, "is not a JSON list");
    const QJsonArray array = document.array();
    QStringList list;
    list.reserve(array.size());
    for (const QJsonValue &value : array) {
        if (!value.isString())
            failColumn(column, "holds something other than texts");
        list.append(value.toString());
    }
    return list;
}

void failColumn(const char *column, const char *what)
{
    throw DecodeError(QStringLiteral("Column \"%1\" %2.").arg(QLatin1String(column), QLatin1String(what)));
}

// ---- statements ----

std::string selectSql(const char *table, const std::vector<const char *> &columns)
{
    std::string sql = "SELECT ";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i)
            sql += ", ";
        quote(sql, columns[i]);
    }
    sql += " FROM ";
    quote(sql, table);
    return sql;
}

std::string keyClause(const char *const *key, size_t count)
{
    std::string sql = " WHERE ";
    for (size_t i = 0; i < count; ++i) {
        if (i)
            sql += " AND ";
        quote(sql, key[i]);
        sql += " = ?";
    }
    return sql;
}

std::string saveSql(const char *table, const std::vector<const char *> &columns, const char *const *key, size_t count)
{
    std::string sql = "INSERT INTO ";
    quote(sql, table);
    sql += " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i)
            sql += ", ";
        quote(sql, columns[i]);
    }
    sql += ") VALUES (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += i ? ", ?" : "?";
    sql += ") ON CONFLICT (";
    for (size_t i = 0; i < count; ++i) {
        if (i)
            sql += ", ";
        quote(sql, key[i]);
    }
    sql += ") DO ";
    std::string updates;
    for (const char *column : columns) {
        const bool isKey = std::any_of(key, key + count, [&](const char *k) { return std::strcmp(k, column) == 0; });
        if (isKey)
            continue;
        if (!updates.empty())
            updates += ", ";
        quote(updates, column);
        updates += " = excluded.";
        quote(updates, column);
    }
    sql += updates.empty() ? "NOTHING" : "UPDATE SET " + updates;
    return sql;
}

std::string deleteSql(const char *table, const char *const *key, size_t count)
{
    std::string sql = "DELETE FROM ";
    quote(sql, table);
    sql += keyClause(key, count);
    return sql;
}

} // namespace sql
