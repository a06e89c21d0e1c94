/*
 * Keeps a SQLite connection whose prepared statements are reused, and turns Qt values and field
 * lists into bound arguments and SQL text. prepare() lends a cached or one-off statement as a
 * Lease; the caller binds and steps it, and the Lease resets it and frees its slot when it ends.
 * SQLite calls back into the connection meanwhile: the authorizer gathers the tables a statement
 * reads as it is compiled, the update hook those whose rows change. Column order in the SQL
 * builders is the order in which records are bound and read by position.
 */
#include "store/Sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

// The base class gets a UTF-8 copy for what(), while the QString is kept for message().
DatabaseError::DatabaseError(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

namespace sql {

namespace {

// How long SQLite keeps retrying a lock held by another connection before it gives up with a busy
// error.
constexpr int busyTimeoutMs = 5000;
// Statements come from code, so the cache stays small; a caller that builds
// SQL of varying shape (long IN lists) must not make it grow without end.
constexpr size_t cacheLimit = 200;

// A null name counts as internal, so authorize() never builds a std::string from a null pointer.
bool isInternalTable(const char *table)
{
    return table == nullptr || std::strncmp(table, "sqlite_", 7) == 0;
}

// The quotes let a keyword serve as a name. The identifier is copied unchanged, so it must not
// contain a double quote itself.
void quote(std::string &out, const char *identifier)
{
    out += '"';
    out += identifier;
    out += '"';
}

} // namespace

// Only a writer creates a missing file; for a reader, opening one fails. Both callbacks receive
// `this`, so the object must stay at its address while the connection is open. NOMUTEX leaves out
// SQLite's own lock on the connection, hence the rule of one thread at a time.
Connection::Connection(const std::string &path, Role role)
    : m_role(role)
    , m_db(path,
          role == Role::Writer ? SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX
                               : SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX,
          busyTimeoutMs)
{
    // Set before anything goes through prepare(), because a statement's tables are reported only
    // while it is compiled.
    sqlite3_set_authorizer(m_db.getHandle(), &Connection::authorize, this);
    if (role == Role::Writer)
        sqlite3_update_hook(m_db.getHandle(), &Connection::updated, this);
    else
        m_db.exec("PRAGMA query_only = 1");
}

Connection::~Connection()
{
    // Statements must be finalized before the database closes. Any Lease on a cached statement has
    // to be gone by now, since it points into these entries.
    m_cache.clear();
    sqlite3_set_authorizer(m_db.getHandle(), nullptr, nullptr);
    sqlite3_update_hook(m_db.getHandle(), nullptr, nullptr);
}

int Connection::authorize(void *self, int action, const char *a, const char *, const char *, const char *)
{
    auto *connection = static_cast<Connection *>(self);
    if (action == SQLITE_READ) {
        // m_collect is set only while prepare() compiles. SQLite can also call this at other
        // times, for instance when it recompiles a statement after a schema change, and then
        // nothing is collected.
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

// Called for each changed row, so a table name already in the set is looked up as a string_view
// and no string is allocated for it.
void Connection::updated(void *self, int, const char *, const char *table, long long)
{
    auto *connection = static_cast<Connection *>(self);
    if (connection->touched.find(std::string_view(table)) == connection->touched.end())
        connection->touched.emplace(table);
}

// The key is the exact SQL text, so even a difference in spacing makes another entry. The result
// is one of three: an idle cached statement, a one-off when the cached one is busy, or a new
// entry.
Connection::Lease Connection::prepare(std::string_view sql)
{
    Lease lease;
    auto it = m_cache.find(std::string(sql));
    if (it != m_cache.end() && !it->second->busy) {
        Cached &cached = *it->second;
        cached.busy = true;
        lease.m_statement = cached.statement.get();
        lease.m_busy = &cached.busy;
        // The authorizer does not run for a cached statement, so the tables stored when it was
        // compiled are reported again.
        if (tracking)
            tracking->insert(cached.tables.begin(), cached.tables.end());
        return lease;
    }

    auto cached = std::make_unique<Cached>();
    m_collect = &cached->tables;
    try {
        cached->statement = std::make_unique<SQLite::Statement>(m_db, std::string(sql));
    } catch (...) {
        // Without this, m_collect would point into the entry that is destroyed as the exception
        // leaves.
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
    // Busy entries must survive because leases hold pointers into them. With 200 entries of which
    // 3 are busy, the next new text drops 197 and the cache then holds 4. Entries live behind
    // unique_ptr, so rehashing the map does not move them.
    if (m_cache.size() >= cacheLimit)
        std::erase_if(m_cache, [](const auto &entry) { return !entry.second->busy; });
    cached->busy = true;
    lease.m_statement = cached->statement.get();
    lease.m_busy = &cached->busy;
    m_cache.emplace(std::string(sql), std::move(cached));
    return lease;
}

// The source is left with null pointers, so its destructor releases nothing and the slot is freed
// once, by the new owner.
Connection::Lease::Lease(Lease &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
    , m_busy(std::exchange(other.m_busy, nullptr))
    , m_oneOff(std::move(other.m_oneOff))
{
}

Connection::Lease &Connection::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        // The statement held so far goes back first; otherwise its slot would stay busy for good.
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

// Does nothing on an empty or moved-from lease. The slot is marked free only after the reset, so
// the next user never gets a statement that is still running. A one-off has no m_busy, which
// leaves the flag of the cached statement it stood in for untouched.
void Connection::Lease::release() noexcept
{
    if (!m_statement)
        return;
    // A statement left mid-way would hold its read snapshot open.
    m_statement->tryReset();
    // clearBindings() can throw, and an exception leaving this noexcept function would end the
    // program.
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
    // The explicit size keeps zero bytes inside the text, where a plain C string would end at the
    // first one.
    s.bind(index, std::string(utf8.constData(), size_t(utf8.size())));
}

// An empty or null QByteArray still has a non-null data pointer, so it is stored as an empty blob
// and not as NULL.
void bindBlob(SQLite::Statement &s, int index, const QByteArray &bytes)
{
    s.bind(index, static_cast<const void *>(bytes.constData()), int(bytes.size()));
}

namespace {

// UTF-16 to UTF-8 at `out`, which has room for 6 bytes per unit. `ascii`
// writes an ASCII unit and `lone` a lone surrogate; both give the new end.
template <class Ascii, class Lone> char *encodeUtf8(QStringView text, char *out, Ascii ascii, Lone lone)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p != end) {
        const char16_t unit = *p++;
        if (unit < 0x80) {
            out = ascii(out, unit);
        } else if (unit < 0x800) {
            *out++ = char(0xc0 | (unit >> 6));
            *out++ = char(0x80 | (unit & 0x3f));
        } else if (!QChar::isSurrogate(unit)) {
            *out++ = char(0xe0 | (unit >> 12));
            *out++ = char(0x80 | ((unit >> 6) & 0x3f));
            *out++ = char(0x80 | (unit & 0x3f));
        } else if (QChar::isHighSurrogate(unit) && p != end && QChar::isLowSurrogate(*p)) {
            // Takes the second unit of the pair as well: d83d de00 becomes U+1F600, written as f0
            // 9f 98 80. A high surrogate at the end of the text, or without a low one after it,
            // goes to `lone` instead.
            const char32_t c = QChar::surrogateToUcs4(unit, *p++);
            *out++ = char(0xf0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3f));
            *out++ = char(0x80 | ((c >> 6) & 0x3f));
            *out++ = char(0x80 | (c & 0x3f));
        } else {
            out = lone(out, unit);
        }
    }
    return out;
}

char *plainAscii(char *out, char16_t unit)
{
    *out++ = char(unit);
    return out;
}

// As QString::toUtf8() writes a lone surrogate.
char *questionMark(char *out, char16_t)
{
    *out++ = '?';
    return out;
}

constexpr char hexDigits[] = "0123456789abcdef";

char *unicodeEscape(char *out, char16_t unit)
{
    *out++ = '\\';
    *out++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = hexDigits[(unit >> shift) & 0xf];
    return out;
}

// Inside JSON quotes, as QJsonDocument writes it: '"', backslash and the
// control characters escaped.
char *jsonAscii(char *out, char16_t unit)
{
    if (unit >= 0x20 && unit != u'"' && unit != u'\\') {
        *out++ = char(unit);
        return out;
    }
    char letter = 0;
    switch (unit) {
    case u'"':
        letter = '"';
        break;
    case u'\\':
        letter = '\\';
        break;
    case u'\b':
        letter = 'b';
        break;
    case u'\f':
        letter = 'f';
        break;
    case u'\n':
        letter = 'n';
        break;
    case u'\r':
        letter = 'r';
        break;
    case u'\t':
        letter = 't';
        break;
    default:
        return unicodeEscape(out, unit);
    }
    *out++ = '\\';
    *out++ = letter;
    return out;
}

// The list as QJsonDocument (Compact) writes it, to the byte, appended.
template <class Buffer> void appendJsonList(Buffer &buffer, const QStringList &list)
{
    const size_t start = size_t(buffer.size());
    // Worst case: two brackets, then per text two quotes, a comma and six bytes for each unit. For
    // ["a","b"] that reserves 20 bytes, of which 9 are used and the rest cut off at the end.
    size_t room = 2;
    for (const QString &text : list)
        room += 6 * size_t(text.size()) + 3;
    buffer.resize(start + room);
    // Taken after the resize, which may move the buffer.
    char *const begin = buffer.data();
    char *out = begin + start;
    *out++ = '[';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            *out++ = ',';
        *out++ = '"';
        out = encodeUtf8(list.at(i), out, jsonAscii, unicodeEscape);
        *out++ = '"';
    }
    *out++ = ']';
    buffer.resize(out - begin);
}

// Rows are bound by the thousand when a page is stored: texts are made in a
// buffer kept per thread, which SQLite copies from.
std::string &scratch()
{
    // Shared by bindString() and bindJsonList(), so the contents last only until the next call on
    // this thread; each binds before it returns.
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

} // namespace

void bindString(SQLite::Statement &s, int index, QStringView text)
{
    std::string &utf8 = scratch();
    // Three bytes per unit are enough here: ASCII and the question mark take one, and a surrogate
    // pair takes four for its two units. A null text is bound as empty text, not as NULL.
    utf8.resize(3 * size_t(text.size()));
    utf8.resize(size_t(encodeUtf8(text, utf8.data(), plainAscii, questionMark) - utf8.data()));
    s.bind(index, utf8);
}

void bindJsonList(SQLite::Statement &s, int index, const QStringList &list)
{
    std::string &json = scratch();
    appendJsonList(json, list);
    s.bind(index, json);
}

QByteArray jsonText(const QStringList &list)
{
    QByteArray json;
    appendJsonList(json, list);
    return json;
}

// Strict on purpose of decoding: empty input is a parse error and throws, while [] gives an empty
// list.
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
        // toString() would turn a number or null into an empty text without notice, so such an
        // element rejects the whole column.
        if (!value.isString())
            failColumn(column, "holds something other than texts");
        list.append(value.toString());
    }
    return list;
}

// `what` completes the sentence and carries no full stop: "is null" for a column named tags gives:
// Column "tags" is null.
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

// Starts with a space so it can follow a SELECT or DELETE directly. Needs at least one key column,
// and the arguments are bound in key order. As "=" never matches NULL, a null key finds no row.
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

// For columns id and name with key id: INSERT INTO "t" ("id", "name") VALUES (?, ?) ON CONFLICT
// ("id") DO UPDATE SET "name" = excluded."name". SQLite accepts this only if a primary key or
// unique index covers the key columns. Table columns not in the list keep their values in an
// updated row.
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
        // Compares the characters, since equal names may sit at different addresses.
        const bool isKey = std::any_of(key, key + count, [&](const char *k) { return std::strcmp(k, column) == 0; });
        if (isKey)
            continue;
        if (!updates.empty())
            updates += ", ";
        quote(updates, column);
        updates += " = excluded.";
        quote(updates, column);
    }
    // When every column belongs to the key there is nothing to set, and an empty SET would be a
    // syntax error.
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
