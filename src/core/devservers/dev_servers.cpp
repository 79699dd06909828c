/*
 * Polls the monitor while the attached window gives a reason to, and turns each result into the
 * observable server list, the log and address facts on tabs. Changes in the window are gathered
 * for 50 ms and reach stateChanged, which sets the poll rate and may ask for a scan at once; the
 * result comes back through apply, unless shutdown has outdated it. Separately, reloadWhenBack
 * probes the port of a failed local page until it accepts, then retries the tab. The remaining
 * methods answer from the current list and the log. Scan and probe callbacks are tied to life_,
 * because they can arrive after this object is gone.
 */
#include "core/devservers/dev_servers.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include <glib.h>

#include "core/addressbar/address_display.h"
#include "core/base/main_loop.h"
#include "core/browser/failure_codes.h"
#include "core/devservers/dev_server_command.h"
#include "core/network/port_probe.h"
#include "core/seals/seal_pigment.h"
#include "core/site/local_origin.h"
#include "core/site/site_origin.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"
#include "core/text/untrusted_text.h"
#include "core/wording/calendar.h"
#include "core/wording/path_format.h"
#include "core/wording/vesk_time.h"

namespace vesk {
namespace {

// Negative times become zero and fractions are rounded: 0.25 gives 250 ms.
std::chrono::milliseconds millis(double seconds) {
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(std::max(0.0, seconds) * 1000)));
}

double secondsBetween(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

// Names and tools come from folders and other processes: one line, no look-alike tags.
std::string neutral(const std::string& text) {
    return UntrustedText::field(unicode::collapsedWhiteSpace(text), "untrusted_web_page");
}

std::optional<std::string> hostOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), GUriFlags(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr);
    if (!uri) return std::nullopt;
    std::optional<std::string> host;
    // The name belongs to `uri`, so it is copied before the unref. An empty host counts as none.
    if (const char* name = g_uri_get_host(uri); name && *name) host = name;
    g_uri_unref(uri);
    return host;
}

// Asked wherever a server is offered under a localhost address, since one bound to another address
// alone would not answer there.
bool servesLocalhost(const DevServer& server) { return LocalOrigin::serves("localhost", server.addresses); }

}  // namespace

namespace DevServerFormat {

std::optional<std::string> uptime(std::optional<Date> since, Date now) {
    if (!since) return std::nullopt;
    // A start after `now`, as when the clock was set back, reads as 0 seconds. Seconds are cut,
    // not rounded, so 59.9 still shows 59 and the minute is left to VeskTime::age.
    double elapsed = std::max(0.0, secondsBetween(*since, now));
    if (elapsed < 60) return "up " + std::to_string(static_cast<int>(elapsed)) + "\u00A0s";
    return "up " + VeskTime::age(*since, now, Calendar::current());
}

std::string line(const DevServer& server, Date now) {
    std::string text = server.command + " · pid " + std::to_string(server.pid);
    if (auto up = uptime(server.startedAt, now)) text += " · " + *up;
    return text;
}

}  // namespace DevServerFormat

DevServers::DevServers(std::shared_ptr<DevServerMonitor> monitor, std::optional<std::filesystem::path> logFile)
    : probe(PortProbe::accepts), home(g_get_home_dir()), monitor_(std::move(monitor)), logFile_(std::move(logFile)) {
    // Without a file the log lives in memory only, and save does nothing.
    if (!logFile_) return;
    log_ = DevServerLog::load(*logFile_);
    // Writes the log back only if trimming changed a stored command.
    if (log_.trimCommands()) save();
}

DevServers::~DevServers() {
    // Ended before the rest is taken down, so a scan or probe result that arrives from now on does
    // nothing.
    life_.end();
    shutdown();
}

bool DevServers::isLocalPage(const BrowserTab& tab) {
    // Tabs owned by an agent do not count, so they neither start polling nor keep it going.
    if (tab.agentOwner) return false;
    auto host = LocalOrigin::httpHost(tab.url.get());
    return host && LocalOrigin::isThisMac(*host);
}

// Attaching and polling.

