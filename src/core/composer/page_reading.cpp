// The "pages you read" chip: when it is offered, how its block is built, and a send that waits for it.
#include "core/composer/page_reading.h"

#include <algorithm>

#include <glib.h>

#include "core/site/site_key.h"
#include "core/site/site_origin.h"

namespace vesk {
namespace {

// The iterator points into `list`, so any insert or erase there ends its use. The functions below
// edit a copy of the note's list and hand it back through `setChipList`.
auto offerIn(std::vector<ComposerChip>& list) {
    return std::find_if(list.begin(), list.end(), [](const ComposerChip& chip) { return chip.is<ReadingOffer>(); });
}

}  // namespace

PageReading::PageReading(Host& host, PageReadingServices services, std::shared_ptr<ReadingHistory>& history,
                         const Clock& now)
    : host_(host), services_(services), history_(history), now_(now) {}

// Built at first use. A history the note already has is used; otherwise one over the workspace's
// history is made and stored in `history_`, where `captures` and `withdrawn` then find it.
ReadingFinder& PageReading::finder() {
    if (!finder_) {
        if (!history_) history_ = std::make_shared<HistoryReading>(services_.history, services_.embeddings);
        finder_ = std::make_unique<ReadingFinder>(*history_, services_.inputFilter, now_, Calendar::current());
    }
    return *finder_;
}

std::optional<ComposerChip> PageReading::chipIn(const std::vector<ComposerChip>& chips) {
    for (const auto& chip : chips) {
        if (chip.is<ReadingOffer>()) return chip;
    }
    return std::nullopt;
}

// Asks the workspace's setting directly while no history exists, so checking it does not build
// one.
bool PageReading::captures() const {
    return history_ ? history_->captureHistory() : services_.history.captureHistory.get();
}

// Each call cancels the waiting timer, so while the user types, calls that follow each other
// faster than `delay` lead to a single search, the last one.
void PageReading::schedule(std::chrono::milliseconds delay, const std::optional<Search>& search) {
    timer_.cancel();
    if (auto found = chip(); found && found->attached) return;
    if (search && captures()) {
        // The number is taken when the search is scheduled, not when the timer fires, so an answer
        // to an earlier search is already out of date during the wait.
        std::uint64_t asking = searches_.next();
        timer_.once(delay, life_.guard([this, asking, asked = *search] {
            finder().pages(asked.query, asked.attachedURL, asked.pageURL,
                           life_.guard([this, asking](std::vector<ReadingPage> pages) {
                               if (!searches_.isCurrent(asking)) return;
                               // The user may have attached the chip while the search ran;
                               // replacing it now would change the pages they chose.
                               if (auto found = chip(); found && found->attached) return;
                               offer(pages);
                           }));
        }));
        return;
    }
    // Without this, an answer still on its way could bring the offer back after it was withdrawn.
    searches_.invalidate();
    offer({});
}

std::vector<ComposerChip> PageReading::offered(std::vector<ComposerChip> list, const std::vector<ReadingPage>& pages,
                                               const std::set<std::string>& removed, Date now,
                                               const Calendar& calendar) {
    std::vector<ReadingPage> kept;
    for (const auto& page : pages) {
        if (!removed.contains(page.id)) kept.push_back(page);
    }
    auto found = offerIn(list);
    ReadingOffer offer{kept, reading_context::when(kept, now, calendar), std::nullopt};
    if (found != list.end()) {
        // The new offer is always unattached and has no block, even over an attached chip.
        // `schedule` therefore checks for an attached chip before it leads here.
        if (!kept.empty()) {
            *found = ComposerChip::reading(offer, false);
        } else if (!found->attached) {
            list.erase(found);
        }
    } else if (!kept.empty()) {
        list.insert(list.begin(), ComposerChip::reading(offer, false));
    }
    return list;
}

void PageReading::offer(const std::vector<ReadingPage>& pages) {
    auto list = offered(host_.chipList(), pages, removed_, now_(), Calendar::current());
    // An unchanged list is not set again, so a search that finds the same pages does not disturb
    // the note.
    if (list != host_.chipList()) host_.setChipList(list);
}

void PageReading::fill() {
    auto list = host_.chipList();
    auto found = offerIn(list);
    if (found == list.end() || found->attached) return;
    // A search still waiting is pointless once the chip is attached.
    timer_.cancel();
    found->attached = true;
    host_.setChipList(list);
    buildBlock();
}

// Replaces a running build but leaves `sendAfter_` alone, so a waiting send goes with the newer
// block.
void PageReading::buildBlock() {
    cancelBuild();
    auto found = chip();
    if (!found) return;
    auto pages = found->as<ReadingOffer>()->pages;
    std::uint64_t build = builds_.next();
    // Set before the finder is asked, because the answer is accepted only while this number is the
    // current one.
    build_ = build;
    finder().block(pages, host_.readingWindow(), life_.guard([this, build, pages](std::string block) {
        if (build_ != build) return;
        build_.reset();
        auto list = host_.chipList();
        auto offer = offerIn(list);
        // The list is read afresh, as the chip may have gone or changed during the build. A block
        // made from other pages is discarded, and the send that waited for it is dropped at the
        // end.
        if (offer != list.end() && offer->as<ReadingOffer>()->pages == pages) {
            ReadingOffer built = *offer->as<ReadingOffer>();
            built.block = block;
            *offer = ComposerChip::reading(built, offer->attached);
            // The block must be in the list before the send goes, since `sent` reads it from
            // there.
            host_.setChipList(list);
            if (sendAfter_) {
                bool flag = *sendAfter_;
                // Cleared before the call, so that the same send cannot be started twice.
                sendAfter_.reset();
                host_.sendAfterReading(flag);
            }
            return;
        }
        sendAfter_.reset();
    }));
}

void PageReading::removePage(const std::string& id) {
    auto list = host_.chipList();
    auto found = offerIn(list);
    if (found == list.end()) return;
    // Remembered so that later searches do not offer the page again until `forgetRemoved`.
    removed_.insert(id);
    ReadingOffer offer = *found->as<ReadingOffer>();
    std::erase_if(offer.pages, [&](const ReadingPage& page) { return page.id == id; });
    if (!offer.pages.empty()) {
        // The old block still contains the removed page. An attached chip gets a new one at once;
        // an unattached one waits until it is attached.
        offer.block.reset();
        bool attached = found->attached;
        *found = ComposerChip::reading(offer, attached);
        host_.setChipList(list);
        if (attached) buildBlock();
        return;
    }
    // With the last page gone there is nothing to build, so a waiting send is forgotten as well.
    drop();
    list.erase(found);
    host_.setChipList(list);
}

// Judged against the rules as they are now: a site excluded after its page was attached is
// reported here.
std::vector<ReadingPage> PageReading::withdrawn() const {
    auto found = chip();
    if (!found || !found->attached) return {};
    std::vector<std::string> excluded = history_ ? history_->excludedSites() : services_.history.excludedSites.get();
    std::vector<ReadingPage> list;
    for (const auto& page : found->as<ReadingOffer>()->pages) {
        GUri* uri = g_uri_parse(page.url.c_str(), G_URI_FLAGS_NONE, nullptr);
        bool parses = uri != nullptr;
        if (uri) g_uri_unref(uri);
        auto origin = SiteOrigin::fromURL(page.url);
        bool flagged = origin && services_.inputFilter.detector().isSensitive(page.url);
        if (!parses || flagged || SiteKey::matchingRule(std::optional<std::string_view>(page.url), excluded)) {
            list.push_back(page);
        }
    }
    return list;
}

bool PageReading::holdsSend(bool openThread) {
    if (auto found = chip(); !found || !found->attached) return false;
    // `withdrawn` returns a copy, so pages can be removed while looping over it. If one of three
    // attached pages was excluded, its removal clears the block and starts a build for the other
    // two, and the send waits for that.
    for (const auto& page : withdrawn()) removePage(page.id);
    auto still = chip();
    // False lets the caller send now: either no page is left or the block is ready.
    if (!still || !still->attached || still->as<ReadingOffer>()->block) return false;
    if (!build_) buildBlock();
    sendAfter_ = openThread;
    return true;
}

void PageReading::drop() {
    cancelBuild();
    sendAfter_.reset();
}

void PageReading::resume() {
    // Dropping first also forgets a send that was waiting, so the rebuilt block does not send by
    // itself.
    drop();
    if (auto found = chip(); found && found->attached && !found->as<ReadingOffer>()->block) buildBlock();
}

void PageReading::showBlock() {
    auto found = chip();
    if (!found) return;
    if (const auto& block = found->as<ReadingOffer>()->block) {
        host_.showReadingSheet(*block);
        return;
    }
    // Built for viewing only: the result is shown but not stored in the chip, and a build for
    // sending goes on undisturbed.
    finder().block(found->as<ReadingOffer>()->pages, host_.readingWindow(),
                   life_.guard([this](std::string block) { host_.showReadingSheet(block); }));
}

std::optional<SentReading> PageReading::sent() const {
    auto found = chip();
    if (!found || !found->attached) return std::nullopt;
    const ReadingOffer* offer = found->as<ReadingOffer>();
    // An attached chip whose block is still being built counts as nothing sent, which is why
    // `holdsSend` has to be asked before.
    if (!offer->block) return std::nullopt;
    return SentReading{*offer->block, static_cast<std::int64_t>(offer->pages.size())};
}

std::vector<std::string> PageReading::evidence() const {
    auto found = chip();
    return found ? reading_context::evidence(found->as<ReadingOffer>()->pages) : std::vector<std::string>{};
}

}  // namespace vesk
