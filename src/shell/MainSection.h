#pragma once

// The signed-in window's three sections, stored under "section" by their raw values.

#include <QString>

#include <array>
#include <optional>

enum class MainSection { Day, Week, Calendar };

inline constexpr std::array<MainSection, 3> allMainSections {
    MainSection::Day, MainSection::Week, MainSection::Calendar};

inline QString rawValue(MainSection section)
{
    switch (section) {
    case MainSection::Day:
        return QStringLiteral("day");
    case MainSection::Week:
        return QStringLiteral("week");
    case MainSection::Calendar:
        return QStringLiteral("calendar");
    }
    return {};
}

// Exactly "day", "week" or "calendar"; nothing for any other text.
inline std::optional<MainSection> mainSectionFrom(const QString &raw)
{
    for (const MainSection section : allMainSections) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}
