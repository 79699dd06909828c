#pragma once
// The visit a tab records of a settled page: once per document and address, after a short pause
// with no navigation, with the transition the page was reached by. Main loop only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/records/history_visit.h"
#include "core/records/page_context.h"

namespace vesk::web {

class VisitRecorder {
public:
    // What the recorder asks of the page.
    struct Page {
        std::function<std::string()> address;
        std::function<bool()> isLoading;
        // No navigation since the one numbered `navigation`, and none pending.
        std::function<bool(std::uint64_t navigation)> isCurrent;
        std::function<void(double timeout, std::function<void(PageContext)>)> read;
        std::function<void(const PageContext&, std::optional<VisitTransition>)> visited;
    };
    // What is known of the page when a capture is asked.
    struct Moment {
        std::uint64_t document = 0;
        std::uint64_t navigation = 0;
        bool isPrivate = false;
        bool byAgent = false;
    };

    explicit VisitRecorder(Page page) : page_(std::move(page)) {}
    VisitRecorder(const VisitRecorder&) = delete;
    VisitRecorder& operator=(const VisitRecorder&) = delete;

    // Records the shown page once it has settled for a moment, unless it was recorded already or
    // is not an http(s) page of a non-private tab.
    void schedule(const Moment& moment);
    void cancel() { timer_.cancel(); }
    // For good, with a read under way: its answer records nothing (the page is going).
    void end() {
        timer_.cancel();
        life_.end();
    }

    // The transition of the navigation under way, kept until its page is recorded.
    void setArrival(std::optional<VisitTransition> transition) { arrival_ = transition; }
    std::optional<VisitTransition> arrival() const { return arrival_; }

    static constexpr std::chrono::milliseconds kDelay{300};
    static constexpr double kReadSeconds = 2.0;

private:
    void read(const Moment& moment, const std::string& address, const std::string& key,
              std::optional<VisitTransition> transition);

    Page page_;
    OwnedTimer timer_;
    std::optional<std::string> lastKey_;
    std::optional<VisitTransition> arrival_;
    Lifetime life_;
};

}  // namespace vesk::web
