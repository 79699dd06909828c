/*
 * Runs at most one update check at a time and publishes its progress as a state. Automatic checks
 * pass through checkWhenDue(), which consults the preference and the stored time of the last
 * check; manual ones skip both. Either way run() starts the fetch, its answer is judged by
 * update_feed::offer(), and finish() decides whether to present the result.
 */
#include "core/release/update_checker.h"

#include <thread>

#include <glib.h>
#include <sys/utsname.h>

#include "core/base/main_loop.h"

namespace vesk {
namespace {

constexpr const char* kCheckKey = "VeskCheckForUpdates";
constexpr const char* kLastCheckKey = "VeskUpdateLastCheck";

// The local calendar day of an instant, as "YYYY-MM-DD".
std::string localDay(Date date) {
    GDateTime* local = g_date_time_new_from_unix_local(static_cast<gint64>(unixSeconds(date)));
    if (!local) return {};
    char* text = g_date_time_format(local, "%Y-%m-%d");
    std::string day = text ? text : "";
    g_free(text);
    g_date_time_unref(local);
    return day;
}

UpdateChecker::Fetch defaultFetch(update_feed::Site site, std::string installed) {
    // The blocking fetch runs on its own thread with its own copies. A failure becomes an empty
    // body, and `done` is posted back so that state changes stay on the main loop.
    return [site, installed](std::function<void(std::optional<std::string>)> done) {
        std::thread([site, installed, done = std::move(done)] {
            std::optional<std::string> body;
            try {
                body = update_feed::fetch(site, installed);
            } catch (const std::exception&) {
            }
            main_loop::post([done, body] { done(body); });
        }).detach();
    };
}

}  // namespace

UpdateChecker::UpdateChecker(std::optional<std::string> installed, update_feed::Site site, Preferences& defaults,
                             ReleaseVersion system, std::function<Date()> now, Fetch fetch)
    : installed_(std::move(installed)), site_(std::move(site)), defaults_(defaults), system_(std::move(system)),
      now_(std::move(now)), fetch_(std::move(fetch)),
      checksAutomatically_(defaults.get<bool>(kCheckKey, true)) {
    // Without an installed version `fetch_` may stay empty; both ways into run() return early in
    // that case.
    if (!fetch_ && installed_) fetch_ = defaultFetch(site_, *installed_);
    checksAutomatically_.observe([this] { defaults_.set(kCheckKey, checksAutomatically_.get()); });
}

UpdateChecker::~UpdateChecker() { life_.end(); }

bool UpdateChecker::isDue() const {
    auto stored = defaults_.get<std::string>(kLastCheckKey, "");
    auto lastCheck = parseISO8601(stored);
    if (!lastCheck) return true;
    Date current = now_();
    // A stamp from the future, as after the clock was set back, counts as due; the day comparison
    // alone would miss one from later today.
    if (*lastCheck > current) return true;
    // Days count, not hours: 23:50 and 00:10 the next day are due, 00:10 and 23:50 of one day are
    // not.
    return localDay(*lastCheck) != localDay(current);
}

bool UpdateChecker::checkWhenDue(Trigger trigger) {
    if (!installed_ || !checksAutomatically_.get() || !isDue() || checking_) return false;
    run(trigger);
    return true;
}

void UpdateChecker::checkNow() {
    if (!installed_ || checking_) return;
    run(Trigger::manual);
}

void UpdateChecker::run(Trigger trigger) {
    checking_ = true;
    state_.set(State{State::Kind::checking, {}, {}});
    // Stamped before the answer arrives, so a failed check also uses up the day for automatic
    // checks.
    defaults_.set(kLastCheckKey, iso8601(now_()));
    fetch_(life_.guard([this, trigger](std::optional<std::string> body) {
        // Stays in place when there is no body or offer() throws.
        State result = State::failed(kFailedMessage);
        if (body) {
            try {
                auto offer = update_feed::offer(*body, *installed_, system_, site_);
                result = offer ? State::available(*offer) : State::upToDate(*installed_);
            } catch (const std::exception&) {
            }
        }
        finish(std::move(result), trigger);
    }));
}

void UpdateChecker::finish(State result, Trigger trigger) {
    state_.set(result);
    // Cleared before `present` runs, so the hook can start another check.
    checking_ = false;
    if (trigger == Trigger::manual) {
        if (present) present(result, trigger);
    } else if (result.kind == State::Kind::available &&
               !(trigger == Trigger::daily && announcedVersion_ == result.offer.version)) {
        announcedVersion_ = result.offer.version;
        if (present) present(result, trigger);
    }
}

void UpdateChecker::startDailyChecks(double seconds, sigc::signal<void()>& becameActive) {
    // Drops the earlier timer and connection, so a second call replaces them instead of doubling
    // the checks.
    stopDailyChecks();
    dailyTimer_.repeat(std::chrono::milliseconds(static_cast<long>(seconds * 1000)),
                       [this] { checkWhenDue(Trigger::daily); });
    activation_ += becameActive.connect([this] { checkWhenDue(Trigger::daily); });
}

void UpdateChecker::stopDailyChecks() {
    dailyTimer_.cancel();
    activation_.cut();
}

std::optional<std::string> UpdateChecker::message(const State& state) {
    switch (state.kind) {
        case State::Kind::available: return "Vesk " + state.offer.version + " is available.";
        case State::Kind::upToDate: return "Vesk " + state.text + " is the latest version.";
        case State::Kind::failed: return state.text;
        case State::Kind::idle:
        case State::Kind::checking: return std::nullopt;
    }
    return std::nullopt;
}

ReleaseVersion UpdateChecker::systemVersion() {
    utsname names{};
    ReleaseVersion version{{0, 0, 0}};
    if (::uname(&names) != 0) return version;
    int parts[3] = {0, 0, 0};
    // Reading stops at the first mismatch and leaves the rest at 0: "6.8.0-45-generic" gives
    // 6.8.0, and "6.8-rc1" does too.
    std::sscanf(names.release, "%d.%d.%d", &parts[0], &parts[1], &parts[2]);
    return ReleaseVersion{{parts[0], parts[1], parts[2]}};
}

}  // namespace vesk
