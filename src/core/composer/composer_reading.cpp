// The "pages you read" chip: when it is offered, how its block is built, and a send that waits for it.
#include "core/base/identifiers.h"
#include "core/composer/composer_model.h"
#include "core/site/site_key.h"
#include "core/site/site_origin.h"
#include "core/text/unicode.h"
#include "core/composer/composer_workspace.h"

namespace vesk {

// Built on the first call and kept, so later searches and block builds share one finder. A
// readingHistory set before that call is used as it stands; otherwise the workspace's history and
// embeddings are wrapped. Setting readingHistory afterwards does not rebuild the finder.
ReadingFinder& ComposerModel::readingFinder() {
    if (!readingFinder_) {
        if (!readingHistory) readingHistory = std::make_shared<HistoryReading>(workspace_.history(), workspace_.embeddings());
        readingFinder_ = std::make_unique<ReadingFinder>(*readingHistory, workspace_.inputFilter(), now_, Calendar::current());
    }
    return *readingFinder_;
}

// Returns a copy, so changing it does not change the note. Methods that edit the offer find it in
// their own copy of the list and write that back with setChips.
std::optional<ComposerChip> ComposerModel::readingChip() const {
    for (const auto& chip : chips.get()) {
        if (chip.is<ReadingOffer>()) return chip;
    }
    return std::nullopt;
}

// Runs again as the note changes: each call drops the waiting timer, so a search starts only after
// a pause. An attached offer ends the call early, which keeps the pages the user accepted.
void ComposerModel::scheduleReading(bool immediately) {
    readingTimer_.cancel();
    if (auto chip = readingChip(); chip && chip->attached) return;
    bool captures = readingHistory ? readingHistory->captureHistory() : workspace_.history().captureHistory.get();
    // Three words are the fewest that start a search: "fix login" does not, "fix login page" does.
    if (presentation.get() != Presentation::docked && words(text.get()) > 2 && captures) {
        // Each search takes its own number, and a result is used only while that number is still
        // the latest, so a slow answer to older text cannot replace a newer offer.
        std::int64_t generation = ++readingGeneration_;
        std::string query(unicode::trimmed(text.get()));
        TabPointer front = page();
        const auto& list = chips.get();
        bool pageAttached = std::any_of(list.begin(), list.end(), [](const ComposerChip& chip) {
            return chip.is<ComposerChip::Page>() && chip.attached;
        });
        // The front page's address is passed twice: here only when its chip is attached, and below
        // whenever there is a front page.
        std::optional<std::string> attachedURL = front && pageAttached ? std::optional(front->url.get()) : std::nullopt;
        std::optional<std::string> pageURL = front ? std::optional(front->url.get()) : std::nullopt;
        // The delay is kept in seconds and the timer takes milliseconds: the default 0.45 gives
        // 450, and an immediate call gives 0.
        auto delay = std::chrono::milliseconds(immediately ? 0 : static_cast<int>(timing.routeDelay * 1000));
        auto alive = life_.watch();
        readingTimer_.once(delay, [this, alive, generation, query, attachedURL, pageURL] {
            readingFinder().pages(query, attachedURL, pageURL, [this, alive, generation](std::vector<ReadingPage> pages) {
                if (alive.isOver() || readingGeneration_ != generation) return;
                // fillReading stops the timer but leaves the generation alone, so a search already
                // running can still answer after the offer was attached. Without this check it
                // would replace the attached chip.
                if (auto chip = readingChip(); chip && chip->attached) return;
                offerReading(pages);
            });
        });
        return;
    }
    // With nothing to search for, the new number makes any running search stale, and the empty
    // offer takes away a chip that is not attached.
    ++readingGeneration_;
    offerReading({});
}

// Pages the user removed stay out of later offers. A replaced chip comes back unattached and
// without a block, so callers must rule out an attached chip first, as scheduleReading does before
// and after its search.
void ComposerModel::offerReading(const std::vector<ReadingPage>& pages) {
    std::vector<ReadingPage> kept;
    for (const auto& page : pages) {
        if (!readingRemoved_.contains(page.id)) kept.push_back(page);
    }
    auto list = chips.get();
    auto found = std::find_if(list.begin(), list.end(), [](const ComposerChip& chip) { return chip.is<ReadingOffer>(); });
    ReadingOffer offer{kept, reading_context::when(kept, now_(), Calendar::current()), std::nullopt};
    if (found != list.end()) {
        if (!kept.empty()) {
            *found = ComposerChip::reading(offer, false);
        } else if (!found->attached) {
            list.erase(found);
        }
    } else if (!kept.empty()) {
        list.insert(list.begin(), ComposerChip::reading(offer, false));
    }
    // The list is written only when it differs, so finding the same offer again sets nothing off.
    if (list != chips.get()) setChips(list);
}

void ComposerModel::fillReading() {
    auto list = chips.get();
    auto found = std::find_if(list.begin(), list.end(), [](const ComposerChip& chip) { return chip.is<ReadingOffer>(); });
    if (found == list.end() || found->attached) return;
    // A search still waiting on the timer would be for an offer the user has already accepted.
    readingTimer_.cancel();
    found->attached = true;
    // The attached chip is written before the build starts, because buildReadingBlock reads the
    // pages from the published chips.
    setChips(list);
    buildReadingBlock();
}

// Drops the one lasting strong reference, so the weak one in the build's callback expires. The
// finder is not stopped: its callback still runs, sees the cancellation and clears the held send.
void ComposerModel::cancelReadingBuild() { readingBuild_.reset(); }

void ComposerModel::buildReadingBlock() {
    cancelReadingBuild();
    auto chip = readingChip();
    if (!chip) return;
    auto pages = chip->as<ReadingOffer>()->pages;
    std::string token = newUUID();
    // A newer build replaces the token, and the older callback then returns without touching the
    // newer build or the send that waits for it.
    readingBuildToken_ = token;
    auto build = std::make_shared<bool>(true);
    readingBuild_ = build;
    auto alive = life_.watch();
    std::weak_ptr<bool> running = build;
    readingFinder().block(pages, browser_.lock(), [this, alive, running, token, pages](std::string block) {
        if (alive.isOver() || readingBuildToken_ != token) return;
        // Must be read before the reset below, which would make every build look cancelled.
        bool cancelled = running.expired();
        readingBuild_.reset();
        auto list = chips.get();
        auto found = std::find_if(list.begin(), list.end(), [](const ComposerChip& each) { return each.is<ReadingOffer>(); });
        // The pages may have changed while the block was being built, so it is stored only on an
        // offer with exactly the pages it was built from.
        if (!cancelled && found != list.end() && found->as<ReadingOffer>()->pages == pages) {
            ReadingOffer offer = *found->as<ReadingOffer>();
            offer.block = block;
            *found = ComposerChip::reading(offer, found->attached);
            setChips(list);
            if (sendAfterReading_) {
                // The flag is copied and the hold cleared before sending, so one held send goes
                // out once.
                bool flag = *sendAfterReading_;
                sendAfterReading_.reset();
                send(flag);
            }
            return;
        }
        // The block was cancelled or no longer fits the offer, so the send that waited for it is
        // dropped, not sent without it.
        sendAfterReading_.reset();
    });
}

void ComposerModel::removeReadingPage(const std::string& id) {
    auto list = chips.get();
    auto found = std::find_if(list.begin(), list.end(), [](const ComposerChip& chip) { return chip.is<ReadingOffer>(); });
    if (found == list.end()) return;
    readingRemoved_.insert(id);
    ReadingOffer offer = *found->as<ReadingOffer>();
    std::erase_if(offer.pages, [&](const ReadingPage& page) { return page.id == id; });
    if (!offer.pages.empty()) {
        // The old block still contains the removed page, so it goes as well. An attached offer is
        // built again, and a held send then waits for the new block.
        offer.block.reset();
        bool attached = found->attached;
        *found = ComposerChip::reading(offer, attached);
        setChips(list);
        if (attached) buildReadingBlock();
        return;
    }
    // The last page is gone, so nothing is left to build or wait for; a held send is dropped with
    // the chip.
    cancelReadingBuild();
    sendAfterReading_.reset();
    list.erase(found);
    setChips(list);
}

// Checks the attached pages against the current exclusions and sensitivity rules, which may have
// changed since the pages were offered. It only reports them; the chip stays as it is.
std::vector<ReadingPage> ComposerModel::withdrawnReadingPages() const {
    auto chip = readingChip();
    if (!chip || !chip->attached) return {};
    std::vector<std::string> excluded = readingHistory ? readingHistory->excludedSites() : workspace_.history().excludedSites.get();
    std::vector<ReadingPage> withdrawn;
    for (const auto& page : chip->as<ReadingOffer>()->pages) {
        GUri* uri = g_uri_parse(page.url.c_str(), G_URI_FLAGS_NONE, nullptr);
        bool parses = uri != nullptr;
        if (uri) g_uri_unref(uri);
        auto origin = SiteOrigin::fromURL(page.url);
        bool flagged = origin && workspace_.inputFilter().detector().isSensitive(page.url);
        // An address that does not parse counts as withdrawn, since no site rule could be relied
        // on to match it.
        if (!parses || flagged || SiteKey::matchingRule(std::optional<std::string_view>(page.url), excluded)) {
            withdrawn.push_back(page);
        }
    }
    return withdrawn;
}

// Clears the held send first, so the new build fills the chip without sending the note. A block
// that is already there is kept.
void ComposerModel::resumeReadingBuild() {
    cancelReadingBuild();
    sendAfterReading_.reset();
    if (auto chip = readingChip(); chip && chip->attached && !chip->as<ReadingOffer>()->block) buildReadingBlock();
}

// Shows the chip's block at once if it has one. Otherwise it builds one for the sheet alone: the
// chip, the build token and a held send are left untouched.
void ComposerModel::showReadingBlock() {
    auto chip = readingChip();
    if (!chip) return;
    if (const auto& block = chip->as<ReadingOffer>()->block) {
        readingSheet.set(*block);
        return;
    }
    auto alive = life_.watch();
    readingFinder().block(chip->as<ReadingOffer>()->pages, browser_.lock(), [this, alive](std::string block) {
        if (!alive.isOver()) readingSheet.set(block);
    });
}

// None until the block is built, so an attached chip alone does not mean there is reading to send.
std::optional<SentReading> ComposerModel::sentReading() const {
    auto chip = readingChip();
    if (!chip || !chip->attached) return std::nullopt;
    const ReadingOffer* offer = chip->as<ReadingOffer>();
    if (!offer->block) return std::nullopt;
    return SentReading{*offer->block, static_cast<std::int64_t>(offer->pages.size())};
}

}  // namespace vesk
