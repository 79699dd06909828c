#pragma once
// The seconds each tab's page version stays on screen: counted while the tab is selected, and
// handed back to be written when the tab leaves the page or reads another one.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/base/dates.h"

namespace vesk {

class SinceScreenTime {
public:
    // Seconds to add to a page version.
    struct Spent {
        long seconds = 0;
        std::string url;
        Date versionAt{};
        bool operator==(const Spent&) const = default;
    };

    // `now` is read at each use.
    explicit SinceScreenTime(const std::function<Date()>& now) : now_(now) {}

    // A version of the tab's page was read: the same page keeps counting under the new version;
    // another page starts a count of its own, and the earlier page's seconds come back.
    std::optional<Spent> start(const std::string& tabID, bool selected, const std::string& url, Date versionAt);
    void selectionChanged(const std::string& tabID, bool selected);
    // The tab's count ends; its seconds come back when there is at least one.
    std::optional<Spent> end(const std::string& tabID);
    // The tab's count ends unwritten.
    void drop(const std::string& tabID) { counts_.erase(tabID); }

private:
    struct Count {
        std::string url;
        Date versionAt{};
        double seconds = 0;
        std::optional<Date> since;  // while selected
    };

    const std::function<Date()>& now_;
    std::map<std::string, Count> counts_;
};

}  // namespace vesk
