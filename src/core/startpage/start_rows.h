#pragma once
// Rules of the start page that other views share: how a thread is grouped with the day's work and
// how a tab's address is named.

#include <optional>
#include <string>
#include <string_view>

#include "core/threads/agent_thread.h"

namespace vesk {

struct ProjectsToday {
    // A project thread's folder; a page thread's page host ("" when the address has none, "page"
    // when the thread has no page).
    static std::string key(const AgentThread& thread);
};

struct StartTabRow {
    // The host without a leading "www."; none when the text is no address or has no host.
    static std::optional<std::string> domain(std::string_view address);
};

}  // namespace vesk