void DevServers::attach(const std::shared_ptr<BrowserModel>& browser, ProjectLibrary* library) {
    // A private window is ignored and leaves the earlier attachment in place.
    if (!browser || browser->mode() == BrowsingMode::private_) return;
    if (browser_.lock() == browser) return;
    browser_ = browser;
    library_ = library;
    // Drops the observers of the window attached before, which would otherwise keep driving this
    // object.
    observations_.cut();
    auto alive = life_.watch();
    observations_ += browser->selected.observe([this] { scheduleStateChange(true); });
    observations_ += browser->surface.observe([this] { scheduleStateChange(true); });
    observations_ += browser->tabsRevision.observe([this] { scheduleStateChange(false); });
    if (library_) {
        observations_ +=
            library_->projects.observe([this, alive] { main_loop::post(alive.guard([this] { resolveProjects(); })); });
    }
    stateChanged(true);
    // A second look 50 ms later catches changes made just after attaching. It normally starts no
    // second scan, because stateChanged spaces urgent polls.
    scheduleStateChange(true);
}

// How often to scan: the focused rate for a local page in view or a focused address field, the
// background rate if some other tab shows a local page, and nullopt for no polling.
std::optional<double> DevServers::currentInterval() const {
    auto window = browser_.lock();
    if (!window) return std::nullopt;
    auto active = window->active();
    if (window->surface.get() == BrowserSurface::browse && active && isLocalPage(*active)) return timing.focused;
    if (addressFieldFocused_) return timing.focused;
    for (const auto& tab : window->tabs.get()) {
        if (isLocalPage(*tab)) return timing.background;
    }
    return std::nullopt;
}

void DevServers::setAddressFieldFocused(bool focused) {
    if (focused == addressFieldFocused_) return;
    addressFieldFocused_ = focused;
    // Gaining focus is urgent, as suggestions need a fresh list; losing it only reconsiders the
    // rate.
    scheduleStateChange(focused);
}

void DevServers::scheduleStateChange(bool urgent) {
    if (pendingChange_) {
        // Joins the change already waiting and keeps its timer, so a steady stream of changes
        // cannot put it off. A plain change at 0 ms and an urgent one at 30 ms give one urgent
        // call at 50 ms.
        pendingChange_ = *pendingChange_ || urgent;
        return;
    }
    pendingChange_ = urgent;
    pendingTimer_.once(std::chrono::milliseconds(50), [this] {
        // Emptied before the call, so a change that arrives during stateChanged starts a new wait.
        auto pending = std::exchange(pendingChange_, std::nullopt);
        if (pending) stateChanged(*pending);
    });
}

void DevServers::stateChanged(bool urgent) {
    auto interval = currentInterval();
    // Done before the early return, so tabs that left a local page lose their fact even when
    // polling stops.
    updateFacts();
    if (!interval) {
        pollTimer_.cancel();
        pollInterval_.reset();
        return;
    }
    // An urgent change scans at once unless the last scan began less than a second ago, or less
    // than one interval if that is shorter. With an interval of 5, a scan 0.4 seconds old is
    // recent enough and one 1.2 seconds old is not.
    if (urgent && (!lastPoll_ || secondsBetween(*lastPoll_, now()) >= std::min(*interval, 1.0))) poll();
    // A timer already running at this rate is left alone; restarting it on every change could keep
    // it from ever firing.
    if (pollInterval_ == interval && pollTimer_.isPending()) return;
    pollInterval_ = interval;
    pollTimer_.repeat(millis(*interval), [this] {
        // The reason to poll may have gone since the timer was set, so each tick asks again.
        if (!currentInterval()) {
            pollTimer_.cancel();
            pollInterval_.reset();
            return;
        }
        if (!scanning_) poll();
    });
}

void DevServers::poll() {
    if (held_) {
        // However many polls are asked for while held, releaseScans makes up for them with one.
        scanDue_ = true;
        return;
    }
    if (scanning_) return;
    lastPoll_ = now();
    scanning_ = true;
    std::uint64_t generation = scanGeneration_.next();
    auto alive = life_.watch();
    monitor_->scan([this, alive, generation](std::vector<DevServer> found) {
        // `alive` is asked first because `this` may no longer exist. An outdated generation means
        // shutdown came in between, and scanning_ then belongs to a later scan.
        if (alive.isOver() || !scanGeneration_.isCurrent(generation)) return;
        scanning_ = false;
        apply(std::move(found));
    });
}

