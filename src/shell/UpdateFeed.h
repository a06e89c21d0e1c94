#pragma once

// The update feed: a small JSON document that names the newest version,
// {"version": "1.4.0", "notes": "...", "url": "https://..."}. The checker
// only reads it and tells the person; it never downloads or runs anything.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

struct UpdateRelease {
    // As shown: UpdateFeed::shownVersion() of the feed's.
    QString version;
    QString notes;
    // The download page; empty unless the feed gave one isOfferedPage() takes.
    QUrl url;

    friend bool operator==(const UpdateRelease &, const UpdateRelease &) = default;
};

namespace UpdateFeed {

// The largest feed read; a larger answer is refused, not truncated.
inline constexpr qint64 maxBytes = 64 * 1024;
// The longest version shown; a longer one is cut with "…".
inline constexpr qsizetype shownVersionLength = 40;

// The release a feed names; absent, with `error` set, when the document is
// not such a feed or its version is not readable.
std::optional<UpdateRelease> parse(const QByteArray &body, QString *error = nullptr);

// A version as the notice shows it: as compared (without build metadata),
// with no control, format or space character, cut with "…" past
// shownVersionLength.
QString shownVersion(const QString &version);

// A download page the notice may offer: https, with a host and without a
// user part.
bool isOfferedPage(const QUrl &url);

// A feed may be read over https, or over plain http from this computer itself.
bool isAcceptableFeedURL(const QUrl &url);

// Compares dotted versions ("1.10.2", "v2.0", "2.0.0-beta.2"): negative,
// zero or positive as `a` is older, the same or newer. Missing parts count
// as 0, a pre-release comes before its release. Absent when either cannot
// be read.
std::optional<int> compareVersions(const QString &a, const QString &b);

} // namespace UpdateFeed
