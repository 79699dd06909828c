#pragma once
// Failed loads mapped once to the failure codes the browser words its failure pages by.

#include <optional>
#include <string>

#include <gio/gio.h>

#include "core/browser/failure_codes.h"

namespace vesk::web {

struct LoadError {
    int code = failure_code::unknown;
    std::string message;
    // The engine's own error: its GLib domain and code.
    std::string domain;
    int domainCode = 0;
    // Nothing is shown for these: the user or a policy decision stopped the load.
    bool isQuiet() const { return code == failure_code::cancelled || code == failure_code::interruptedByPolicy; }
};

// The one table from the engine's load errors to failure codes. A host that cannot be found, or a
// time-out, while the computer has no network is "offline"; `networkAvailable` defaults to the
// desktop's network monitor.
LoadError loadError(const GError* error, std::optional<bool> networkAvailable = std::nullopt);
// A certificate refused by the TLS layer.
LoadError tlsLoadError(GTlsCertificateFlags errors);
// Whether a failure code is a certificate failure.
bool isCertificateFailure(int code);

}  // namespace vesk::web
