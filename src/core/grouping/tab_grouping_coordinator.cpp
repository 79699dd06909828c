#include "core/grouping/tab_grouping_coordinator.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/agents/agent_run.h"
#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/browser/browser_model.h"
#include "core/files/preferences.h"
#include "core/files/private_files.h"
#include "core/search/typed_address.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

using Activity = TabGroupingCoordinator::Activity;

constexpr double kSettledAfter = 30;
constexpr double kFirstBackoff = 60;
constexpr double kLongestBackoff = 600;

// An answer without a JSON object; keeps the answer's beginning for the failure.
class UnreadableAnswer : public std::runtime_error {
public:
    static constexpr const char* kNoJSON = "The answer was not valid JSON.";
    static constexpr const char* kWrongShape = "The answer was not a grouping of the tabs.";
    static constexpr const char* kNoGroups = "The answer put no tab in a group.";

    UnreadableAnswer(const char* message, std::string_view response)
        : std::runtime_error(message), response(graphemes::prefix(response, 4000)) {}
    std::string response;
};

double seconds(Date later, Date earlier) { return std::chrono::duration<double>(later - earlier).count(); }

Date after(Date date, double seconds) { return date + std::chrono::duration<double>(seconds); }

// Creation time, then id.
void sortInPassOrder(std::vector<GroupableTab>& tabs) {
    std::stable_sort(tabs.begin(), tabs.end(), [](const GroupableTab& a, const GroupableTab& b) {
        if (a.createdAt != b.createdAt) return a.createdAt < b.createdAt;
        return a.id < b.id;
    });
}

bool isGroupable(const GroupableTab& tab) { return !tab.url.empty() && !tab.agentOwner; }

// The sent tabs' addresses in comparison form; the first entry of an id wins.
std::map<std::string, std::string> requestedURLsOf(const std::vector<GroupableTab>& tabs) {
    std::map<std::string, std::string> urls;
    for (const auto& tab : tabs) urls.emplace(tab.id, tab_clustering::normalizeURL(tab.url));
    return urls;
}

// An empty title of a flagged site becomes its host, so hints never show nothing for it.
std::vector<HintTab> hintTabs(const std::vector<GroupableTab>& tabs, ModelInputFilter& filter) {
    std::vector<HintTab> pairs;
    for (const auto& tab : tabs) {
        std::string title = tab.title;
        if (title.empty() && filter.detector().isSensitive(tab.url)) title = Address::host(tab.url).value_or("Untitled");
        pairs.push_back({tab.url, title});
    }
    return pairs;
}

std::vector<std::int64_t> keysOf(const std::map<std::int64_t, std::string>& map) {
    std::vector<std::int64_t> keys;
    for (const auto& entry : map) keys.push_back(entry.first);
    return keys;
}

// The failure's message, and the answer when it held no JSON.
std::pair<std::string, std::optional<std::string>> describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UnreadableAnswer& unreadable) {
        return {unreadable.what(), unreadable.response};
    } catch (const UnreadableAnswerError& unreadable) {
        // The service found no JSON in the answer: this feature's own sentence for it.
        return {UnreadableAnswer::kNoJSON, unreadable.response};
    } catch (const std::exception& other) {
        return {other.what(), std::nullopt};
    } catch (...) {
        return {"Unknown error.", std::nullopt};
    }
}

void writeFile(std::string_view bytes, const std::filesystem::path& file) { private_files::write(bytes, file); }

}  // namespace

std::vector<ClusterTabPayload> clusterPayloads(ModelInputFilter& filter, std::vector<ClusterTabPayload> payloads,
                                               ModelInputSite site) {
    std::int64_t changed = 0;
    for (auto& item : payloads) {
        if (!filter.detector().isSensitive(item.url)) continue;
        std::string screened = ModelInputFilter::withoutQuery(item.url);
        if (screened == item.url) continue;
        item.url = std::move(screened);
        ++changed;
    }
    filter.record(site, changed);
    return payloads;
}

