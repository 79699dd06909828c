#pragma once
// The word search over visits: query words, the search text of a visit, and a scan of a day
// file's raw lines that decodes only the lines that can match.

#include <string>
#include <string_view>
#include <vector>

#include "core/records/history_visit.h"

namespace vesk::history_text {

// The lower-cased query cut at Unicode white space; repeats kept, empty pieces dropped.
std::vector<std::string> words(std::string_view query);

// Title, url and excerpt, space-separated, lower-cased by the root locale.
std::string searchText(const HistoryVisit& visit);

class Matcher {
public:
    explicit Matcher(std::vector<std::string> words);

    // How many words (with repeats) occur in the visit's search text.
    int score(const HistoryVisit& visit) const;
    // The visits of a day file that may score, in file order: the file's own reading rules (a
    // repeated id keeps its first line, a torn last line is left out), decoding only lines that
    // can hold a word.
    std::vector<HistoryVisit> matching(std::string_view fileBytes) const;
    std::vector<HistoryVisit> matching(const std::vector<HistoryVisit>& visits) const;

private:
    bool mayMatch(std::string_view line) const;

    std::vector<std::string> words_;
    bool screens_ = false;  // every word is plain ASCII, so raw lines can be screened
};

}  // namespace vesk::history_text
