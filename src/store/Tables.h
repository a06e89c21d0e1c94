#pragma once

// The records stored as rows of the local database, and the table each maps
// to. Column names are the field names.

#include "domain/Records.h"
#include "domain/TimeEntry.h"
#include "store/Sql.h"

#include <QByteArray>
#include <QString>
#include <optional>

// One queued local change of one entry, waiting to be pushed.
struct PendingChange {
    enum class Op { Upsert, Delete };

    QString entryId;
    Op op = Op::Upsert;
    // The entry as the server last had it, captured at the first local change;
    // absent for an entry the server has never seen.
    std::optional<TimeEntry> base;
    qint64 queuedOrder = 0; // position in the push queue, from the "order" counter
    qint64 editSeq = 0; // from the "edit" counter, renewed at every local write
    qint64 editedAt = 0; // time of the latest local write
    std::optional<QString> error; // the server's refusal; such a row is not pushed

    static constexpr auto fields()
    {
        using R = PendingChange;
        return std::tuple {json::field("entryId", &R::entryId), json::field("op", &R::op),
            json::field("base", &R::base), json::field("queuedOrder", &R::queuedOrder),
            json::field("editSeq", &R::editSeq), json::field("editedAt", &R::editedAt),
            json::field("error", &R::error)};
    }
    KESTREL_RECORD(PendingChange)
};

QString rawValue(PendingChange::Op op);
bool fromRawValue(QStringView text, PendingChange::Op &op);

// One stored catalog object: its record as JSON with the field names as keys.
struct CatalogRow {
    QString kind; // "organization", "member", "client", "project", "task" or "tag"
    QString id;
    QByteArray json;

    static CatalogRow of(const Organization &record) { return make("organization", record); }
    static CatalogRow of(const Member &record) { return make("member", record); }
    static CatalogRow of(const Client &record) { return make("client", record); }
    static CatalogRow of(const Project &record) { return make("project", record); }
    static CatalogRow of(const ProjectTask &record) { return make("task", record); }
    static CatalogRow of(const Tag &record) { return make("tag", record); }

    static constexpr auto fields()
    {
        using R = CatalogRow;
        return std::tuple {json::field("kind", &R::kind), json::field("id", &R::id), json::field("json", &R::json)};
    }
    friend bool operator==(const CatalogRow &a, const CatalogRow &b) = default;

private:
    template <class R> static CatalogRow make(const char *kind, const R &record)
    {
        return {QString::fromLatin1(kind), record.id, encodeJsonBytes(record)};
    }
};

template <> struct Table<TimeEntry> {
    static constexpr const char *name = "timeEntry";
    static constexpr std::array<const char *, 1> key {"id"};
};

template <> struct Table<PendingChange> {
    static constexpr const char *name = "pending";
    static constexpr std::array<const char *, 1> key {"entryId"};
};

template <> struct Table<CatalogRow> {
    static constexpr const char *name = "catalog";
    static constexpr std::array<const char *, 2> key {"kind", "id"};
};

template <> struct Table<ProjectRate> {
    static constexpr const char *name = "projectRate";
    static constexpr std::array<const char *, 2> key {"projectId", "memberId"};
};

// Keys of the "meta" table. An absent key reads as 0.
namespace MetaKey {
inline const QString since = QStringLiteral("since"); // revision up to which pulled pages are applied
inline const QString order = QStringLiteral("order"); // last queuedOrder handed out
inline const QString edit = QStringLiteral("edit"); // last editSeq handed out
} // namespace MetaKey