TabGroupingCoordinator::TabGroupingCoordinator(IntelligenceClient& client, Preferences& preferences, Options options)
    : inputFilter(options.inputFilter ? options.inputFilter : &ModelInputFilter::shared()),
      client_(client),
      preferences_(preferences),
      options_(std::move(options)) {
    if (!options_.now) options_.now = [] { return vesk::now(); };
    if (!options_.inputIdleTime) options_.inputIdleTime = [] { return std::numeric_limits<double>::infinity(); };
    if (!options_.write) options_.write = writeFile;
    if (!options_.sleep) {
        options_.sleep = [this](double wait, std::function<void()> wake) {
            idleTimer_.once(std::chrono::milliseconds(std::int64_t(wait * 1000)), std::move(wake));
        };
    }
    lastTabChange_ = options_.now();
    automatic.set(preferences_.get<bool>(kAutomaticKey, true));
    auto loaded = tab_grouping_file::load(options_.file);
    state_ = std::move(loaded.state);
    loadProblem_ = std::move(loaded.problem);
    writable_ = loaded.writable;
    groups.set(state_.groups);
    groupedAt.set(state_.groupedAt);
}

TabGroupingCoordinator::~TabGroupingCoordinator() {
    life_.end();
    if (passCall_) passCall_->cancel();
    for (auto& followed : browsers_) {
        followed.subscriptions.cut();
    }
}

// Following windows.

std::vector<std::shared_ptr<BrowserModel>> TabGroupingCoordinator::liveBrowsers() const {
    std::vector<std::shared_ptr<BrowserModel>> live;
    for (const auto& followed : browsers_) {
        if (auto model = followed.model.lock()) live.push_back(model);
    }
    return live;
}

std::vector<GroupableTab> TabGroupingCoordinator::snapshot(const BrowserModel& model) {
    std::vector<GroupableTab> tabs;
    auto selected = model.selected.get();
    for (const auto& tab : model.orderedTabs()) tabs.push_back(GroupableTab::of(*tab, selected));
    return tabs;
}

std::vector<GroupableTab> TabGroupingCoordinator::snapshotAll() const {
    std::vector<GroupableTab> tabs;
    for (const auto& model : liveBrowsers()) {
        auto more = snapshot(*model);
        tabs.insert(tabs.end(), more.begin(), more.end());
    }
    return tabs;
}

void TabGroupingCoordinator::attach(const std::vector<std::shared_ptr<BrowserModel>>& models) {
    auto live = liveBrowsers();
    std::vector<std::shared_ptr<BrowserModel>> kept;
    for (const auto& model : models) {
        if (!model || model->mode() == BrowsingMode::private_) continue;
        if (std::find(live.begin(), live.end(), model) != live.end()) continue;
        if (std::find(kept.begin(), kept.end(), model) != kept.end()) continue;
        kept.push_back(model);
    }
    if (kept.empty()) return;
    std::erase_if(browsers_, [](const Followed& followed) { return followed.model.expired(); });
    for (const auto& model : kept) {
        auto changed = life_.guard([this] { tabsDidChange(); });
        Followed followed{model, {}};
        followed.subscriptions += model->tabs.observe(changed);
        followed.subscriptions += model->tabsRevision.observe(changed);
        browsers_.push_back(std::move(followed));
    }
    update(snapshotAll());
}

void TabGroupingCoordinator::detach(const std::shared_ptr<BrowserModel>& model) {
    std::erase_if(browsers_, [&](Followed& followed) {
        auto live = followed.model.lock();
        if (live && live != model) return false;
        followed.subscriptions.cut();
        return true;
    });
    if (attached_) update(snapshotAll());
}

void TabGroupingCoordinator::update(std::vector<GroupableTab> tabs) {
    attached_ = true;
    tabs_ = std::move(tabs);
    tabsDirty_ = false;
    auto next = tab_group_sections::reconcile(state_, tabs_);
    if (next != state_) {
        state_ = std::move(next);
        scheduleSave();
    }
    publish();
    noteTabChange();
}

