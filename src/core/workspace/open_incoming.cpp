#include "core/workspace/open_incoming.h"

#include "core/base/identifiers.h"

namespace vesk {

std::vector<IncomingItem> openIncoming(BrowserModel& model, const std::vector<std::string>& urls) {
    std::vector<IncomingItem> items;
    for (const auto& url : urls) items.push_back(IncomingItem::classify(url));
    for (const auto& item : items) {
        switch (item.kind) {
            case IncomingItem::Kind::web:
                if (auto tab = model.tabForIncomingPage()) tab->load(item.url, VisitTransition::link);
                break;
            case IncomingItem::Kind::localPage:
                if (auto tab = model.tabForIncomingPage()) tab->loadLocalFile(item.url);
                break;
            case IncomingItem::Kind::unsupported:
                if (auto tab = model.active()) tab->post(TabNotice::make(item.message));
                break;
        }
    }
    return items;
}

}  // namespace vesk
