#pragma once
// Failed loads mapped once to the failure codes the browser words its failure pages by.

#include <string>

#include <gio/gio.h>

namespace vesk::web {

namespace failure_code {
inline constexpr int cancelled = -999;
inline constexpr int interruptedByPolicy = 102;  // a navigation answered with download or cancel
inline constexpr int timedOut = -1001;
inline constexpr int cannotFindHost = -1003;
inline constexpr int cannotConnect = -1004;
inline constexpr int connectionLost = -1005;
inline constexpr int offline = -1009;
inline constexpr int secureConnectionFailed = -1200;
inline constexpr int certificateBadDate = -1201;
inline constexpr int certificateUntrusted = -1202;
inline constexpr int certificateNotYetValid = -1204;
inline constexpr int unknown = -1;
}  // namespace failure_code

struct LoadError {
    int code = failure_code::unknown;
    std::string message;
    // Nothing is shown for these: the user or a policy decision stopped the load.
    bool isQuiet() const { return code == failure_code::cancelled || code == failure_code::interruptedByPolicy; }
};

// The one table from the engine's load errors to failure codes.
LoadError loadError(const GError* error);
// A certificate refused by the TLS layer.
LoadError tlsLoadError(GTlsCertificateFlags errors);
// Whether a failure code is a certificate failure.
bool isCertificateFailure(int code);

}  // namespace vesk::web
