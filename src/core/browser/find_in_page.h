#pragma once
// Find in page of one window: the find bar's state and the searches it runs in the shown tab.
// Main thread only.

#include <cstdint>
#include <string>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/browser_tab.h"

namespace vesk {

struct FindStatus {
    std::string query;
    int matches = 0;
    int current = 0;
    bool limitReached = false;
    bool operator==(const FindStatus&) const = default;
};

class FindInPage {
public:
    // The window the bar searches in.
    class Host {
    public:
        virtual ~Host() = default;
        // The tab the bar searches, if any.
        virtual TabPointer findTarget() const = 0;
    };

    explicit FindInPage(Host& host);
    FindInPage(const FindInPage&) = delete;
    FindInPage& operator=(const FindInPage&) = delete;

    Published<bool> shown{false};
    Published<std::string> focus;
    Published<std::optional<FindStatus>> status;
    // "Match Case" and "Whole Words", for every find of the window.
    Published<FindOptions> options;

    void show();
    void hide();
    void find(const std::string& query);
    void findNext(const std::string& query, bool backwards);
    // Shows the bar and finds the last query again, or asks for one.
    void findAgain(bool backwards);
    // New options find the last query again with them.
    void setOptions(FindOptions next);
    // The last query given to `find` or `findNext`.
    const std::string& query() const { return query_; }

private:
    void searchAgainAfterLoads();
    void run(const std::string& query, const TabPointer& tab);

    Host& host_;
    std::string query_;
    OwnedTimer delay_;
    std::uint64_t generation_ = 0;
    Subscriptions refresh_;
    Lifetime life_;
};

}  // namespace vesk