void TabGroupingCoordinator::tabsDidChange() {
    noteTabChange();
    tabsDirty_ = true;
    if (!startPageVisible() || refreshScheduled_) return;
    refreshScheduled_ = true;
    main_loop::post(life_.guard([this] {
        refreshScheduled_ = false;
        bringUpToDate();
    }));
}

void TabGroupingCoordinator::bringUpToDate() {
    if (tabsDirty_ && !liveBrowsers().empty()) update(snapshotAll());
}

void TabGroupingCoordinator::setStartPageVisible(bool visible) {
    if (!visible) {
        startPagesShown_ = std::max(startPagesShown_ - 1, 0);
        return;
    }
    ++startPagesShown_;
    bringUpToDate();
    refresh(RefreshReason::startPage);
}

void TabGroupingCoordinator::setAutomatic(bool on) {
    preferences_.set(kAutomaticKey, on);
    automatic.set(on);
    if (on) return;
    stopIdleTimer();
}

void TabGroupingCoordinator::stopIdleTimer() {
    idleWaiting_ = false;
    idleGeneration_.invalidate();
    idleTimer_.cancel();
}

// The idle timer: a pass needs the idle interval without tab changes, then as long without input.

void TabGroupingCoordinator::noteTabChange() {
    lastTabChange_ = options_.now();
    if (!automatic.get() || !attached_ || idleWaiting_ || options_.idleInterval <= 0) return;
    idleWaiting_ = true;
    idleCheck(idleGeneration_.next());
}

void TabGroupingCoordinator::idleCheck(std::uint64_t generation) {
    if (!idleWaiting_ || !idleGeneration_.isCurrent(generation)) return;
    double quiet = seconds(options_.now(), lastTabChange_);
    double idle = quiet < options_.idleInterval ? quiet : options_.inputIdleTime();
    double wait = options_.idleInterval - idle;
    if (wait > 0) {
        options_.sleep(std::max(wait, 0.05), life_.guard([this, generation] { idleCheck(generation); }));
        return;
    }
    idleWaiting_ = false;
    bringUpToDate();
    refresh(RefreshReason::idle);
}

// State upkeep and the file.

void TabGroupingCoordinator::publish() {
    groups.set(state_.groups);
    groupedAt.set(state_.groupedAt);
    sections.set(tab_group_sections::sections(state_, tabs_));
}

void TabGroupingCoordinator::commit() {
    state_ = tab_group_sections::reconcile(state_, tabs_);
    scheduleSave();
    publish();
}

void TabGroupingCoordinator::scheduleSave() {
    saveTimer_.once(std::chrono::milliseconds(300), life_.guard([this] { persist(false); }));
}

void TabGroupingCoordinator::persist(bool synchronously) {
    saveTimer_.cancel();
    if (!writable_) return;
    auto job = [bytes = tab_grouping_file::encode(state_), file = options_.file, write = options_.write] {
        try {
            write(bytes, file);
        } catch (const std::exception& error) {
            g_warning("Vesk tab groups: the grouping state was not saved: %s", error.what());
        }
    };
    saveQueue_.async(std::move(job));
    if (synchronously) saveQueue_.flush();
}

void TabGroupingCoordinator::takeTabs() {
    if (liveBrowsers().empty()) return;
    tabs_ = snapshotAll();
    auto next = tab_group_sections::reconcile(state_, tabs_);
    if (next != state_) {
        state_ = std::move(next);
        scheduleSave();
    }
    publish();
}

std::vector<GroupableTab> TabGroupingCoordinator::groupable() const {
    std::vector<GroupableTab> result;
    for (const auto& tab : tabs_) {
        if (isGroupable(tab)) result.push_back(tab);
    }
    return result;
}

// Passes.