void DevServers::releaseScans() {
    held_ = false;
    if (std::exchange(scanDue_, false)) poll();
}

void DevServers::apply(std::vector<DevServer> found) {
    for (auto& server : found) {
        // Set before anything else, since both the log and the tab facts read projectID.
        server.projectID = !server.cwd.empty() && library_ ? library_->projectID(server.cwd) : std::nullopt;
    }
    // Must come before updateFacts, which looks the tabs' servers up in this list.
    servers.set(found);
    record(found, now());
    updateFacts();
}

void DevServers::resolveProjects() {
    // Runs the last result through apply with new project lookups, without waiting for a scan.
    if (!servers.get().empty()) apply(servers.get());
}

void DevServers::record(const std::vector<DevServer>& seen, Date at) {
    if (log_.record(seen, at)) save();
}

void DevServers::save() {
    if (!logFile_) return;
    // The writer works on its own copies, so log_ can change while a write is under way.
    writer_.async([copy = log_, file = *logFile_] {
        try {
            copy.save(file);
        } catch (const std::exception& error) {
            // The log in memory stays; its next change writes it again.
            g_warning("Vesk dev servers: %s", error.what());
        }
    });
}

// Facts on tabs.

std::optional<DevServer> DevServers::server(const std::string& url) const {
    auto host = hostOf(url);
    auto port = LocalOrigin::port(url);
    if (!host || !port) return std::nullopt;
    for (const auto& candidate : servers.get()) {
        // The port alone is not enough: the server must also listen on an address that the URL's
        // host reaches. The first match wins, and the monitor sorts equal ports by pid.
        if (candidate.port == *port && LocalOrigin::serves(*host, candidate.addresses)) return candidate;
    }
    return std::nullopt;
}

// A server's projectID is the path of its project, so this also resolves ids. The result is empty
// once the project has left the library.
std::optional<AgentProject> DevServers::projectWithPath(const std::string& path) const {
    if (!library_) return std::nullopt;
    for (const auto& project : library_->projects.get()) {
        if (project.path == path) return project;
    }
    return std::nullopt;
}

std::optional<AgentProject> DevServers::project(const DevServer& server) const {
    return server.projectID ? projectWithPath(*server.projectID) : std::nullopt;
}

void DevServers::updateFacts() {
    auto window = browser_.lock();
    if (!window) return;
    std::set<std::string> present;
    for (const auto& tab : window->orderedTabs()) {
        present.insert(tab->id());
        if (tab->agentOwner) continue;
        auto found = server(tab->url.get());
        auto owner = found ? project(*found) : std::nullopt;
        auto origin = SiteOrigin::fromURL(tab->url.get());
        if (found && owner && origin) {
            // Everything that makes the fact worth setting again. While the key stays equal the
            // tab is not touched, so repeated scans with the same result cause no updates.
            std::string key = found->id() + " " + found->command + " " + owner->path + " " + origin->key();
            auto& stored = factKeys_[tab->id()];
            if (stored == key) continue;
            stored = key;
            AddressChipFact fact;
            fact.kind = AddressChipFact::Kind::devServer;
            fact.scope = AddressChipFact::Scope::origin(*origin);
            fact.glyph = {AddressChipFact::Glyph::Type::seal, owner->name, seal_pigment::hashed(owner->path)};
            fact.label = owner->name;
            tab->setAddressFact(std::move(fact));
        } else if (factKeys_.erase(tab->id())) {
            tab->removeAddressFact(AddressChipFact::Kind::devServer);
        }
    }
    // Closed tabs leave the window without passing through the loop, so their keys go here.
    std::erase_if(factKeys_, [&](const auto& entry) { return !present.contains(entry.first); });
}

// Waiting for a stopped server.

