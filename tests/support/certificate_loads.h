#pragma once
// Loads that the engine refuses for their certificate, on a machine that may be busy.

#include <string>

#include "core/browser/browser_tab.h"
#include "support/testing.h"

namespace vesk::testing {

// Loads `url` until the engine answers with the certificate's failure, waiting up to `waitMs` for
// each answer: on a loaded machine the engine may fail a load with an internal error of its own,
// or cancel it and leave the last page shown, and that load is made again.
inline bool loadUntilCertificateFailure(BrowserTab& tab, const std::string& url, int waitMs = 20000) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        tab.load(url, VisitTransition::typed);
        auto answered = [&] {
            return !tab.loading.get() && !tab.requestedURL.get() && (tab.pageFailure.get() || tab.url.get() != url);
        };
        if (!runUntil(answered, waitMs)) return false;
        if (tab.pageFailure.get() && tab.pageFailure.get()->certificate) return true;
    }
    return false;
}

}  // namespace vesk::testing
