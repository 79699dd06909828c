/*
 * Takes a comparison from picked tabs to a stored table. `compare` finds or makes the thread and
 * `run` starts a task, under which `perform` reads the pages side by side; the last page to answer
 * leads to `readingEnded`, which filters the pages and asks the agent, and `answered` checks and
 * stores the result. `tasks_` holds the current task per thread, and a newer run cancels the older
 * one. Callbacks test the task's `cancelled` flag because an answer may arrive after a cancel.
 * `activity` is set to reading at the start and cleared or turned into a notice at the end.
 */
#include "core/comparison/tab_comparison_model.h"

#include <algorithm>
#include <set>

#include <glib.h>

#include "core/agents/agent_run.h"
#include "core/base/identifiers.h"
#include "core/comparison/comparison_answer.h"
#include "core/comparison/comparison_prompt.h"
#include "core/comparison/comparison_task.h"
#include "core/toasts/announcement.h"

namespace vesk {

using namespace std::chrono_literals;
using tab_comparison::Extract;

// A run from reading the pages to storing the answer.
struct TabComparisonModel::Reading {
    std::string threadID;
    // Left untouched by the run, since a refresh diffs the new rows against it and a failed run
    // falls back on its rows.
    Comparison comparison;  // as the run found it
    std::weak_ptr<BrowserModel> browser;
    bool refresh = false;
    std::shared_ptr<Task> task;
    std::vector<Comparison::Tab> tabs;  // prepared: flags reset, address and title as the window has them
    std::map<std::string, Extract> extracts;
    std::size_t pending = 0;
    std::vector<tab_comparison::SentTab> sent;
    Comparison working;
};

namespace {

constexpr auto kPageWait = 8s;
constexpr auto kPagePoll = 100ms;
constexpr auto kHighlightPoll = 50ms;
constexpr auto kHighlightKept = 2s;
constexpr auto kReloadFirstLook = 300ms;
constexpr std::size_t kTotalBudget = 48'000;
constexpr std::size_t kPageBudget = 10'000;

TabPointer tabWithID(const BrowserModel& browser, const std::string& id) {
    for (const auto& tab : browser.tabs.get())
        if (tab->id() == id) return tab;
    return nullptr;
}

bool isWebAddress(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    const char* scheme = g_uri_get_scheme(uri);
    bool web = g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0;
    g_uri_unref(uri);
    return web;
}

std::string countOf(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void announce(const std::string& text) { announcement::post(text, announcement::kMedium); }

}  // namespace

TabComparisonModel::TabComparisonModel(Services services) : services_(std::move(services)) {}

TabComparisonModel::~TabComparisonModel() { cancelAll(); }

std::optional<std::string> TabComparisonModel::compare(const std::vector<std::string>& tabIDs,
                                                       const std::shared_ptr<BrowserModel>& browser) {
    if (!browser || browser->mode() == BrowsingMode::private_) return std::nullopt;
    std::vector<TabPointer> kept;
    for (const auto& id : tabIDs) {
        TabPointer tab = tabWithID(*browser, id);
        // Tabs that are gone, have no address or belong to an agent drop out silently, and the
        // limits below count what is left.
        if (tab && !tab->url.get().empty() && !tab->agentOwner) kept.push_back(tab);
    }
    if (kept.size() < kMinTabs || kept.size() > kMaxTabs) return std::nullopt;

    std::vector<Comparison::Tab> tabs;
    std::set<std::string> ids;
    for (const auto& tab : kept) {
        tabs.push_back({"T" + std::to_string(tabs.size() + 1), tab->id(), tab->url.get(), tab->title.get(), false, std::nullopt});
        ids.insert(tab->id());
    }
    std::optional<std::string> threadID;
    for (const auto& thread : services_.hub.threads.get()) {
        // An earlier attempt over the same tabs is reused only while it has no rows and no turns.
        // Sets of ids are compared, so the same tabs picked in another order still match.
        if (!thread.comparison || !thread.comparison->rows.empty() || !thread.turns.empty()) continue;
        std::set<std::string> compared;
        for (const auto& tab : thread.comparison->tabs) compared.insert(tab.tabID);
        if (compared == ids) {
            threadID = thread.id;
            break;
        }
    }
    if (!threadID) {
        Comparison made{.id = newUUID(), .subject = "Compare " + std::to_string(tabs.size()), .tabs = tabs, .createdAt = now()};
        threadID = services_.hub.startComparison(made, services_.provider());
    }
    services_.hub.selectedThreadID.set(threadID);
    if (services_.showThreadsPanel) services_.showThreadsPanel();
    run(*threadID, browser, false);
    return threadID;
}

void TabComparisonModel::run(const std::string& threadID, const std::shared_ptr<BrowserModel>& browser, bool refresh) {
    const AgentThread* thread = services_.hub.thread(threadID);
    if (!thread || !thread->comparison || !browser) return;
    const Comparison comparison = *thread->comparison;  // observers of `activity` may change the hub
    // The old task is cancelled before the availability test, so even a run that ends in the
    // sign-in notice stops earlier work.
    if (auto running = tasks_.find(threadID); running != tasks_.end()) running->second->cancel();
    if (services_.availability() == IntelligenceAvailability::unavailable) {
        setActivity(threadID, Activity{Activity::Kind::signIn});
        return;
    }
    auto task = std::make_shared<Task>();
    tasks_[threadID] = task;
    setActivity(threadID, Activity::reading(static_cast<int>(comparison.tabs.size())));
    perform(threadID, comparison, browser, refresh, task);
}

void TabComparisonModel::retry(const std::string& threadID, const std::shared_ptr<BrowserModel>& browser) {
    const AgentThread* thread = services_.hub.thread(threadID);
    bool refresh = thread && thread->comparison && !thread->comparison->rows.empty();
    run(threadID, browser, refresh);
}

void TabComparisonModel::reload(const std::string& ref, const std::string& threadID,
                                const std::shared_ptr<BrowserModel>& browser) {
    const AgentThread* thread = services_.hub.thread(threadID);
    const Comparison::Tab* compared = thread && thread->comparison ? thread->comparison->tab(ref) : nullptr;
    TabPointer tab = compared && browser ? tabWithID(*browser, compared->tabID) : nullptr;
    if (!tab) return;
    tab->reload();
    std::erase_if(followUps_, [](const auto& task) { return task->cancelled; });
    auto task = followUps_.emplace_back(std::make_shared<Task>());
    std::weak_ptr<BrowserModel> window = browser;
    std::weak_ptr<Task> owner = task;
    auto started = std::chrono::steady_clock::now();
    // The first look waits 300 ms to give the reload time to raise `loading`; an earlier look
    // could take the old page for the loaded one.
    task->timer().once(kReloadFirstLook, [this, owner, tab, threadID, window, started] {
        auto current = owner.lock();
        if (!current || current->cancelled) return;
        // The 8 s limit counts from the reload: after a first look at 300 ms about 7.7 s remain.
        // With nothing left, the clamp to 0 sends a late look straight to the retry.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kPageWait - (std::chrono::steady_clock::now() - started));
        waitWhile([tab] { return tab->loading.get(); }, std::max(left, 0ms), kPagePoll, current, [this, owner, threadID, window] {
            // Only the flag is set, since `cancel()` would destroy the timer whose callback may be
            // running at this point.
            if (auto done = owner.lock()) done->cancelled = true;  // pruned with the next follow-up
            if (auto shown = window.lock()) retry(threadID, shown);
        });
    });
}

void TabComparisonModel::cancelAll() {
    // Tasks are cancelled before the containers are cleared, because callbacks may still hold a
    // task and need to see its flag.
    for (auto& [id, task] : tasks_) task->cancel();
    for (auto& [id, task] : clearTasks_) task->cancel();
    for (auto& task : followUps_) task->cancel();
    tasks_.clear();
    clearTasks_.clear();
    followUps_.clear();
}

void TabComparisonModel::waitWhile(std::function<bool()> busy, std::chrono::milliseconds limit,
                                   std::chrono::milliseconds interval, const std::shared_ptr<Task>& task,
                                   std::function<void()> then) {
    // With nothing to wait for, `then` runs inside this call, so callers must have their state
    // ready before they call.
    if (!busy() || limit <= 0ms) {
        then();
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    // The reference survives growth of the task's timer list, which holds pointers. The callback
    // takes the task weakly because the task owns the timer, and a strong pointer would keep both
    // alive.
    OwnedTimer& timer = task->timer();
    std::weak_ptr<Task> owner = task;
    timer.repeat(interval, [&timer, owner, busy = std::move(busy), then = std::move(then), deadline] {
        auto alive = owner.lock();
        if (!alive || alive->cancelled) return;
        if (busy() && std::chrono::steady_clock::now() < deadline) return;
        timer.cancel();
        then();
    });
}

void TabComparisonModel::readPage(const Comparison::Tab& compared, BrowserModel& browser, const std::shared_ptr<Task>& task,
                                  ComparisonPages::Extracted done) {
    TabPointer tab = tabWithID(browser, compared.tabID);
    // An open tab is read in place; one that is closed or has no web view is read from its address
    // in a hidden page.
    if (tab && tab->webView) {
        waitWhile([tab] { return tab->loading.get(); }, kPageWait, kPagePoll, task, [this, tab, done] {
            // Also reached when the 8 s run out, in which case the page is read as far as it has
            // loaded.
            if (tab->pageFailure.get()) done(std::nullopt);
            else services_.pages.readTab(tab, done);
        });
        return;
    }
    if (!isWebAddress(compared.url)) {
        done(std::nullopt);
        return;
    }
    auto read = services_.pages.readAddress(compared.url, task->life.guard(std::move(done)));
    // A task cancelled during the call has already emptied its list, so the new read is dropped
    // here instead of being kept.
    if (read && !task->cancelled) task->reads.push_back(std::move(read));
}

void TabComparisonModel::perform(const std::string& threadID, const Comparison& comparison,
                                 const std::shared_ptr<BrowserModel>& browser, bool refresh, const std::shared_ptr<Task>& task) {
    auto reading = std::make_shared<Reading>();
    reading->threadID = threadID;
    reading->comparison = comparison;
    reading->browser = browser;
    reading->refresh = refresh;
    reading->task = task;
    for (Comparison::Tab tab : comparison.tabs) {
        tab.failed = false;
        tab.leftOut.reset();
        if (TabPointer open = tabWithID(*browser, tab.tabID)) {
            tab.url = open->url.get();
            tab.title = open->title.get();
        }
        reading->tabs.push_back(std::move(tab));
    }
    // Set to the full count before the first read, because a page can answer at once. If it were
    // counted up read by read, three tabs with an unreadable first one would end the reading after
    // that one.
    reading->pending = reading->tabs.size();
    // Loops over a copy because the last answer may arrive inside `readPage`, and `readingEnded`
    // then edits `reading->tabs`.
    for (const auto& tab : std::vector<Comparison::Tab>(reading->tabs)) {
        readPage(tab, *browser, task, [this, reading, ref = tab.ref](std::optional<Extract> page) {
            if (reading->task->cancelled) return;
            if (page) reading->extracts.emplace(ref, std::move(*page));
            if (--reading->pending == 0) readingEnded(reading);
        });
    }
}

void TabComparisonModel::readingEnded(const std::shared_ptr<Reading>& reading) {
    auto browser = reading->browser.lock();
    for (auto& tab : reading->tabs) {
        auto found = reading->extracts.find(tab.ref);
        // A missing extract is the sole sign of a failed read.
        if (found == reading->extracts.end()) tab.failed = true;
        else if (!found->second.title.empty()) tab.title = found->second.title;
    }
    // Two pages get 10,000 characters each, as their share of 24,000 is above the cap; six pages
    // get 48,000 / 6 = 8,000. The `max` avoids a division by zero when no page was read.
    std::size_t budget = std::min(kPageBudget, kTotalBudget / std::max<std::size_t>(1, reading->extracts.size()));
    auto& detector = services_.inputFilter.detector();
    std::vector<std::pair<const Comparison::Tab*, PageContext>> pairs;
    std::vector<PageContext> contexts;
    for (const auto& tab : reading->tabs) {
        auto found = reading->extracts.find(tab.ref);
        if (found == reading->extracts.end()) continue;
        const Extract& page = found->second;
        TabPointer open = browser ? tabWithID(*browser, tab.tabID) : nullptr;
        PageContext context{.url = tab.url, .title = tab.title, .text = tab_comparison::rankedText(page, budget)};
        if (open && open->isPrivate) context.isPrivate = true;
        // One signal is enough: the script's finding, the open tab's flag, or the detector's
        // verdict on the address the page itself reported, which may differ from the tab's.
        if (page.sensitive || (open && open->isSensitivePage.get()) || detector.isSensitive(page.url)) context.isSensitive = true;
        pairs.emplace_back(&tab, context);
        contexts.push_back(std::move(context));
    }
    auto kept = services_.inputFilter.pages(contexts, ModelInputSite::compareTable).kept;
    std::set<std::string> withheld;
    std::size_t next = 0;
    for (const auto& [tab, context] : pairs) {
        // Walks both lists in step, which relies on the filter keeping the order and the texts. If
        // A, B and C go in and A and C come out, B fails to match C and is withheld, then C
        // matches.
        if (next < kept.size() && kept[next].url == context.url && kept[next].title == context.title &&
            kept[next].text == context.text) {
            reading->sent.push_back({tab->ref, context.title, context.url, context.text});
            ++next;
        } else {
            withheld.insert(tab->ref);
        }
    }
    // Starting from the record as found keeps its rows in place until a new table replaces them.
    Comparison& working = reading->working = reading->comparison;
    working.tabs = reading->tabs;
    working.leftOut.clear();
    for (auto& tab : working.tabs) {
        if (withheld.contains(tab.ref)) tab.leftOut = true;
        if (tab.isLeftOut()) working.leftOut.push_back(tab_comparison::site(tab.url));
    }

    // With fewer than two pages to send the agent is not asked, but the flags are still saved so
    // that the section can show why.
    if (reading->sent.size() < kMinTabs) {
        // A refresh that cannot go on keeps the table it already had.
        if (!reading->refresh || reading->comparison.rows.empty()) working.rows.clear();
        save(working, reading->threadID);
        setActivity(reading->threadID, std::nullopt);
        finishTask(reading->threadID);
        std::vector<std::string> unread;
        for (const auto& column : working.columns())
            if (column.failed) unread.push_back(tab_comparison::site(column.url));
        // When fewer than two pages were readable, failed reads are named as the reason if there
        // are any; otherwise the left-out pages are.
        if (working.readTabs().size() < kMinTabs && !unread.empty()) announce("Couldn’t read " + tab_comparison::sites(unread) + ".");
        else announce("Left out " + tab_comparison::sites(working.leftOut) + ".");
        return;
    }
    services_.inputFilter.record(ModelInputSite::compareTable, 0);
    reading->task->call = services_.client.classify(
        tab_comparison::prompt(reading->sent), std::string(tab_comparison::answerSchema()), IntelligenceOperation::compareTable,
        [this, reading](IntelligenceResult result) {
            if (reading->task->cancelled) return;
            reading->task->call = nullptr;
            answered(reading, std::move(result));
        });
}

void TabComparisonModel::answered(const std::shared_ptr<Reading>& reading, IntelligenceResult result) {
    const std::string& threadID = reading->threadID;
    if (auto* error = std::get_if<std::exception_ptr>(&result)) {
        try {
            std::rethrow_exception(*error);
        } catch (const AgentCancelledError&) {
            // Stopped from elsewhere (the runtime ended its processes): no table, no failure.
            auto current = activity.get().find(threadID);
            // Clears only a reading state; a notice already set for the thread stays.
            if (current != activity.get().end() && current->second.kind == Activity::Kind::reading) setActivity(threadID, std::nullopt);
            finishTask(threadID);
        } catch (...) {
            failed(*reading);
        }
        return;
    }
    auto checked = tab_comparison::validate(std::get<std::string>(result), reading->sent);
    if (std::holds_alternative<tab_comparison::Failure>(checked)) {
        failed(*reading);
        return;
    }
    auto& answer = std::get<tab_comparison::Answer>(checked);
    Comparison& working = reading->working;
    std::vector<Comparison::Row> rows;
    for (auto& row : answer.rows) {
        // Gives each row a cell for every column, empty where the answer had none, so that rows
        // line up even for pages that were not sent.
        for (const auto& column : working.columns())
            if (!row.cell(column.ref)) row.cells.push_back({.tab = column.ref});
        rows.push_back(std::move(row));
    }
    // A refresh over an empty table counts as a first comparison: there is nothing to diff, so
    // `createdAt` is set and no changes are counted.
    if (reading->refresh && !reading->comparison.rows.empty()) {
        auto diffed = tab_comparison::diff(std::move(rows), reading->comparison.rows, reading->tabs, reading->comparison.tabs);
        working.previous = reading->comparison.rows;
        working.changes = diffed.changes;
        working.refreshedAt = now();
        rows = std::move(diffed.rows);
    } else {
        working.createdAt = now();
    }
    working.rows = std::move(rows);
    working.subject = answer.subject;
    working.summary = answer.summary;
    // Saved before the activity is cleared: an observer that found no activity and still no rows
    // would show the failure notice.
    save(working, threadID);
    services_.hub.rename(threadID, working.subject);
    setActivity(threadID, std::nullopt);
    announce("Comparison ready: " + working.subject + ", " + countOf(working.rows.size(), "row", "rows") + ".");
    finishTask(threadID);
}

// `working` still carries the old rows here, so a failed refresh stores the new flags without
// losing the table.
void TabComparisonModel::failed(const Reading& reading) {
    save(reading.working, reading.threadID);
    setActivity(reading.threadID, Activity{Activity::Kind::failed});
    announce("Couldn’t compare just now.");
    finishTask(reading.threadID);
}

void TabComparisonModel::save(const Comparison& comparison, const std::string& threadID) {
    services_.hub.updateComparison(threadID, [&](Comparison& stored) { stored = comparison; });
}

void TabComparisonModel::setActivity(const std::string& threadID, std::optional<Activity> value) {
    auto map = activity.get();
    if (value) map[threadID] = *value;
    else map.erase(threadID);
    activity.set(std::move(map));
}

// Breaks a cycle: the run holds the task, the task holds its timers and reads, and their callbacks
// hold the run. A thread with no task is left alone.
void TabComparisonModel::finishTask(const std::string& threadID) {
    auto found = tasks_.find(threadID);
    if (found == tasks_.end()) return;
    found->second->timers.clear();  // their callbacks hold the run
    found->second->reads.clear();
    tasks_.erase(found);
}

}  // namespace vesk