void TabGroupingCoordinator::refresh(RefreshReason) {
    if (!automatic.get() || !attached_ || !activity.get().isIdle()) return;
    Date now = options_.now();
    if (automaticPausedUntil_ && *automaticPausedUntil_ > now) return;
    auto candidates = groupable();
    auto placed = state_.placedIDs();
    bool waiting = std::any_of(candidates.begin(), candidates.end(), [&](const GroupableTab& tab) {
        return !placed.contains(tab.id) && (!tab.isLoading || seconds(now, tab.urlChangedAt) >= kSettledAfter);
    });
    if (!waiting || candidates.size() < kAutomaticMinimum) return;
    if (state_.groups.empty() && state_.signature == tab_clustering::signature(candidates)) return;
    start(Pass::assign, true);
}

void TabGroupingCoordinator::start(Pass pass, bool automaticStart) {
    if (activity.get().kind == Activity::Kind::regrouping) return;
    if (activity.get().kind == Activity::Kind::assigning) {
        if (pass == Pass::assign || automaticStart) return;
        stopPass();
    }
    takeTabs();
    auto candidates = groupable();
    if (pass == Pass::assign && state_.groups.empty()) pass = Pass::regroup;
    auto generation = passGeneration_.next();
    beforeRegroup_.reset();
    canUndoRegroup.set(false);
    Date now = options_.now();
    if (pass == Pass::regroup) {
        if (candidates.empty()) {
            activity.set({});
            return;
        }
        if (candidates.size() > kRegroupLimit) {
            activity.set({});
            automaticPausedUntil_ = after(now, 600);
            failure.set(Failure{"Grouping takes up to " + std::to_string(kRegroupLimit) +
                                    " pages at a time. Close some tabs, then group again.",
                                std::nullopt, true});
            return;
        }
        failure.set(std::nullopt);
        sortInPassOrder(candidates);
        activity.set({Activity::Kind::regrouping, int(candidates.size())});
        runRegroup(std::move(candidates), generation);
        return;
    }
    auto placed = state_.placedIDs();
    std::erase_if(candidates, [&](const GroupableTab& tab) {
        if (placed.contains(tab.id)) return true;
        return automaticStart && tab.isLoading && seconds(now, tab.urlChangedAt) < kSettledAfter;
    });
    if (candidates.empty()) {
        activity.set({});
        return;
    }
    failure.set(std::nullopt);
    sortInPassOrder(candidates);
    if (candidates.size() > kAssignmentLimit) candidates.resize(kAssignmentLimit);
    activity.set({Activity::Kind::assigning, int(candidates.size())});
    runAssignment(std::move(candidates), generation);
}

void TabGroupingCoordinator::retry() {
    if (!failure.get()) return;
    start(failure.get()->fullRegroup ? Pass::regroup : Pass::assign, false);
}

void TabGroupingCoordinator::runRegroup(std::vector<GroupableTab> sent, std::uint64_t generation) {
    auto built = tab_clustering::payload(sent);
    std::string hints = tab_clustering::manualHints(hintTabs(sent, *inputFilter), state_.hints);
    auto screened = clusterPayloads(*inputFilter, built.payloads, ModelInputSite::tabGrouping);
    std::string prompt = tab_clustering::clusteringPrompt(screened, hints);
    inputFilter->record(ModelInputSite::tabGrouping, 0);
    std::string signature = tab_clustering::signature(sent);
    auto requestedURLs = requestedURLsOf(sent);
    auto call = client_.classify(
        prompt, tab_clustering::kClusteringSchema, IntelligenceOperation::tabGrouping,
        life_.guard([this, generation, ids = built.ids, requestedURLs, signature](IntelligenceResult result) {
            auto object = readAnswer(result, generation, true, tab_clustering::isClusteringAnswer);
            if (!object) return;
            if (!applyRegroup(tab_clustering::normalizeClusters(*object, keysOf(ids)), ids, requestedURLs, signature))
                return finishUnreadable(generation, UnreadableAnswer::kNoGroups, std::get<std::string>(result), true);
            finishPass(generation, nullptr, true);
        }));
    if (passGeneration_.isCurrent(generation) && !activity.get().isIdle()) passCall_ = call;
}

