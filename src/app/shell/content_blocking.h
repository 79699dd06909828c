#pragma once
// Ad and tracker blocking in the running browser: the lists in use over the preferences, the
// engine's filters every page gets (normal and private), the sites the site permissions allow, and
// the sessions' tracking prevention and cookie policy.

#include <memory>

#include <webkit/webkit.h>

#include "core/base/lifetime.h"
#include "core/contentblocking/content_filter_lists.h"
#include "core/files/preferences.h"
#include "core/privacy/permission_store.h"
#include "web/contentblocking/content_filters.h"

namespace vesk {

class ContentBlocking {
public:
    // Loads the filters compiled at an earlier launch; pages do not wait for them.
    ContentBlocking(Preferences& preferences, std::shared_ptr<PermissionStore> permissions);
    ~ContentBlocking();

    ContentFilterLists& lists() { return *lists_; }
    // Downloads the lists that are due, once the walk-through is done, and weekly after.
    void start();

    // The filters of every page, in the cache folder; made on first use.
    static const std::shared_ptr<web::ContentFilters>& pageFilters();
    // Applies the tracking settings to `session` and follows their changes while it lives.
    static void followSession(WebKitNetworkSession* session, Preferences& preferences);

private:
    // The address chip's section: the page's blocked requests and "Allow on this site".
    void bindChipSection();

    Preferences& preferences_;
    std::shared_ptr<PermissionStore> permissions_;
    std::unique_ptr<ContentFilterLists> lists_;
    Subscriptions observations_;
    Subscriptions walkThrough_;
    Lifetime life_;
};

}  // namespace vesk
