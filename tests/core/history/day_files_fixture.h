#pragma once
// Day files in a fresh folder, and visits to write there: what the tests of the history store's
// parts start from.

#include <string>
#include <vector>

#include "core/base/identifiers.h"
#include "core/history/day_files.h"
#include "support/testing.h"

namespace vesk::day_files_testing {

namespace fs = std::filesystem;

inline Date at(const char* iso) { return *parseISO8601(iso); }

// A visit of the address at the time, with an id of its own.
inline HistoryVisit visitAt(const std::string& url, const std::string& time, const std::string& title = "Title") {
    HistoryVisit visit;
    visit.id = newUUID();
    visit.url = url;
    visit.title = title;
    visit.visitedAt = at(time.c_str());
    visit.lastVisitedAt = visit.visitedAt;
    return visit;
}

struct DayFilesFixture {
    testing::TempFolder temp;
    DayFiles::Reporter onDamaged;
    DayFiles files{temp / "history", onDamaged};

    // The file of the visits, then `more` as it is.
    void write(const std::string& name, const std::vector<HistoryVisit>& visits, const std::string& more = "") {
        testing::writeFile(files.path(name), history_archive::encode(visits) + more, fs::perms(0600));
    }
    std::vector<std::string> urls(const std::string& name) {
        std::vector<std::string> urls;
        for (const auto& visit : files.records(name)) urls.push_back(visit.url);
        return urls;
    }
};

}  // namespace vesk::day_files_testing