void TabGroupingCoordinator::finishUnreadable(std::uint64_t generation, const char* problem, std::string_view answer,
                                              bool fullRegroup) {
    finishPass(generation, std::make_exception_ptr(UnreadableAnswer(problem, answer)), fullRegroup);
}

std::optional<Json> TabGroupingCoordinator::readAnswer(const IntelligenceResult& result, std::uint64_t generation,
                                                       bool fullRegroup, bool (*fits)(const Json&)) {
    if (auto* error = std::get_if<std::exception_ptr>(&result)) {
        finishPass(generation, *error, fullRegroup);
        return std::nullopt;
    }
    if (!passGeneration_.isCurrent(generation)) return std::nullopt;
    const std::string& answer = std::get<std::string>(result);
    auto object = tab_clustering::extractJSONObject(answer);
    if (object && fits(*object)) return object;
    const char* problem = object ? UnreadableAnswer::kWrongShape : UnreadableAnswer::kNoJSON;
    finishUnreadable(generation, problem, answer, fullRegroup);
    return std::nullopt;
}

void TabGroupingCoordinator::runAssignment(std::vector<GroupableTab> sent, std::uint64_t generation) {
    auto request = assignmentRequest(sent, tabs_, state_, *inputFilter);
    auto requestedURLs = requestedURLsOf(sent);
    std::vector<std::int64_t> validTabIDs;
    for (const auto& item : request.payloads) validTabIDs.push_back(item.id);
    auto call = client_.classify(
        request.prompt, tab_clustering::kAssignmentSchema, IntelligenceOperation::tabAssignment,
        life_.guard([this, generation, ids = request.ids, groupIDs = request.groupIDs, requestedURLs,
                     validTabIDs](IntelligenceResult result) {
            auto object = readAnswer(result, generation, false, tab_clustering::isAssignmentAnswer);
            if (!object) return;
            auto normalized = tab_clustering::normalizeAssignment(*object, validTabIDs, keysOf(groupIDs));
            applyAssignment(normalized, ids, groupIDs, requestedURLs);
            finishPass(generation, nullptr, false);
        }));
    if (passGeneration_.isCurrent(generation) && !activity.get().isIdle()) passCall_ = call;
}

void TabGroupingCoordinator::finishPass(std::uint64_t generation, std::exception_ptr error, bool fullRegroup) {
    if (!passGeneration_.isCurrent(generation)) return;
    passCall_.reset();
    activity.set({});
    if (!error) {
        failureBackoff_ = kFirstBackoff;
        automaticPausedUntil_.reset();
    } else if (!isCancellation(error)) {
        auto [description, response] = describe(error);
        std::string message(graphemes::prefix(unicode::trimmed(description), 400));
        failure.set(Failure{"Tabs were not grouped. " + message, response, fullRegroup});
        automaticPausedUntil_ = after(options_.now(), failureBackoff_);
        failureBackoff_ = std::min(failureBackoff_ * 2, kLongestBackoff);
    }
    publish();
}

void TabGroupingCoordinator::stopPass() {
    if (auto call = std::exchange(passCall_, nullptr)) call->cancel();
}

void TabGroupingCoordinator::cancel() {
    passGeneration_.invalidate();
    stopPass();
    activity.set({});
    automaticPausedUntil_ = after(options_.now(), 60);
}

void TabGroupingCoordinator::undoRegroup() {
    if (!beforeRegroup_ || !activity.get().isIdle()) return;
    state_ = std::move(*beforeRegroup_);
    beforeRegroup_.reset();
    canUndoRegroup.set(false);
    commit();
}

// Applying answers.

bool TabGroupingCoordinator::usable(const std::string& tabID, const std::map<std::string, std::string>& requestedURLs) const {
    auto tab = std::find_if(tabs_.begin(), tabs_.end(), [&](const GroupableTab& t) { return t.id == tabID; });
    if (tab == tabs_.end() || !isGroupable(*tab)) return false;
    auto requested = requestedURLs.find(tabID);
    return requested != requestedURLs.end() && requested->second == tab_clustering::normalizeURL(tab->url);
}