void DevServers::reloadWhenBack(const TabPointer& tab) {
    if (!tab) return;
    auto failure = tab->pageFailure.get();
    if (!failure) return;
    auto host = LocalOrigin::httpHost(failure->url);
    auto port = LocalOrigin::port(failure->url);
    // Waiting makes sense for loopback addresses with a known port, as the probe takes a port and
    // no host.
    if (!host || !LocalOrigin::isLoopback(*host) || !port) return;
    std::string id = tab->id();
    // Asking again for the same tab replaces its task and starts the wait over.
    waitTasks_.erase(id);
    Date start = now();
    waits.update([&](auto& all) { all[id] = Wait{Wait::State::waiting, start}; });
    WaitTask task;
    task.tab = tab;
    task.address = failure->url;
    task.port = *port;
    task.start = start;
    task.timing = timing;
    waitTasks_.emplace(id, std::move(task));
    probeWait(id);
}

void DevServers::probeWait(const std::string& tabID) {
    auto found = waitTasks_.find(tabID);
    if (found == waitTasks_.end()) return;
    WaitTask& task = found->second;
    auto tab = task.tab.lock();
    auto failure = tab ? tab->pageFailure.get() : std::nullopt;
    // The wait ends when the tab is closed, its failure has cleared or it now shows the failure of
    // another address.
    if (!failure || failure->url != task.address) return finishWait(tabID);
    // Guarded by this object's life and by the task's own, since `at` throws once the task has
    // been erased.
    probe(task.port, kProbeTimeout, life_.guard(task.life->guard([this, tabID](bool accepted) {
        WaitTask& waiting = waitTasks_.at(tabID);
        if (accepted) {
            auto shown = waiting.tab.lock();
            auto failed = shown ? shown->pageFailure.get() : std::nullopt;
            // Worked out before finishWait, which erases the task that `waiting` refers to. A tab
            // that moved on during the probe is not reloaded.
            bool same = failed && failed->url == waiting.address;
            finishWait(tabID);
            if (same) {
                // Set before the retry, so that the reloaded page can return to where the reader
                // was.
                shown->scrollToRestore = shown->lastScrollY;
                shown->retry();
            }
            return;
        }
        // Checked after a failed probe, so the wait can run past the limit by a pause and a probe.
        // The task goes, but the entry in waits stays and says that the server is still off.
        if (secondsBetween(waiting.start, now()) >= waiting.timing.maximumWait) {
            waitTasks_.erase(tabID);
            waits.update([&](auto& all) { all[tabID] = Wait{Wait::State::stillOff, now()}; });
            return;
        }
        // The pause starts after the answer, so probes of one wait do not overlap.
        waiting.sleep->once(millis(waiting.timing.probe), [this, tabID] { probeWait(tabID); });
    })));
}

void DevServers::finishWait(const std::string& tabID) {
    waitTasks_.erase(tabID);
    if (waits.get().contains(tabID)) waits.update([&](auto& all) { all.erase(tabID); });
}

void DevServers::shutdown() {
    pollTimer_.cancel();
    pendingTimer_.cancel();
    pendingChange_.reset();
    pollInterval_.reset();
    scanDue_ = false;
    scanGeneration_.invalidate();
    // The result of a scan under way is now dropped before it can clear this flag, and poll would
    // refuse further scans if it stayed set.
    scanning_ = false;
    // Ends each task's life first, so that answers to open probes find no callback to run.
    for (auto& [id, task] : waitTasks_) task.life->end();
    waitTasks_.clear();
    observations_.cut();
}

// Facts for other areas.

