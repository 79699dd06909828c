#pragma once
// The key window's browser, as the menus' states reach it. The app delegate is the one
// implementation.

#include <memory>

namespace vesk {

class BrowserModel;

class KeyWindowBrowser {
public:
    virtual ~KeyWindowBrowser() = default;
    // The key window's browser, else the front normal window's; none while no window is open.
    virtual std::shared_ptr<BrowserModel> keyBrowser() = 0;
    // Whether the key window is a private window.
    virtual bool keyIsPrivate() = 0;
};

}  // namespace vesk
