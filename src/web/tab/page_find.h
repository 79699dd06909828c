#pragma once
// Find in a web tab's page: counting matches, stepping through them (past matches inside longer
// words when whole words are asked for) and ending the find, with the current match marked
// while finding.

#include <functional>
#include <string>

#include <webkit/webkit.h>

#include "core/browser/browser_tab.h"
#include "web/tab/tab_part.h"

namespace vesk::web {

class PageFind : TabPart {
public:
    using TabPart::TabPart;
    ~PageFind();

    void countMatches(const std::string& query, FindOptions options, std::function<void(int)> done);
    void findMatch(const std::string& query, FindOptions options, bool backwards, std::function<void(bool)> done);
    void endFind();

private:
    WebKitUserStyleSheet* currentMatchStyle_ = nullptr;  // while finding
};

}  // namespace vesk::web
