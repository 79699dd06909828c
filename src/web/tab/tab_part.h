#pragma once
// A part of a web tab: it belongs to the one page it is made for and is never copied.

#include "web/tab/tab_page.h"

namespace vesk::web {

class TabPart {
public:
    // Public, so that a part's `using TabPart::TabPart` is too.
    explicit TabPart(TabPage& page) : page_(page) {}
    TabPart(const TabPart&) = delete;
    TabPart& operator=(const TabPart&) = delete;

protected:
    ~TabPart() = default;

    TabPage& page_;
};

}  // namespace vesk::web
