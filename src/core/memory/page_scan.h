#pragma once
// What is new on a page: a scan of its readable blocks, headings and reply ids (hashed here, not
// on the page), the version that gets saved, the comparison with the baseline version, the
// discussion sites whose replies are compared by id, and which pages count as local.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"

namespace vesk {

struct PageVersion {
    std::optional<std::string> visitID;
    Date at{};
    std::vector<std::uint64_t> blocks;
    std::optional<std::vector<std::string>> units;
    std::vector<std::uint64_t> headings;
    std::optional<long> seconds;
    bool operator==(const PageVersion&) const = default;
};

struct ThreadSite {
    enum class Unit { comment, post, answer };
    std::string name;
    Unit unit = Unit::comment;
    std::string selector;
    std::string attribute;
    std::optional<std::string> author;
    std::function<bool(const std::string& host, const std::string& path)> matches;

    static std::string rawValue(Unit unit);
    // "comment" for 1, "comments" for any other count.
    static std::string noun(Unit unit, long count);
};

namespace thread_sites {
const std::vector<ThreadSite>& all();
// The first site of the table that takes the address.
const ThreadSite* site(std::string_view address);
}  // namespace thread_sites

struct PageScan {
    struct Heading {
        std::uint64_t hash = 0;
        std::string text;
    };
    std::vector<std::uint64_t> blocks;
    std::vector<long> lengths;
    std::vector<Heading> headings;
    std::optional<std::vector<std::string>> units;
    long words = 0;
    double milliseconds = 0;

    // Nothing when the kit's answer is unusable.
    static std::optional<PageScan> fromScript(const Json& answer);
    // The first 8 bytes of the text's SHA-1, big-endian.
    static std::uint64_t hash(std::string_view text);
    PageVersion version(std::optional<std::string> visitID, Date at) const;
};

struct SinceChange {
    std::optional<ThreadSite::Unit> unit;
    long count = 0;
    Date previousAt{};
    std::optional<std::string> previousVisitID;
    std::optional<long> previousSeconds;
    std::vector<std::uint64_t> newBlocks;
    std::vector<std::string> newUnits;
    std::vector<std::string> newHeadings;

    bool operator==(const SinceChange&) const = default;
    static std::optional<SinceChange> evaluate(const PageVersion& previous, const PageScan& current, const ThreadSite* site);
};

namespace local_origins {
// Pages on this computer and the local network (and addresses without a host).
bool isLocal(std::string_view address);
}  // namespace local_origins

}  // namespace vesk
