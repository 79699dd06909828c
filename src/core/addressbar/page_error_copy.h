#pragma once
// The words of a failed page: one sentence that names the remedy, the one action, and the
// engine's own error line shown on request.

#include <string>

#include "core/browser/browser_tab.h"

namespace vesk {

struct PageErrorCopy {
    struct Message {
        std::string sentence;
        std::string action;  // "Reload", "Edit Address", "Continue to HTTP Site" or "Allow on This Site"
        std::string details;
        bool editsAddress = false;
        bool operator==(const Message&) const = default;
    };

    static Message message(const PageFailure& failure);
    // "<engine error domain> <code>: <message>"; the message alone when the engine named no domain.
    static std::string details(const PageFailure& failure);
};

}  // namespace vesk
