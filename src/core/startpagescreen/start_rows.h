#pragma once
// How a tab's address is named on the start page; the grouping of threads with the day's work
// lives with ProjectsToday.

#include <optional>
#include <string>
#include <string_view>

#include "core/startpagescreen/projects_today.h"

namespace vesk {

struct StartTabRow {
    // The host without a leading "www."; none when the text is no address or has no host.
    static std::optional<std::string> domain(std::string_view address);
};

}  // namespace vesk