std::map<std::size_t, std::size_t> TabGroupingCoordinator::matchGroups(const std::vector<TabGroup>& previous,
                                                                       const std::vector<std::vector<std::string>>& proposed) {
    struct Candidate {
        std::size_t proposed, previous, overlap;
    };
    std::vector<Candidate> candidates;
    for (std::size_t n = 0; n < proposed.size(); ++n) {
        std::set<std::string> cluster(proposed[n].begin(), proposed[n].end());
        for (std::size_t o = 0; o < previous.size(); ++o) {
            std::set<std::string> group(previous[o].tabIDs.begin(), previous[o].tabIDs.end());
            std::size_t overlap = std::count_if(group.begin(), group.end(), [&](const auto& id) { return cluster.contains(id); });
            if (overlap > 0 && 2 * overlap >= std::max(group.size(), cluster.size())) candidates.push_back({n, o, overlap});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.overlap != b.overlap) return a.overlap > b.overlap;
        if (a.proposed != b.proposed) return a.proposed < b.proposed;
        return a.previous < b.previous;
    });
    std::map<std::size_t, std::size_t> pairs;
    std::set<std::size_t> taken;
    for (const auto& candidate : candidates) {
        if (pairs.contains(candidate.proposed) || taken.contains(candidate.previous)) continue;
        pairs[candidate.proposed] = candidate.previous;
        taken.insert(candidate.previous);
    }
    return pairs;
}

bool TabGroupingCoordinator::applyRegroup(const NormalizedClusters& clusters,
                                          const std::map<std::int64_t, std::string>& ids,
                                          const std::map<std::string, std::string>& requestedURLs,
                                          const std::string& signature) {
    if (!liveBrowsers().empty()) tabs_ = snapshotAll();
    auto resolve = [&](const std::vector<std::int64_t>& payloadIDs) {
        std::vector<std::string> tabIDs;
        for (auto payloadID : payloadIDs) {
            auto found = ids.find(payloadID);
            if (found != ids.end() && usable(found->second, requestedURLs)) tabIDs.push_back(found->second);
        }
        return tabIDs;
    };
    std::vector<const ProposedCluster*> kept;
    std::vector<std::vector<std::string>> resolved;
    for (const auto& cluster : clusters.clusters) {
        auto tabIDs = resolve(cluster.tabIDs);
        if (tabIDs.empty()) continue;
        kept.push_back(&cluster);
        resolved.push_back(std::move(tabIDs));
    }
    // An answer that would leave every tab out of a group does not take the user's groups away.
    if (kept.empty() && !state_.groups.empty()) return false;
    auto pairs = matchGroups(state_.groups, resolved);
    std::vector<std::pair<std::size_t, TabGroup>> ordered;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const ProposedCluster& cluster = *kept[i];
        TabGroup group;
        std::size_t order = state_.groups.size() + i;
        if (auto paired = pairs.find(i); paired != pairs.end()) {
            group = state_.groups[paired->second];
            order = paired->second;
            if (!group.userNamed) group.name = cluster.name;
        } else {
            group.id = newUUID();
            group.name = cluster.name;
        }
        group.intent = cluster.intent;
        group.rationale = cluster.rationale;
        group.tabIDs = resolved[i];
        group.source = TabGroup::Source::ai;
        group.comparable = cluster.comparable;
        ordered.emplace_back(order, std::move(group));
    }
    beforeRegroup_ = state_;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TabGroup> groupsInOrder;
    for (auto& entry : ordered) groupsInOrder.push_back(std::move(entry.second));
    auto unassigned = resolve(clusters.unassigned);
    auto place = [&](const std::string& tabID) {
        state_.placedURLs[tabID] = requestedURLs.at(tabID);
        state_.formerGroups.erase(tabID);
    };
    for (const auto& group : groupsInOrder) {
        for (const auto& tabID : group.tabIDs) place(tabID);
    }
    for (const auto& tabID : unassigned) place(tabID);
    state_.groups = std::move(groupsInOrder);
    state_.unassigned = std::move(unassigned);
    state_.signature = signature;
    state_.groupedAt = options_.now();
    canUndoRegroup.set(true);
    commit();
    return true;
}

