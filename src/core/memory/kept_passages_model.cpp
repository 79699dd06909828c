#include "core/memory/kept_passages_model.h"

#include <algorithm>
#include <cmath>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/site/address.h"
#include "core/toasts/announcement.h"

namespace vesk {
namespace {

bool isWebAddress(const std::string& address) {
    auto parts = parseAddress(address);
    return parts && (parts->scheme == "http" || parts->scheme == "https");
}

// Lines that could not be read stay at the head of their file; the user hears of them once.
std::string damagedSentence(const std::vector<std::string>& files) {
    std::string names;
    for (std::size_t i = 0; i < files.size(); ++i) names += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + files[i];
    return "Some kept passages couldn’t be read. They were kept as they are in " + names + ".";
}

}  // namespace

KeptPassagesModel::KeptPassagesModel(std::unique_ptr<KeptPassages> store, ModelInputFilter& inputFilter,
                                     Preferences& defaults, Calendar calendar, std::function<Date()> now)
    : worker_(std::move(store), "kept passages"), inputFilter_(inputFilter), defaults_(defaults), calendar_(std::move(calendar)),
      now_(std::move(now)) {
    // Whole seconds, as passages keep their times: one kept in the model's first second is of this run.
    sessionStart_ = Date(std::chrono::duration<double>(std::floor(now_().time_since_epoch().count())));
    resurfaceEnabled_ = defaults_.get<bool>(kResurfaceKey, true);
    observations_ +=
        inputFilter_.detector().flagged().connect(life_.guard([this](const SiteOrigin& origin) { withhold(origin); }));
}

KeptPassagesModel::~KeptPassagesModel() {
    life_.end();
    observations_.cut();
    worker_.flush();
}

void KeptPassagesModel::flush() { worker_.flush(); }

void KeptPassagesModel::onStore(std::function<void(KeptPassages&)> work, std::function<void(const std::string&)> done) {
    worker_.run(std::move(work), life_.watch(), std::move(done));
}

void KeptPassagesModel::start(std::function<void()> done) {
    if (loaded_) {
        if (done) done();
        return;
    }
    if (done) loadWaiters_.push_back(std::move(done));
    if (loading_) return;
    loading_ = true;
    auto list = std::make_shared<std::vector<KeptPassage>>();
    auto damaged = std::make_shared<std::vector<std::string>>();
    onStore(
        [list, damaged](KeptPassages& store) {
            *list = store.all();
            *damaged = store.damagedFiles();
        },
        [this, list, damaged](const std::string& error) {
            if (error.empty()) {
                setPassages(*list);
                if (!damaged->empty()) storageError.set(damagedSentence(*damaged));
            } else {
                storageError.set("Couldn’t read your kept passages. " + error);
                loadFailed_ = true;
            }
            loaded_ = true;
            for (const auto& [id, weak] : std::map(tabs_)) {
                auto tab = weak.lock();
                if (!tab) continue;
                updateFact(*tab);
                if (!tab->url.get().empty() && !passagesOn(tab->url.get()).empty() && pageOf && pageOf(*tab)) {
                    anchor(tab, true);
                }
            }
            followToday();
            for (auto& waiter : std::exchange(loadWaiters_, {})) waiter();
        });
}

void KeptPassagesModel::setPassages(std::vector<KeptPassage> list) {
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    byURL_.clear();
    byVisit_.clear();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        byURL_[it->url].push_back(*it);
        if (it->visitID) byVisit_[*it->visitID].push_back(*it);
    }
    passages.set(std::move(list));
}

