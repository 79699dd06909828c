/*
 * Stands in for a real page by answering within the call itself, before the method returns, so a
 * test needs no page process. Tests set the answers beforehand and afterwards read the counters
 * and last arguments that the calls leave behind. One flag makes the calls that ask the page for
 * something fail.
 */
#pragma once
// A page for page memory's models: answers the kit's calls from what the test sets.

#include <set>
#include <string>
#include <vector>

#include "core/memory/memory_page.h"

namespace vesk::testing {

class FakeMemoryPage : public MemoryPage {
public:
    std::optional<Json> selectionAnswer;  // null: no selection
    // Makes scan, selection, keptCheck, anchorKept, luminance, paintFresh and newText fail.
    // Stopping, revealing, clearing and scrolling still succeed.
    bool fails = false;
    std::set<std::string> absentTexts;  // quotes the page no longer holds
    double pageLuminance = 1.0;

    // Counts only anchorings that succeed; a failing call leaves this and the last arguments as
    // they were.
    int anchors = 0;
    int stops = 0;
    std::vector<int> revealed;
    std::vector<bool> fades;
    Json lastQuotes;
    MemoryStyle lastStyle;

    // While unset, a scan fails. This differs from selectionAnswer, where unset is a successful
    // answer of null.
    std::optional<Json> scanAnswer;
    int scans = 0;
    void scan(const std::string&, const std::string&, Answer done) override {
        // Counted before the failure check, so failed scans count too.
        ++scans;
        if (fails || !scanAnswer) return done(std::nullopt, "The page did not answer.");
        done(*scanAnswer, std::nullopt);
    }
    void selection(int, Answer done) override {
        if (fails) return done(std::nullopt, "The page did not answer.");
        done(selectionAnswer.value_or(Json()), std::nullopt);
    }
    // Gives the same split as anchorKept but records nothing, so tests can tell a check from an
    // anchoring.
    void keptCheck(const Json& quotes, Answer done) override {
        if (fails) return done(std::nullopt, "The page did not answer.");
        auto marking = mark(quotes);
        done(Json{{"found", marking.found}, {"missing", marking.missing}}, std::nullopt);
    }
    void anchorKept(const Json& quotes, const MemoryStyle& style, bool fade,
                    std::function<void(std::optional<Marking>)> done) override {
        if (fails) return done(std::nullopt);
        ++anchors;
        lastQuotes = quotes;
        lastStyle = style;
        fades.push_back(fade);
        done(mark(quotes));
    }
    void stopKept(std::function<void()> done) override {
        ++stops;
        done();
    }
    void revealKept(int index, std::function<void(bool)> done) override {
        revealed.push_back(index);
        // Reports success for any index, even one with no passage behind it.
        done(true);
    }
    void luminance(std::function<void(std::optional<double>)> done) override {
        done(fails ? std::nullopt : std::optional<double>(pageLuminance));
    }

    // New parts: how many the page still holds, what was painted and where it scrolled.
    int freshParts = 0;
    std::vector<std::string> partTexts;
    Json lastLocate;
    // Holds a value from paintFresh until clearFresh, so a test can see whether paint is left on
    // the page.
    std::optional<MemoryStyle> freshStyle;  // none while nothing is painted
    int clears = 0;
    std::vector<std::pair<int, bool>> scrolls;
    void paintFresh(const Json& locate, const MemoryStyle& style, std::function<void(std::optional<int>)> done) override {
        if (fails) return done(std::nullopt);
        lastLocate = locate;
        freshStyle = style;
        // The count is what the test set, whatever locate asks for.
        done(freshParts);
    }
    void clearFresh(std::function<void()> done) override {
        ++clears;
        freshStyle.reset();
        done();
    }
    void scrollToPart(int index, bool smooth, std::function<void()> done) override {
        scrolls.emplace_back(index, smooth);
        done();
    }
    void newText(const Json& locate, Answer done) override {
        if (fails) return done(std::nullopt, "The page did not answer.");
        // Shared with paintFresh, so it holds the argument of whichever call came last.
        lastLocate = locate;
        done(Json(partTexts), std::nullopt);
    }

private:
    // Splits the quotes by their position in the list. For two quotes of which the second is
    // absent, found is {0} and missing is {1}. The whole "exact" text must equal an entry of
    // absentTexts, and a quote without one is looked up as an empty string.
    Marking mark(const Json& quotes) const {
        Marking marking;
        for (std::size_t i = 0; i < quotes.size(); ++i) {
            (absentTexts.contains(quotes[i].value("exact", "")) ? marking.missing : marking.found).push_back(static_cast<int>(i));
        }
        return marking;
    }
};

}  // namespace vesk::testing