void TabGroupingCoordinator::applyAssignment(const NormalizedAssignment& normalized,
                                             const std::map<std::int64_t, std::string>& ids,
                                             const std::map<std::int64_t, std::string>& groupIDs,
                                             const std::map<std::string, std::string>& requestedURLs) {
    if (!liveBrowsers().empty()) tabs_ = snapshotAll();
    const auto placed = state_.placedIDs();
    std::set<std::string> placedNow;
    auto waiting = [&](std::int64_t payloadID) -> std::optional<std::string> {
        auto found = ids.find(payloadID);
        if (found == ids.end() || placed.contains(found->second) || !usable(found->second, requestedURLs)) return std::nullopt;
        return found->second;
    };
    auto place = [&](const std::string& tabID) {
        placedNow.insert(tabID);
        state_.placedURLs[tabID] = requestedURLs.at(tabID);
        state_.formerGroups.erase(tabID);
    };
    auto groupWithID = [&](const std::string& groupID) -> TabGroup* {
        auto found = std::find_if(state_.groups.begin(), state_.groups.end(), [&](const TabGroup& g) { return g.id == groupID; });
        return found == state_.groups.end() ? nullptr : &*found;
    };
    for (const auto& [payloadTab, payloadGroup] : normalized.assignments) {
        auto tabID = waiting(payloadTab);
        auto groupID = groupIDs.find(payloadGroup);
        if (!tabID || groupID == groupIDs.end()) continue;
        TabGroup* group = groupWithID(groupID->second);
        if (!group) continue;
        group->tabIDs.push_back(*tabID);
        place(*tabID);
    }
    auto key = [](const std::string& name) { return unicode::lowercased(unicode::trimmed(name)); };
    for (const auto& cluster : normalized.newClusters) {
        std::vector<std::string> tabIDs;
        for (auto payloadID : cluster.tabIDs) {
            auto tabID = waiting(payloadID);
            if (tabID && !placedNow.contains(*tabID)) tabIDs.push_back(*tabID);
        }
        if (tabIDs.empty()) continue;
        auto same = std::find_if(state_.groups.begin(), state_.groups.end(),
                                 [&](const TabGroup& g) { return key(g.name) == key(cluster.name); });
        if (same != state_.groups.end()) {
            same->tabIDs.insert(same->tabIDs.end(), tabIDs.begin(), tabIDs.end());
        } else {
            TabGroup group;
            group.id = newUUID();
            group.name = cluster.name;
            group.intent = cluster.intent;
            group.rationale = cluster.rationale;
            group.tabIDs = tabIDs;
            state_.groups.push_back(std::move(group));
        }
        for (const auto& tabID : tabIDs) place(tabID);
    }
    for (auto payloadID : normalized.unassigned) {
        auto tabID = waiting(payloadID);
        if (!tabID || placedNow.contains(*tabID)) continue;
        state_.unassigned.push_back(*tabID);
        place(*tabID);
    }
    state_.groupedAt = options_.now();
    commit();
}

