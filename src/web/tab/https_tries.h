#pragma once
// The https addresses a web tab tries for http ones under HTTPS-Only Mode: the load the browser
// asked for, and those the page's own navigations to http went to, until the next document
// commits. A failed try names the http address it stood for, so that the HTTPS-Only page can.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/httpsonly/https_only_mode.h"

namespace vesk::web {

class HTTPSTries {
public:
    // Without a mode nothing is tried.
    explicit HTTPSTries(std::shared_ptr<HTTPSOnlyMode> mode) : mode_(std::move(mode)) {}

    // Hands the web processes the rule their pages' requests are upgraded by.
    void publishRule() const;
    // A load the browser asks for: the address to load, the https one when it is tried.
    std::string begin(const std::string& url);
    // The page navigates to `url`: its https address is kept with it, should the http one be upgraded.
    void noteNavigation(const std::string& url);
    // The https address of the load the browser asked for, while it is tried.
    std::optional<std::string> tried() const;
    // The http address whose https try `failedURI` was, ending the tries; none when it was no try.
    std::optional<std::string> failed(const std::string& failedURI);
    void committed();
    // The http address loads over http for the rest of the session.
    void allowHTTP(const std::string& url);
    // The https address to try for `url`, or nothing.
    std::optional<std::string> upgraded(const std::string& url) const;

private:
    struct Try {
        std::string http;
        std::string https;
    };
    std::shared_ptr<HTTPSOnlyMode> mode_;
    std::optional<Try> asked_;
    std::map<std::string, std::string> pageTries_;  // https address → http address
};

}  // namespace vesk::web