void KeptPassagesModel::keep(const TabPointer& tab, std::function<void()> done) {
    auto finish = [done] {
        if (done) done();
    };
    std::string address = tab->url.get();
    std::shared_ptr<MemoryPage> page = pageOf ? pageOf(*tab) : nullptr;
    if (tab->isPrivate || tab->agentOwner || !page || !isWebAddress(address)) return finish();
    auto alive = life_.watch();
    page->selection(kSelectionLimit, [this, alive, tab, address, finish](std::optional<Json> answer, std::optional<std::string> error) {
        if (alive.isOver()) return finish();
        std::optional<PageQuote> quote;
        if (!error && answer && answer->is_object()) quote = PageQuote::fromScript(*answer);
        if (!quote || tab->url.get() != address) {
            if (notify) notify("Select text, then press Shift+Ctrl+H to keep it.");
            return finish();
        }
        bool truncated = quote->truncated;
        auto existing = passagesOn(address);
        auto match = std::find_if(existing.begin(), existing.end(), [&](const KeptPassage& passage) {
            return passage.start && quote->start && *passage.start == *quote->start && passage.end == quote->end;
        });
        if (match == existing.end()) {
            match = std::find_if(existing.begin(), existing.end(),
                                 [&](const KeptPassage& passage) { return passage.quote == quote->exact; });
        }
        if (match != existing.end()) {
            goTo(*match, tab, [finish] {
                announcement::post("Already kept.", announcement::kMedium);
                finish();
            });
            return;
        }
        KeptPassage passage;
        passage.id = newUUID();
        passage.url = KeptPassages::normalizedURL(address);
        passage.title = tab->title.get();
        if (history) {
            if (auto visit = history->latestVisit(tab->id(), address)) passage.visitID = visit->id;
        }
        passage.quote = quote->exact;
        passage.prefix = quote->prefix;
        passage.suffix = quote->suffix;
        passage.start = quote->start;
        passage.end = quote->end;
        passage.createdAt = Date(std::chrono::duration<double>(std::floor(now_().time_since_epoch().count())));
        if (tab->isSensitivePage.get() || inputFilter_.detector().isSensitive(address)) passage.sensitive = true;
        bool first = existing.empty();
        follow(tab);
        auto list = passages.get();
        list.insert(list.begin(), passage);
        setPassages(std::move(list));
        updateFacts(passage.url);
        anchor(tab, first);
        onStore([passage](KeptPassages& store) { store.add(passage); },
                [this, passage, truncated, finish](const std::string& failure) {
                    if (failure.empty()) {
                        if (truncated && notify) notify("Kept the first 1,000 characters.");
                        announcement::post("Kept. " + std::to_string(passagesOn(passage.url).size()) + " kept on this page.",
                                           announcement::kMedium);
                        return finish();
                    }
                    auto remaining = passages.get();
                    std::erase_if(remaining, [&](const KeptPassage& p) { return p.id == passage.id; });
                    setPassages(std::move(remaining));
                    storageError.set("Couldn’t save the passage. " + failure);
                    refreshTabs(passage.url, finish);
                });
    });
}

void KeptPassagesModel::setResurfaceEnabled(bool enabled) {
    resurfaceEnabled_ = enabled;
    defaults_.set(kResurfaceKey, enabled);
    if (enabled) {
        followToday();
    } else {
        today.set(std::nullopt);
    }
}

void KeptPassagesModel::saveToday(const std::string& day, const std::string& id, bool hidden) {
    defaults_.setJson(kTodayKey, Json{{"day", day}, {"id", id}, {"hidden", hidden}});
}

void KeptPassagesModel::refreshToday() {
    todayAsked_ = true;
    if (loaded_) chooseToday();
}

void KeptPassagesModel::followToday() {
    if (todayAsked_) chooseToday();
}

void KeptPassagesModel::chooseToday() {
    if (!resurfaceEnabled_) return today.set(std::nullopt);
    Date moment = now_();
    std::string day = calendar_.dayKey(moment);
    Json record = defaults_.get<Json>(kTodayKey, Json());
    auto recordDay = json::optionalString(record, "day");
    auto recordID = json::optionalString(record, "id");
    auto hidden = json::optionalBoolean(record, "hidden");
    if (recordDay && recordID && hidden && *recordDay == day) {
        std::optional<KeptPassage> chosen;
        if (!*hidden) {
            for (const auto& passage : passages.get()) {
                if (passage.id == *recordID && !passage.isSensitive()) {
                    chosen = passage;
                    break;
                }
            }
        }
        return today.set(chosen);
    }
    auto due = KeptPassages::due(passages.get(), moment, calendar_);
    if (!due) return today.set(std::nullopt);
    for (int step : KeptPassages::dueSteps(*due, moment, calendar_)) due->resurfaced.push_back(step);
    std::sort(due->resurfaced.begin(), due->resurfaced.end());
    due->resurfaced.erase(std::unique(due->resurfaced.begin(), due->resurfaced.end()), due->resurfaced.end());
    saveToday(day, due->id, false);
    auto list = passages.get();
    for (auto& passage : list) {
        if (passage.id == due->id) passage = *due;
    }
    setPassages(std::move(list));
    today.set(due);
    KeptPassage changed = *due;
    onStore([changed](KeptPassages& store) { store.update({changed}); },
            [this](const std::string& failure) {
                if (!failure.empty()) storageError.set("Couldn’t save the passage. " + failure);
            });
}

void KeptPassagesModel::hideToday() {
    if (!today.get()) return;
    saveToday(calendar_.dayKey(now_()), today.get()->id, true);
    today.set(std::nullopt);
}

}  // namespace vesk
