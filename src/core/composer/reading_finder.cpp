/*
 * Finds today's pages that fit a task, and later gathers their text for the block that goes with
 * it. The search is a chain of callbacks: reading the day, filtering and scoring, then selection,
 * and it ends early with no pages when a step leaves nothing to work on. Building the block
 * instead starts one store read and a live-text request per page, and a shared counter runs the
 * last step when all have answered. Both paths fetch the excluded sites afresh. A lifetime token
 * guards callbacks that use the finder itself.
 */
#include "core/composer/reading_finder.h"

#include <thread>

#include <glib.h>

#include "core/base/main_loop.h"
#include "core/browser/browser_model.h"
#include "core/grouping/tab_clustering.h"
#include "core/site/site_key.h"
#include "core/site/site_origin.h"
#include "core/text/split.h"

namespace vesk {
namespace {

// GLib accepts only absolute addresses here, so text without a scheme gives false.
bool readsAsURL(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (uri) g_uri_unref(uri);
    return uri != nullptr;
}

}  // namespace

void HistoryReading::today(Date day, const Calendar& calendar,
                           std::function<void(std::optional<std::vector<HistoryVisit>>, std::optional<DaySummary>)> done) {
    struct Day {
        std::optional<std::vector<HistoryVisit>> visits;
        std::optional<DaySummary> summary;
    };
    history_.serial(
        [day, calendar](HistoryStore& store) {
            Day read;
            try {
                read.visits = store.visits(day, calendar);
            } catch (const std::exception&) {
                // Leaving here means that a summary is not delivered without visits; done receives
                // two empty values.
                return read;
            }
            try {
                // A failure here keeps the visits already read. ReadingFinder::pages then passes
                // no episodes on, and the whole day counts as current.
                read.summary = store.daySummary(day, calendar);
            } catch (const std::exception&) {
            }
            return read;
        },
        [done](Day read) { done(std::move(read.visits), std::move(read.summary)); });
}

void HistoryReading::visits(const std::set<std::string>& ids,
                            std::function<void(std::map<std::string, HistoryVisit>)> done) {
    history_.serial(
        [ids](HistoryStore& store) {
            try {
                return store.visits(ids);
            } catch (const std::exception&) {
                // A failed read looks the same to the caller as ids that were not found.
                return std::map<std::string, HistoryVisit>{};
            }
        },
        std::move(done));
}

void HistoryReading::scoreWith(std::shared_ptr<EmbeddingIndex> index, const std::string& text,
                               const std::vector<std::string>& ids, const std::set<std::string>& months,
                               std::function<void(std::map<std::string, double>)> done) {
    // Without an index, done runs before this method returns; otherwise it runs later, posted to
    // the main loop.
    if (!index) return done({});
    // The thread is detached, so it works on copies, and its shared pointer keeps the index alive
    // until scoring ends.
    std::thread([index, text, ids, months, done] {
        std::map<std::string, double> scores;
        // An exception leaving a thread would end the program. Here it leaves the scores empty,
        // and select() then returns no pages.
        try {
            auto answer = index->score(text, ids, months);
            scores.insert(answer.similarities.begin(), answer.similarities.end());
        } catch (const std::exception&) {
        }
        main_loop::post([done, scores] { done(scores); });
    }).detach();
}

std::set<std::string> ReadingFinder::currentEpisode(const std::vector<TimelineEpisode>& episodes,
                                                    const std::vector<HistoryVisit>& visits) {
    std::set<std::string> ids;
    // With no episodes to go by, every visit counts as current.
    if (episodes.empty()) {
        for (const auto& visit : visits) ids.insert(visit.id);
        return ids;
    }
    // Takes the last element as the current episode, so the list must be in time order.
    const TimelineEpisode& last = episodes.back();
    ids.insert(last.visitIDs.begin(), last.visitIDs.end());
    std::set<std::string> inSome;
    for (const auto& episode : episodes) inSome.insert(episode.visitIDs.begin(), episode.visitIDs.end());
    for (const auto& visit : visits) {
        // Adds visits too recent to be grouped. If the last episode ended at 14:00, an ungrouped
        // visit at 14:10 joins it, and one at 11:00 does not.
        if (!inSome.contains(visit.id) && visit.visitedAt >= last.endedAt) ids.insert(visit.id);
    }
    return ids;
}

void ReadingFinder::pages(const std::string& text, const std::optional<std::string>& attachedURL,
                          const std::optional<std::string>& pageURL, std::function<void(std::vector<ReadingPage>)> done) {
    if (text::words(text).size() < 3) return done({});
    Date today = calendar.startOfDay(now());
    auto alive = life_.watch();
    history.today(today, calendar, [this, alive, text, attachedURL, pageURL, done](
                                       std::optional<std::vector<HistoryVisit>> visits, std::optional<DaySummary> summary) {
        // The finder may be gone when the answer comes, so the token is tested before any member
        // is used. done is still called, so the caller is not left waiting.
        if (alive.isOver() || !visits) return done({});
        auto episode = currentEpisode(summary ? summary->episodes : std::vector<TimelineEpisode>{}, *visits);
        auto candidates = reading_context::eligible(
            *visits, [this](const HistoryVisit& visit) { return history.foregroundSeconds(visit); }, episode, attachedURL,
            pageURL);
        std::vector<HistoryVisit> found;
        for (const auto& candidate : candidates) found.push_back(candidate.visit);
        // The filter sees only the visit standing for each merged page; its answer is turned into
        // ids to prune the candidates.
        auto readable = filter.readableVisits(found, ModelInputSite::readingContext);
        std::set<std::string> readableIDs;
        for (const auto& visit : readable) readableIDs.insert(visit.id);
        auto excluded = history.excludedSites();
        std::erase_if(candidates, [&](const reading_context::Candidate& candidate) {
            if (!readableIDs.contains(candidate.visit.id)) return true;
            if (!readsAsURL(candidate.visit.url)) return true;
            return SiteKey::matchingRule(std::optional<std::string_view>(candidate.visit.url), excluded).has_value();
        });
        if (candidates.empty()) return done({});
        std::set<std::string> months;
        std::vector<std::string> ids;
        for (const auto& candidate : candidates) {
            // Tells the index which months to score; more than one is possible, since the key is
            // in UTC and the day is local.
            months.insert(reading_context::monthKey(candidate.visit.visitedAt));
            ids.push_back(candidate.visit.id);
        }
        // Holds copies and does not use the finder, so it needs no lifetime test.
        history.score(text, ids, months, [candidates, done](std::map<std::string, double> scores) {
            done(reading_context::select(candidates, scores, reading_context::kThreshold, reading_context::kMargin,
                                         reading_context::kLimit));
        });
    });
}

void ReadingFinder::liveText(const std::string& url, const std::shared_ptr<BrowserModel>& browser,
                             std::function<void(std::optional<LiveText>)> done) {
    if (!browser || browser->mode() == BrowsingMode::private_) return done(std::nullopt);
    std::string key = tab_clustering::normalizeURL(url);
    TabPointer found;
    for (const auto& tab : browser->tabs.get()) {
        // Tabs owned by an agent or without a web view are passed over, and the first remaining
        // match is used.
        if (!tab->agentOwner && tab->webView && tab_clustering::normalizeURL(tab->url.get()) == key) {
            found = tab;
            break;
        }
    }
    if (!found) return done(std::nullopt);
    found->webView->liveText(1.0, [key, done](std::optional<PageView::LiveText> answer) {
        // The tab may have moved to another page since the request, so the address that came with
        // the text is compared again.
        if (!answer || answer->text.empty() || tab_clustering::normalizeURL(answer->url) != key) return done(std::nullopt);
        done(LiveText{answer->text, answer->fraction});
    });
}

void ReadingFinder::block(const std::vector<ReadingPage>& pages, std::shared_ptr<BrowserModel> browser,
                          std::function<void(std::string)> done) {
    auto excluded = history.excludedSites();
    std::vector<ReadingPage> kept;
    for (const auto& page : pages) {
        if (!readsAsURL(page.url)) continue;
        if (SiteKey::matchingRule(std::optional<std::string_view>(page.url), excluded)) continue;
        kept.push_back(page);
    }
    struct Gather {
        std::vector<ReadingPage> pages;
        std::map<std::string, HistoryVisit> stored;
        std::vector<std::optional<LiveText>> live;
        std::size_t left = 0;
    };
    auto gather = std::make_shared<Gather>();
    gather->pages = kept;
    // Sized before any request starts, so each callback can write its own slot, and live[i]
    // belongs to pages[i].
    gather->live.resize(kept.size());
    auto alive = life_.watch();
    auto finish = [this, alive, gather, done] {
        if (alive.isOver()) return done("");
        std::vector<reading_context::BlockPage> blockPages;
        for (std::size_t i = 0; i < gather->pages.size(); ++i) {
            const ReadingPage& page = gather->pages[i];
            std::string excerpt;
            // Live text is preferred and cut around the reported position. A stored excerpt has no
            // position, so it is taken from the start; with neither, the page is listed without an
            // excerpt.
            if (gather->live[i]) {
                excerpt = reading_context::window(gather->live[i]->text, gather->live[i]->fraction, reading_context::kExcerptLimit);
            } else if (auto stored = gather->stored.find(page.id); stored != gather->stored.end()) {
                excerpt = reading_context::window(stored->second.textExcerpt, 0, reading_context::kExcerptLimit);
            }
            // A sensitive page loses its excerpt but keeps its title and address in the block. The
            // filter is told 1 for a page held back this way and 0 otherwise.
            if (filter.detector().isSensitive(page.url)) {
                excerpt.clear();
                filter.record(ModelInputSite::readingContext, 1);
            } else {
                filter.record(ModelInputSite::readingContext, 0);
            }
            blockPages.push_back({page.title, page.url, page.visitedAt, reading_context::minutes(page.seconds),
                                  std::nullopt, excerpt});
        }
        done(reading_context::block(blockPages, calendar));
    };
    std::set<std::string> ids;
    for (const auto& page : kept) ids.insert(page.id);
    // One for each page plus one for the store read, so three pages give 4. It must be set before
    // any request starts, because liveText can answer at once, for example without a browser. With
    // no pages the store read alone finishes the block.
    gather->left = kept.size() + 1;
    auto step = [gather, finish] {
        // A plain integer without a lock, so the answers must all arrive on the same thread.
        if (--gather->left == 0) finish();
    };
    history.visits(ids, [gather, step](std::map<std::string, HistoryVisit> stored) {
        gather->stored = std::move(stored);
        step();
    });
    for (std::size_t i = 0; i < kept.size(); ++i) {
        liveText(kept[i].url, browser, [gather, step, i](std::optional<LiveText> live) {
            gather->live[i] = std::move(live);
            step();
        });
    }
}

}  // namespace vesk
