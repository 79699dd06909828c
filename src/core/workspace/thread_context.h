#pragma once
// What every thread view of a window receives: the workspace, the window's tabs and toasts, and
// the reading size of transcript text; with the two things every view may do through it, open a
// page and show a failure.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/records/agent_types.h"

namespace vesk {

class BrowserModel;
class ThreadsWorkspace;
class ToastCenter;

// Body point size and the fixed line height of prose.
struct ThreadTextSize {
    double size = 13.5;
    double lineHeight = 21;
    bool operator==(const ThreadTextSize&) const = default;
};

struct ThreadContext {
    ThreadsWorkspace* workspace = nullptr;
    std::shared_ptr<BrowserModel> browser;
    ToastCenter* toasts = nullptr;
    ThreadTextSize textSize;
    // The access chosen in a thread's reply box, by thread id; the threads panel installs it.
    std::function<std::optional<AgentAccess>(const std::string& threadID)> replyAccess;

    // Opens an http or https address in a new selected tab of the window, back on the browse
    // surface; any other address does nothing. True when it opened.
    bool open(const std::string& address) const;
    // An error toast with the error's sentence.
    void report(const std::string& message) const;
    void report(std::exception_ptr error) const;
};

// Whether an address is http or https; only those open from thread text.
bool isWebAddress(const std::string& address);

}  // namespace vesk
