#pragma once
// Loads that the engine refuses for their certificate, on a machine that may be busy.

#include <iostream>
#include <string>

#include "core/browser/browser_tab.h"
#include "support/testing.h"

namespace vesk::testing {

// Loads `url` until the engine answers with the certificate's failure, waiting up to `waitMs` for
// each answer: on a loaded machine the engine may fail a load with an internal error of its own,
// or cancel it and leave the last page shown, and that load is made again.
// Each other answer is written to the log, so that a run that gives up says what it met.
inline bool loadUntilCertificateFailure(BrowserTab& tab, const std::string& url, int waitMs = 20000) {
    for (int attempt = 1; attempt <= 6; ++attempt) {
        tab.load(url, VisitTransition::typed);
        auto answered = [&] {
            return !tab.loading.get() && !tab.requestedURL.get() && (tab.pageFailure.get() || tab.url.get() != url);
        };
        if (!runUntil(answered, waitMs)) return false;
        const auto& failure = tab.pageFailure.get();
        if (failure && failure->certificate) return true;
        std::cerr << "load " << attempt << " of " << url << " answered "
                  << (failure
                          ? failure->message + " (" + failure->domain + " " + std::to_string(failure->domainCode) + ")"
                          : "no failure, showing " + tab.url.get())
                  << "\n";
    }
    return false;
}

}  // namespace vesk::testing
