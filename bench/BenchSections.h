#pragma once

#include "shell/MainSection.h"

namespace bench {

// The section's name as the benchmarks print it.
inline const char *sectionName(MainSection section)
{
    switch (section) {
    case MainSection::Day:
        return "Day";
    case MainSection::Week:
        return "Week";
    case MainSection::Calendar:
        return "Calendar";
    }
    return "";
}

} // namespace bench
