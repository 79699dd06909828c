#pragma once
// The note's "pages you read" chip: when it is offered, how its block is built, and a send that
// waits for the block. The chip lives in the note's chip list, read and written through `Host`.
// Main loop only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/async.h"
#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/composer/composer_chip.h"
#include "core/composer/composer_records.h"
#include "core/composer/reading_finder.h"
#include "core/threads/agent_thread.h"

namespace vesk {

class BrowserModel;

// What the reading uses of the workspace: the history it searches and the filter for what it reads.
struct PageReadingServices {
    HistoryModel& history;
    const std::shared_ptr<EmbeddingIndex>& embeddings;
    ModelInputFilter& inputFilter;
};

class PageReading {
public:
    // What the reading reaches of the note.
    class Host : public ComposerChipList {
    public:
        virtual std::shared_ptr<BrowserModel> readingWindow() const = 0;
        // The send that waited for the block goes now.
        virtual void sendAfterReading(bool openThread) = 0;
        virtual void showReadingSheet(const std::string& block) = 0;
    };

    // What the pages are searched for: the task's text and the front page.
    struct Search {
        std::string query;
        std::optional<std::string> attachedURL;  // the front page, when its chip is attached
        std::optional<std::string> pageURL;
    };

    using Clock = std::function<Date()>;
    // `history` is the note's replaceable history (over the workspace's when empty), read at each use;
    // `now` is the note's clock.
    PageReading(Host& host, PageReadingServices services, std::shared_ptr<ReadingHistory>& history, const Clock& now);
    PageReading(const PageReading&) = delete;
    PageReading& operator=(const PageReading&) = delete;

    // After `delay`, offers the pages read for `search`; without one, or while history is not
    // captured, takes the offer back. An attached chip stays as it is.
    void schedule(std::chrono::milliseconds delay, const std::optional<Search>& search);
    void cancelSchedule() { timer_.cancel(); }
    void fill();
    void removePage(const std::string& id);
    void showBlock();
    // Builds the block of an attached chip that has none.
    void resume();
    // Stops a build and the send that waits for it.
    void drop();
    // Forgets the pages the user removed: a new draft.
    void forgetRemoved() { removed_.clear(); }
    // Takes out the withdrawn pages; true when the send waits for the block, which sends when built.
    bool holdsSend(bool openThread);

    std::optional<ComposerChip> chip() const { return chipIn(host_.chipList()); }
    std::optional<SentReading> sent() const;
    std::vector<std::string> evidence() const;
    // The attached pages no longer allowed: their address does not parse, is sensitive or excluded.
    std::vector<ReadingPage> withdrawn() const;
    ReadingFinder& finder();

    static std::optional<ComposerChip> chipIn(const std::vector<ComposerChip>& chips);
    // `chips` with the offer of `pages` (less the removed ones): the offer comes first, an unattached
    // offer of nothing goes, an attached one stays.
    static std::vector<ComposerChip> offered(std::vector<ComposerChip> chips, const std::vector<ReadingPage>& pages,
                                             const std::set<std::string>& removed, Date now, const Calendar& calendar);

private:
    bool captures() const;
    void offer(const std::vector<ReadingPage>& pages);
    void buildBlock();
    void cancelBuild() { build_.reset(); }

    Host& host_;
    PageReadingServices services_;
    std::shared_ptr<ReadingHistory>& history_;
    const Clock& now_;
    OwnedTimer timer_;
    std::optional<std::uint64_t> build_;  // the block being built; a later one's answer replaces it
    Generation builds_;
    Generation searches_;
    std::set<std::string> removed_;
    std::optional<bool> sendAfter_;
    std::unique_ptr<ReadingFinder> finder_;
    Lifetime life_;
};

}  // namespace vesk
