/*
 * Stands in for real page reading by recording requests at once and posting their completions, so
 * a test has to run the main loop before it sees a result. Tests fill in the extracts, slow
 * addresses and luminance first, then look at what was recorded.
 */
#pragma once
// Compared pages for tests: extracts by address, answered on the next turn of the main loop;
// hidden reads of `slow` addresses never answer, and every hidden read is counted while held.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/main_loop.h"
#include "core/comparison/comparison_pages.h"

namespace vesk::testing {

class FakeComparisonPages : public ComparisonPages {
public:
    // An address without an entry is answered with no value, which is how a test makes a read
    // fail.
    std::map<std::string, tab_comparison::Extract> extracts;
    std::vector<std::string> readTabs, readAddresses;
    std::set<std::string> slow;
    // Live reads hold a reference to this counter, so the fake must outlive them.
    int heldReads = 0;
    std::optional<double> luminance = 0.5;
    struct Highlight {
        std::string tab;
        std::string quote;
        VeskRGBA background;
    };
    std::vector<Highlight> highlights;
    std::vector<std::string> cleared;

    void readTab(const TabPointer& tab, Extracted done) override {
        readTabs.push_back(tab->url.get());
        answer(tab->url.get(), std::move(done));
    }
    std::unique_ptr<HiddenRead> readAddress(const std::string& url, Extracted done) override {
        readAddresses.push_back(url);
        auto read = std::make_unique<Read>(heldReads);
        // The completion is guarded by the read's own lifetime: if the caller drops the returned
        // read before the posted answer runs, the answer is not delivered.
        if (!slow.contains(url)) answer(url, read->life.guard(std::move(done)));
        return read;
    }
    void backgroundLuminance(const TabPointer&, std::function<void(std::optional<double>)> done) override {
        // The luminance is copied when asked for, so changing the field before the loop turns does
        // not alter an answer already queued.
        main_loop::post([done, value = luminance] { done(value); });
    }
    void highlightSource(const TabPointer& tab, const std::string& quote, VeskRGBA background, std::function<void()> done) override {
        highlights.push_back({tab->id(), quote, background});
        main_loop::post(done);
    }
    void clearSource(const TabPointer& tab) override { cleared.push_back(tab->id()); }

private:
    // Ownership of this object is the count itself: creating it adds one and destroying it takes
    // one away, whether or not an answer came.
    struct Read : HiddenRead {
        explicit Read(int& held) : held(held) { ++held; }
        ~Read() override { --held; }
        int& held;
        Lifetime life;
    };

    // The extract is looked up and copied now, not when the answer runs, so clearing the map
    // afterwards leaves queued answers intact. Callers therefore have to set up extracts before
    // the read starts.
    void answer(const std::string& url, Extracted done) {
        auto found = extracts.find(url);
        std::optional<tab_comparison::Extract> page;
        if (found != extracts.end()) page = found->second;
        main_loop::post([done = std::move(done), page] { done(page); });
    }
};

}  // namespace vesk::testing
