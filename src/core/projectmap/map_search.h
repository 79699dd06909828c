#pragma once
// Which projects match a find query on the map, and which letters of their names to mark.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct MapSearch {
    // A range of bytes of the project's name as written.
    struct Range {
        std::size_t location = 0;
        std::size_t length = 0;
        std::size_t end() const { return location + length; }
        bool operator==(const Range&) const = default;
    };
    struct Match {
        // Sorted, without overlaps; empty when only the path matched.
        std::vector<Range> marks;
        bool operator==(const Match&) const = default;
    };
    struct Entry {
        std::string id;
        std::string name;
        std::string path;
    };

    // The matching entries by id. Case, diacritics and width are ignored; every term of the query
    // must be in the name (as a substring, else as a tight subsequence) or all of them in the path.
    static std::map<std::string, Match> matches(std::string_view query, const std::vector<Entry>& entries);
    // The positions of the term's letters found in order in the text, within twice its length.
    static std::optional<std::vector<std::size_t>> subsequence(std::u32string_view term, std::u32string_view text);
    static std::vector<Range> merged(std::vector<Range> ranges);
};

}  // namespace vesk
