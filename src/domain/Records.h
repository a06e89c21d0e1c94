/*
 * Declares plain value records that hold what the server sends, with no behaviour beyond
 * describing themselves. Each record pairs its JSON keys with its members in a static fields()
 * list, and the record coding works through that list, so the member, its key and its type have to
 * change together. An optional member keeps "absent" apart from zero or an empty text. Records
 * refer to each other by id strings, not pointers, so they can be copied freely, but nothing here
 * ensures that an id leads to an existing record.
 */
#pragma once

// The organization's reference data and the signed-in account, as the server
// sends them. Field order is the order of comparison.

#include "domain/Json.h"

#include <QString>
#include <optional>
#include <vector>

struct Organization {
    QString id;
    QString name;
    QString currency;
    // Absent and 0 are different values here, so test for presence before reading the rate.
    std::optional<qint64> defaultRateCents;
    int weekStart = 1;
    bool roundAmountsDown = false;
    qint64 rev = 0;

    // Each entry ties a JSON key to a pointer to member, and no instance is needed to walk the
    // list. A member left out of it is invisible to code that works through the list, and moving
    // an entry changes how records sort.
    static constexpr auto fields()
    {
        using R = Organization;
        return std::tuple{json::field("id", &R::id), json::field("name", &R::name),
                          json::field("currency", &R::currency), json::field("defaultRateCents", &R::defaultRateCents),
                          json::field("weekStart", &R::weekStart), json::field("roundAmountsDown", &R::roundAmountsDown),
                          json::field("rev", &R::rev)};
    }
    KESTREL_RECORD(Organization)
};

struct Member {
    QString id;
    // Separate from id, and optional: a member can be listed without a user, so use id to refer to
    // the member.
    std::optional<QString> userId;
    QString name;
    std::optional<QString> email;
    QString role;
    std::optional<qint64> rateCents;
    bool active = true;
    qint64 rev = 0;
    // Presence marks the record as deleted, whatever the number: a stored 0 still counts as set.
    std::optional<qint64> deletedAt;

    static constexpr auto fields()
    {
        using R = Member;
        return std::tuple{json::field("id", &R::id),           json::field("userId", &R::userId),
                          json::field("name", &R::name),       json::field("email", &R::email),
                          json::field("role", &R::role),       json::field("rateCents", &R::rateCents),
                          json::field("active", &R::active),   json::field("rev", &R::rev),
                          json::field("deletedAt", &R::deletedAt)};
    }
    KESTREL_RECORD(Member)
};

struct Client {
    QString id;
    QString name;
    // This and effectiveCurrency are read independently; either can be absent, and the record does
    // not derive one from the other.
    std::optional<QString> currency;
    std::optional<QString> effectiveCurrency;
    std::optional<qint64> archivedAt;
    qint64 rev = 0;
    std::optional<qint64> deletedAt;

    static constexpr auto fields()
    {
        using R = Client;
        return std::tuple{json::field("id", &R::id),
                          json::field("name", &R::name),
                          json::field("currency", &R::currency),
                          json::field("effectiveCurrency", &R::effectiveCurrency),
                          json::field("archivedAt", &R::archivedAt),
                          json::field("rev", &R::rev),
                          json::field("deletedAt", &R::deletedAt)};
    }
    KESTREL_RECORD(Client)
};

struct Project {
    QString id;
    // Absent for a project without a client; check it before dereferencing.
    std::optional<QString> clientId;
    QString name;
    QString color;
    bool billable = false;
    std::optional<qint64> rateCents;
    std::optional<qint64> estimateSeconds;
    bool isPrivate = false;
    // Archived is weaker than deleted: bestProjectMatch() still offers an archived project at 25
    // points less, but skips one with deletedAt set. Both can be present at once, so test them
    // separately.
    std::optional<qint64> archivedAt;
    qint64 rev = 0;
    std::optional<qint64> deletedAt;