TabGroupingCoordinator::AssignmentRequest TabGroupingCoordinator::assignmentRequest(
    const std::vector<GroupableTab>& requested, const std::vector<GroupableTab>& tabs, const TabGroupingState& state,
    ModelInputFilter& filter) {
    auto built = tab_clustering::payload(requested);
    auto payloads = clusterPayloads(filter, built.payloads, ModelInputSite::tabAssignment);
    std::map<std::string, std::size_t> position;
    std::map<std::string, std::string> titles;
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        position.emplace(tabs[i].id, i);
        titles.emplace(tabs[i].id, tabs[i].title);
    }
    AssignmentRequest request;
    std::vector<ClusterGroupListing> listing;
    std::map<std::string, std::int64_t> groupNumber;
    std::map<std::string, std::int64_t> groupOfTab;
    for (std::size_t i = 0; i < state.groups.size(); ++i) {
        const TabGroup& group = state.groups[i];
        std::int64_t number = 1001 + std::int64_t(i);
        request.groupIDs[number] = group.id;
        groupNumber.emplace(group.id, number);
        std::vector<std::string> present;
        for (const auto& id : group.tabIDs) {
            if (position.contains(id)) present.push_back(id);
        }
        std::stable_sort(present.begin(), present.end(), [&](const auto& a, const auto& b) { return position[a] < position[b]; });
        ClusterGroupListing entry{number, group.name, group.intent, {}};
        for (std::size_t k = 0; k < present.size() && k < 3; ++k) entry.titles.push_back(titles[present[k]]);
        listing.push_back(std::move(entry));
    }
    for (const auto& group : state.groups) {
        for (const auto& id : group.tabIDs) groupOfTab.emplace(id, groupNumber[group.id]);
    }
    for (std::size_t k = 0; k < payloads.size(); ++k) {
        ClusterTabPayload& item = payloads[k];
        const GroupableTab& tab = requested[k];
        if (!item.openerTitle && tab.openerID && titles.contains(*tab.openerID)) {
            item.openerTitle = std::string(graphemes::prefix(titles[*tab.openerID], 300));
        }
        if (tab.openerID && groupOfTab.contains(*tab.openerID)) item.openerGroupId = groupOfTab[*tab.openerID];
        if (auto former = state.formerGroups.find(tab.id); former != state.formerGroups.end()) {
            if (auto number = groupNumber.find(former->second); number != groupNumber.end()) {
                item.previousGroupId = number->second;
            }
        }
        item.incremental = true;
    }
    std::vector<GroupableTab> hintSource;
    for (const auto& tab : tabs) {
        if (isGroupable(tab)) hintSource.push_back(tab);
    }
    sortInPassOrder(hintSource);
    std::string hints = tab_clustering::manualHints(hintTabs(hintSource, filter), state.hints);
    request.prompt = tab_clustering::assignmentPrompt(listing, payloads, hints);
    filter.record(ModelInputSite::tabAssignment, 0);
    request.payloads = std::move(payloads);
    request.ids = std::move(built.ids);
    return request;
}

// Group actions and the end.

void TabGroupingCoordinator::closeTabs(const std::string& groupID, const std::shared_ptr<BrowserModel>& window) {
    auto live = liveBrowsers();
    if (live.empty()) return;
    auto group = std::find_if(state_.groups.begin(), state_.groups.end(), [&](const TabGroup& g) { return g.id == groupID; });
    if (group == state_.groups.end()) return;
    auto tabIDs = group->tabIDs;
    for (const auto& model : live) {
        if (window && window != model) continue;
        for (const auto& id : tabIDs) {
            auto tabs = model->tabs.get();
            auto tab = std::find_if(tabs.begin(), tabs.end(), [&](const TabPointer& t) { return t->id() == id; });
            if (tab != tabs.end()) model->close(*tab, false);
        }
    }
    update(snapshotAll());
}

void TabGroupingCoordinator::clearSavedGroups() {
    passGeneration_.invalidate();
    stopPass();
    activity.set({});
    failure.set(std::nullopt);
    state_ = TabGroupingState{};
    automaticPausedUntil_.reset();
    failureBackoff_ = kFirstBackoff;
    // The undo copy would bring back what the user just cleared.
    beforeRegroup_.reset();
    canUndoRegroup.set(false);
    tabsDirty_ = true;
    publish();
    persist(true);
}

void TabGroupingCoordinator::shutdown() {
    passGeneration_.invalidate();
    stopPass();
    stopIdleTimer();
    activity.set({});
    persist(true);
}

}  // namespace vesk
