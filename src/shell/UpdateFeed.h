#pragma once

// The update feed: a small JSON document that names the newest version,
// {"version": "1.4.0", "notes": "...", "url": "https://..."}. The checker
// only reads it and tells the person; it never downloads or runs anything.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

struct UpdateRelease {
    QString version;
    QString notes;
    // The download page; empty unless the feed gave an https address.
    QUrl url;

    friend bool operator==(const UpdateRelease &, const UpdateRelease &) = default;
};

namespace UpdateFeed {

// The largest feed read; a larger answer is refused, not truncated.
inline constexpr qint64 maxBytes = 64 * 1024;

// The release a feed names; absent, with `error` set, when the document is
// not such a feed or its version is not readable.
std::optional<UpdateRelease> parse(const QByteArray &body, QString *error = nullptr);

// A feed may be read over https, or over plain http from this computer itself.
bool isAcceptableFeedURL(const QUrl &url);

// Compares dotted versions ("1.10.2", "v2.0", "2.0.0-beta.2"): negative,
// zero or positive as `a` is older, the same or newer. Missing parts count
// as 0, a pre-release comes before its release. Absent when either cannot
// be read.
std::optional<int> compareVersions(const QString &a, const QString &b);

} // namespace UpdateFeed