std::vector<AddressSuggestions::Server> DevServers::suggestions(const std::string& text) const {
    std::string query = unicode::lowercased(unicode::trimmed(text));
    if (query.empty()) return {};
    bool numeric = !unicode::anyCodePoint(query, [](char32_t c) { return !g_unichar_isdigit(c); });
    // From three characters on, "loc" or "localhost:3" brings up the servers that belong to a
    // project; "lo" is too short.
    bool namesLocalHost = graphemes::count(query) >= 3 && (std::string_view("localhost").starts_with(query) ||
                                                            std::string_view("local").starts_with(query) ||
                                                            query.starts_with("localhost"));
    std::vector<AddressSuggestions::Server> results;
    for (const auto& candidate : servers.get()) {
        if (!servesLocalhost(candidate)) continue;
        auto owner = project(candidate);
        // Digits match the start of a port, so "30" finds 3000 and 3001 with or without a project.
        // The other two ways need a project.
        bool matches = (numeric && std::to_string(candidate.port).starts_with(query)) || (owner && namesLocalHost) ||
                       (owner && unicode::lowercased(owner->name).find(query) != std::string::npos);
        if (!matches) continue;
        // One suggestion per port, since the address offered would be the same; the first server
        // in the list stands for it.
        bool known = std::any_of(results.begin(), results.end(), [&](const auto& r) { return r.port == candidate.port; });
        if (known) continue;
        results.push_back({candidate.port, candidate.toolName(), owner ? std::optional(owner->name) : std::nullopt,
                           owner ? std::optional(owner->path) : std::nullopt});
    }
    std::stable_sort(results.begin(), results.end(), [](const auto& a, const auto& b) {
        bool aProject = a.projectName.has_value(), bProject = b.projectName.has_value();
        if (aProject != bProject) return aProject;
        return a.port < b.port;
    });
    // Cut after sorting, so servers without a project and high ports are the first to go.
    if (results.size() > static_cast<std::size_t>(kSuggestionLimit)) results.resize(kSuggestionLimit);
    return results;
}

std::vector<std::string> DevServers::routingFacts() const {
    std::vector<std::string> lines;
    auto window = browser_.lock();
    if (!window) return lines;
    std::set<int> ports;
    for (const auto& tab : window->orderedTabs()) {
        if (tab->agentOwner) continue;
        auto found = server(tab->url.get());
        // The port is taken even if its server has no project, so several tabs on one port give at
        // most one line.
        if (!found || !ports.insert(found->port).second) continue;
        auto owner = project(*found);
        if (!owner) continue;
        lines.push_back(AddressDisplay(tab->url.get()).host + " is served by `" + neutral(found->toolName()) + "` in " +
                        neutral(PathFormat::shortened(owner->path, home)) + " (id " + neutral(owner->path) + ")");
    }
    return lines;
}

std::optional<std::string> DevServers::instruction(const std::string& projectPath) const {
    if (!library_) return std::nullopt;
    auto id = library_->projectID(projectPath);
    auto owner = id ? projectWithPath(*id) : std::nullopt;
    if (!owner) return std::nullopt;
    const DevServer* lowest = nullptr;
    for (const auto& candidate : servers.get()) {
        // `id` has a value here, so servers without a project do not match. The sentence below
        // names localhost, hence the second condition.
        if (candidate.projectID != id || !servesLocalhost(candidate)) continue;
        if (!lowest || candidate.port < lowest->port) lowest = &candidate;
    }
    if (!lowest) return std::nullopt;
    return neutral(owner->name) + "'s dev server is http://localhost:" + std::to_string(lowest->port);
}

std::optional<StoppedServer> DevServers::stoppedServer(const PageFailure& failure) const {
    // Only a refused or lost connection suggests a stopped server; a crashed page says nothing
    // about it.
    if (failure.crashed || (failure.code != failure_code::cannotConnect && failure.code != failure_code::connectionLost)) {
        return std::nullopt;
    }
    auto host = LocalOrigin::httpHost(failure.url);
    auto port = LocalOrigin::port(failure.url);
    if (!host || !LocalOrigin::isLoopback(*host) || !port) return std::nullopt;
    StoppedServer stopped{AddressDisplay(failure.url).host, *port, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    // The log is asked by port. Without an entry the result still carries host and port; with one
    // whose project has left the library, command and last sighting are filled but name and path
    // stay empty.
    if (auto entry = log_.last(*port)) {
        if (auto owner = projectWithPath(entry->projectID)) {
            stopped.projectName = owner->name;
            stopped.projectPath = owner->path;
        }
        stopped.command = entry->command;
        stopped.lastSeen = entry->lastSeen;
    }
    return stopped;
}

}  // namespace vesk
