#pragma once
// What a web tab reads of its shown page for agents, history and the composer: a snapshot of its
// address, title, text and selection (withheld where a field is sensitive), and its live text.

#include <functional>
#include <memory>
#include <optional>

#include "core/browser/browser_tab.h"
#include "core/records/page_context.h"
#include "web/page/bounded_script.h"
#include "web/tab/tab_part.h"

namespace vesk::web {

class PageSnapshot : TabPart {
public:
    using TabPart::TabPart;

    // A snapshot of the page within `timeout` seconds.
    void pageContext(double timeout, std::function<void(PageContext)> done);
    // The shown text (60,000 UTF-16 units at most), the scroll fraction and the address.
    void liveText(double timeout, std::function<void(std::optional<PageView::LiveText>)> done);
    // The latest snapshot's read under way answers at once, as unread.
    void cancelRead();

private:
    std::shared_ptr<ScriptReply> read_;
};

}  // namespace vesk::web
