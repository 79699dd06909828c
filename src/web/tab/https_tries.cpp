/*
 * Remembers which http address an https try stands for, so that a failed https load can be traced
 * back to it. The browser's own load sits in asked_, the page's navigations in pageTries_; a
 * commit empties both.
 */
#include "web/tab/https_tries.h"

#include <utility>

#include "web/httpsonly/https_upgrades.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {

void HTTPSTries::publishRule() const { https_upgrades::publish(mode_ ? mode_->rule() : HTTPSOnlyRule{}); }

std::string HTTPSTries::begin(const std::string& url) {
    // An address that is not upgraded must not leave the former load's try standing.
    asked_.reset();
    auto secure = upgraded(url);
    if (!secure) return url;
    asked_ = Try{url, *secure};
    return *secure;
}

void HTTPSTries::noteNavigation(const std::string& url) {
    if (auto secure = upgraded(url)) pageTries_[*secure] = url;
}

std::optional<std::string> HTTPSTries::tried() const {
    return asked_ ? std::optional<std::string>(asked_->https) : std::nullopt;
}

std::optional<std::string> HTTPSTries::failed(const std::string& failedURI) {
    if (tab_addresses::schemeOf(failedURI) != "https") return std::nullopt;
    std::string http;
    // The browser's own try matches by scheme alone: whichever https address failed, its http
    // address is the answer. Only page tries are looked up by address.
    if (asked_) {
        http = std::exchange(asked_, std::nullopt)->http;
    } else if (auto tried = pageTries_.find(failedURI); tried != pageTries_.end()) {
        http = tried->second;
    } else {
        return std::nullopt;
    }
    pageTries_.clear();
    return http;
}

void HTTPSTries::committed() {
    asked_.reset();
    pageTries_.clear();
}

void HTTPSTries::allowHTTP(const std::string& url) {
    if (mode_) mode_->allowHTTP(url);
}

std::optional<std::string> HTTPSTries::upgraded(const std::string& url) const {
    return mode_ ? mode_->upgraded(url) : std::nullopt;
}

}  // namespace vesk::web
