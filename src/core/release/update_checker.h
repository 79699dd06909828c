#pragma once
// Whether a newer release exists: at most one automatic check per calendar day, manual checks on
// demand; the outcome is published as a state and presented through a hook.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <sigc++/signal.h>

#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/files/preferences.h"
#include "core/release/update_feed.h"

namespace vesk {

class UpdateChecker {
public:
    struct State {
        enum class Kind { idle, checking, available, upToDate, failed };
        Kind kind = Kind::idle;
        UpdateOffer offer;    // available
        std::string text;     // upToDate: the version; failed: the message
        bool operator==(const State&) const = default;
        static State available(UpdateOffer offer) { return {Kind::available, std::move(offer), {}}; }
        static State upToDate(std::string version) { return {Kind::upToDate, {}, std::move(version)}; }
        static State failed(std::string message) { return {Kind::failed, {}, std::move(message)}; }
    };
    enum class Trigger { launch, daily, manual };

    // The body of the feed, or an exception; `done` runs on the main loop.
    using Fetch = std::function<void(std::function<void(std::optional<std::string>)> done)>;

    static constexpr const char* kFailedMessage = "Couldn’t check for updates. Try again later.";

    UpdateChecker(std::optional<std::string> installed, update_feed::Site site, Preferences& defaults,
                  ReleaseVersion system, std::function<Date()> now = &vesk::now, Fetch fetch = {});
    ~UpdateChecker();

    Published<bool>& checksAutomatically() { return checksAutomatically_; }
    Published<State>& state() { return state_; }

    std::function<void(const State&, Trigger)> present;
    std::function<void(const std::string& page)> openPage;

    // Starts an automatic check when one is due; true when it started.
    bool checkWhenDue(Trigger trigger);
    void checkNow();
    // A chance to check every `seconds` and each time the application becomes active.
    void startDailyChecks(double seconds, sigc::signal<void()>& becameActive);
    void stopDailyChecks();
    bool isChecking() const { return checking_; }
    const std::optional<std::string>& installed() const { return installed_; }

    static std::optional<std::string> message(const State& state);
    // The kernel release as major.minor.patch.
    static ReleaseVersion systemVersion();

private:
    bool isDue() const;
    void run(Trigger trigger);
    void finish(State result, Trigger trigger);

    std::optional<std::string> installed_;
    update_feed::Site site_;
    Preferences& defaults_;
    ReleaseVersion system_;
    std::function<Date()> now_;
    Fetch fetch_;
    Published<bool> checksAutomatically_;
    Published<State> state_;
    bool checking_ = false;
    std::optional<std::string> announcedVersion_;
    OwnedTimer dailyTimer_;
    Subscriptions activation_;
    Lifetime life_;
};

}  // namespace vesk
