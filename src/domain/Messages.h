#pragma once

// The bodies of sync pushes, pulls and the sign-in token exchange.

#include "domain/Records.h"
#include "domain/TimeEntry.h"

#include <optional>
#include <vector>

struct Mutation {
    enum class Op { Upsert, Delete };

    QString id;
    Op op = Op::Upsert;
    std::optional<qint64> baseRev; // absent when the server has never seen the entry
    std::optional<EntryWrite> entry; // present for upserts

    static constexpr auto fields()
    {
        using R = Mutation;
        return std::tuple{json::field("id", &R::id), json::field("op", &R::op), json::field("baseRev", &R::baseRev),
                          json::field("entry", &R::entry)};
    }
    KESTREL_RECORD(Mutation)
};

QString rawValue(Mutation::Op op);
bool fromRawValue(QStringView text, Mutation::Op &op);

struct SyncPush {
    std::vector<Mutation> mutations;

    static constexpr auto fields() { return std::tuple{json::field("mutations", &SyncPush::mutations)}; }
};

struct MutationResult {
    enum class Status { Applied, Conflict, Rejected };

    QString id;
    Status status = Status::Applied;
    std::optional<TimeEntry> entry; // the server's copy, when it sends one
    std::optional<QString> error;   // the server's reason, with rejections

    static constexpr auto fields()
    {
        using R = MutationResult;
        return std::tuple{json::field("id", &R::id), json::field("status", &R::status), json::field("entry", &R::entry),
                          json::field("error", &R::error)};
    }
    KESTREL_RECORD(MutationResult)
};

QString rawValue(MutationResult::Status status);
bool fromRawValue(QStringView text, MutationResult::Status &status);

struct SyncPushResult {
    std::vector<MutationResult> results;

    static constexpr auto fields() { return std::tuple{json::field("results", &SyncPushResult::results)}; }
};

struct SyncPull {
    qint64 rev = 0;
    bool hasMore = false;
    std::optional<Organization> organization;
    std::vector<Member> members;
    std::vector<Client> clients;
    std::vector<Project> projects;
    // Absent means the page says nothing of rates, which is not an empty list.
    std::optional<std::vector<ProjectRate>> projectRates;
    std::vector<ProjectTask> tasks;
    std::vector<Tag> tags;
    std::vector<TimeEntry> timeEntries;

    static constexpr auto fields()
    {
        using R = SyncPull;
        return std::tuple{json::field("rev", &R::rev),
                          json::field("hasMore", &R::hasMore),
                          json::field("organization", &R::organization),
                          json::field("members", &R::members),
                          json::field("clients", &R::clients),
                          json::field("projects", &R::projects),
                          json::field("projectRates", &R::projectRates),
                          json::field("tasks", &R::tasks),
                          json::field("tags", &R::tags),
                          json::field("timeEntries", &R::timeEntries)};
    }
};

struct NewApiToken {
    QString id;
    QString name;
    QString token; // a secret: kept only in the secret store, never logged

    static constexpr auto fields()
    {
        using R = NewApiToken;
        return std::tuple{json::field("id", &R::id), json::field("name", &R::name), json::field("token", &R::token)};
    }
};
