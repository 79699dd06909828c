/*
 * Turns a settled page into one recorded visit. schedule() starts the pause, read() then asks for
 * the page's context, and each stage checks again that the navigation and address are the ones it
 * began with.
 */
#include "web/tab/visit_recorder.h"

#include "web/tab/tab_addresses.h"

namespace vesk::web {

void VisitRecorder::schedule(const Moment& moment) {
    timer_.cancel();
    std::string address = page_.address();
    std::string scheme = tab_addresses::schemeOf(address);
    if (moment.isPrivate || address.empty() || (scheme != "http" && scheme != "https")) return;
    // Documents 3 and 4 at one address give different keys, so loading a page afresh counts as a
    // new visit.
    std::string key = std::to_string(moment.document) + " " + address;
    if (key == lastKey_) return;
    auto transition = moment.byAgent ? std::optional<VisitTransition>(VisitTransition::agent) : arrival_;
    timer_.once(kDelay, life_.guard([this, moment, address, key, transition] {
        if (!page_.isCurrent(moment.navigation) || page_.isLoading() || page_.address() != address) return;
        read(moment, address, key, transition);
    }));
}

void VisitRecorder::read(const Moment& moment, const std::string& address, const std::string& key,
                         std::optional<VisitTransition> transition) {
    page_.read(kReadSeconds, life_.guard([this, moment, address, key, transition](PageContext context) {
        if (!page_.isCurrent(moment.navigation) || page_.address() != address || context.url != address ||
            lastKey_ == key) {
            return;
        }
        // Set only after the checks pass, so an outdated read leaves the page free to be scheduled
        // again.
        lastKey_ = key;
        arrival_.reset();
        page_.visited(context, transition);
    }));
}

}  // namespace vesk::web
