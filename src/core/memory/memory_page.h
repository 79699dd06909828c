#pragma once
// What page memory asks of a tab's page: the memory kit's calls, painting and clearing kept
// passages and new parts in the page's overlay, scrolling to one, and the page's background
// luminance. The web layer answers it over a tab's web view and highlighter; tests replace it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/base/vesk_rgba.h"

namespace vesk {

// How kept passages are drawn: a faint tint and an underline.
struct MemoryStyle {
    std::optional<VeskRGBA> background;
    std::optional<VeskRGBA> underline;
    double underlineThickness = 0;
    double underlineOffset = 0;
    bool operator==(const MemoryStyle&) const = default;
};

// The kit's description of a selection or a passage: text, surroundings and offsets in the
// page's white-space-free text.
struct PageQuote {
    std::string exact;
    std::string prefix;
    std::string suffix;
    std::optional<long> start;
    std::optional<long> end;
    bool truncated = false;

    // Needs a non-empty "exact"; texts default to empty, offsets are taken when they are numbers.
    static std::optional<PageQuote> fromScript(const Json& answer);
    // As the kit takes it: "exact", "prefix", "suffix", "caseInsensitive" and the offsets present.
    Json argument() const;
};

class MemoryPage {
public:
    // Index lists into the quotes sent; nothing when the page could not be asked.
    struct Marking {
        std::vector<int> found;
        std::vector<int> missing;
    };
    using Answer = std::function<void(std::optional<Json> value, std::optional<std::string> error)>;

    virtual ~MemoryPage() = default;

    // "return memory.scan(unitSelector, unitAttribute);"
    virtual void scan(const std::string& unitSelector, const std::string& unitAttribute, Answer done) = 0;
    // "return memory.selection(kit, limit);"
    virtual void selection(int limit, Answer done) = 0;
    // "return memory.keptCheck(kit, quotes);"
    virtual void keptCheck(const Json& quotes, Answer done) = 0;
    // "return memory.anchorKept(...)" with the style's CSS, the boxes drawn in the overlay.
    virtual void anchorKept(const Json& quotes, const MemoryStyle& style, bool fade,
                            std::function<void(std::optional<Marking>)> done) = 0;
    // "return memory.stopKept(kit, name);", then the overlay forgets the kept boxes.
    virtual void stopKept(std::function<void()> done) = 0;
    // Scrolls to the kept range at `index`; false when there is none.
    virtual void revealKept(int index, std::function<void(bool)> done) = 0;
    // The page's background luminance, 0 to 1; nothing when it cannot be read.
    virtual void luminance(std::function<void(std::optional<double>)> done) = 0;

    // New parts, found by "memory.locate(newIndexes, newUnits, unitSelector, unitAttribute);" with
    // the named `locate` arguments. Paints them all as fresh (no fade); the number of parts found,
    // nothing when the page could not be painted.
    virtual void paintFresh(const Json& locate, const MemoryStyle& style, std::function<void(std::optional<int>)> done) = 0;
    // Takes the fresh paint away.
    virtual void clearFresh(std::function<void()> done) = 0;
    // "return memory.scrollToPart(i, smooth);"; the answer is not used.
    virtual void scrollToPart(int index, bool smooth, std::function<void()> done) = 0;
    // The located parts' words: "return memory.newText(authorSelector);" after locating with
    // `locate` (which also carries "authorSelector").
    virtual void newText(const Json& locate, Answer done) = 0;
};

}  // namespace vesk
