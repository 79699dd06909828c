#pragma once
// What each tab last visited, and the foreground seconds its visits gathered that are not stored
// yet. The history model owns it and is told through `Host` when the seconds are due to be stored.
// Main loop only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/base/timer.h"
#include "core/history/history_store.h"

namespace vesk {

class TabVisits {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // Foreground seconds waited `flushDelay`: they are due to be stored.
        virtual void foregroundDue() = 0;
    };

    using Foreground = std::map<std::string, HistoryStore::Foreground>;  // by visit id

    explicit TabVisits(Host& host) : host_(host) {}
    TabVisits(const TabVisits&) = delete;
    TabVisits& operator=(const TabVisits&) = delete;

    // Seconds from the first foreground seconds not stored to `Host::foregroundDue`.
    double flushDelay = 20.0;

    // The visit is now its tab's latest.
    void visited(const HistoryVisit& visit);
    // The tab's latest visit, while it is of `url`.
    std::optional<HistoryVisit> latest(const std::string& tabID, const std::string& url) const;
    // Adds the whole seconds the tab showed `url` to its latest visit, when that is of `url`.
    void addForeground(const std::string& tabID, const std::string& url, double seconds);
    // The seconds not stored yet, handed out once.
    Foreground takeForeground();
    // The visit's stored seconds and those not stored yet.
    std::int64_t foregroundSeconds(const HistoryVisit& visit) const;
    void forget(const std::set<std::string>& ids);
    void forgetAll();

private:
    struct LastVisit {
        std::string id;
        Date visitedAt;
        std::string address;
    };

    Host& host_;
    std::map<std::string, HistoryVisit> latestByTab_;
    std::map<std::string, LastVisit> lastVisitByTab_;
    Foreground pending_;
    OwnedTimer flush_;
};

}  // namespace vesk