    // By this order, two projects with the same id are told apart by clientId first and by name
    // only after that.
    static constexpr auto fields()
    {
        using R = Project;
        return std::tuple{json::field("id", &R::id),
                          json::field("clientId", &R::clientId),
                          json::field("name", &R::name),
                          json::field("color", &R::color),
                          json::field("billable", &R::billable),
                          json::field("rateCents", &R::rateCents),
                          json::field("estimateSeconds", &R::estimateSeconds),
                          json::field("isPrivate", &R::isPrivate),
                          json::field("archivedAt", &R::archivedAt),
                          json::field("rev", &R::rev),
                          json::field("deletedAt", &R::deletedAt)};
    }
    KESTREL_RECORD(Project)
};

struct ProjectTask {
    QString id;
    // Not optional, unlike Project::clientId: a task belongs to a project.
    QString projectId;
    QString name;
    std::optional<qint64> estimateSeconds;
    // A task is open while this is absent; it is independent of deletedAt.
    std::optional<qint64> doneAt;
    qint64 rev = 0;
    std::optional<qint64> deletedAt;

    static constexpr auto fields()
    {
        using R = ProjectTask;
        return std::tuple{json::field("id", &R::id),
                          json::field("projectId", &R::projectId),
                          json::field("name", &R::name),
                          json::field("estimateSeconds", &R::estimateSeconds),
                          json::field("doneAt", &R::doneAt),
                          json::field("rev", &R::rev),
                          json::field("deletedAt", &R::deletedAt)};
    }
    KESTREL_RECORD(ProjectTask)
};

// Tags have no archived state, only deletedAt. Names are not unique by type, so lookups by name
// must settle for an order, as exactCandidateMatch() does with the first in the list.
struct Tag {
    QString id;
    QString name;
    qint64 rev = 0;
    std::optional<qint64> deletedAt;

    static constexpr auto fields()
    {
        using R = Tag;
        return std::tuple{json::field("id", &R::id), json::field("name", &R::name), json::field("rev", &R::rev),
                          json::field("deletedAt", &R::deletedAt)};
    }
    KESTREL_RECORD(Tag)
};

// Keyed by (projectId, memberId); an absent rate means the pair has none.
struct ProjectRate {
    QString projectId;
    QString memberId;
    // The record has no deletedAt, so an absent rate is how it says that the pair has none. A rate
    // of 0 is a rate.
    std::optional<qint64> rateCents;
    qint64 rev = 0;

    static constexpr auto fields()
    {
        using R = ProjectRate;
        return std::tuple{json::field("projectId", &R::projectId), json::field("memberId", &R::memberId),
                          json::field("rateCents", &R::rateCents), json::field("rev", &R::rev)};
    }
    KESTREL_RECORD(ProjectRate)
};

// Has to be defined before Me, which holds a User by value and needs the complete type.
struct User {
    QString id;
    QString email;
    QString name;
    QString timezone;
    int weekStart = 1;

    static constexpr auto fields()
    {
        using R = User;
        return std::tuple{json::field("id", &R::id), json::field("email", &R::email), json::field("name", &R::name),
                          json::field("timezone", &R::timezone), json::field("weekStart", &R::weekStart)};
    }
    KESTREL_RECORD(User)
};

// Identified by its organization: two memberships of one organization share
// an identity even when they differ.
struct Membership {
    QString orgId;
    QString orgName;
    QString memberId;
    QString role;
    QString currency;
    bool roundAmountsDown = false;

    // Returns a reference into this record, so it must not outlive the membership or be kept
    // across a change to orgId.
    const QString &identity() const { return orgId; }

    static constexpr auto fields()
    {
        using R = Membership;
        return std::tuple{json::field("orgId", &R::orgId),       json::field("orgName", &R::orgName),
                          json::field("memberId", &R::memberId), json::field("role", &R::role),
                          json::field("currency", &R::currency), json::field("roundAmountsDown", &R::roundAmountsDown)};
    }
    KESTREL_RECORD(Membership)
};

struct Me {
    User user;
    // May be empty, so code that picks a first organization has to check. Each element is read
    // through Membership's own field list.
    std::vector<Membership> orgs;

    static constexpr auto fields()
    {
        using R = Me;
        return std::tuple{json::field("user", &R::user), json::field("orgs", &R::orgs)};
    }
    KESTREL_RECORD(Me)
};
