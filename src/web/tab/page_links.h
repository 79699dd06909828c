#pragma once
// What a web tab's page links to in its head: its icons, read into the tab's favicon through the
// window's icon store, and an OpenSearch description, offered as a search engine.

#include <memory>

#include "core/base/lifetime.h"
#include "web/favicons/favicon_store.h"
#include "web/tab/tab_part.h"

namespace vesk::web {

class PageLinks : TabPart {
public:
    // Without `favicons` the tab's icon is left as it is.
    PageLinks(TabPage& page, std::shared_ptr<FaviconStore> favicons) : TabPart(page), favicons_(std::move(favicons)) {}

    // Looks the shown page's icon up again; an earlier lookup's answer is dropped.
    void refreshIcon();
    void findSearchEngineOffer();

private:
    std::shared_ptr<FaviconStore> favicons_;
    Lifetime iconLookup_;  // renewed for each lookup
};

}  // namespace vesk::web
