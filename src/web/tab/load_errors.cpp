/*
 * Turns the engine's load errors and TLS certificate flags into the browser's failure codes.
 * loadError walks kRows for a matching domain and code, then lets the network state change some
 * results to offline; tlsLoadError works from the flags alone. Both keep a GLib domain and code
 * beside the result.
 */
#include "web/tab/load_errors.h"

#include <webkit/webkit.h>

namespace vesk::web {
namespace {

// The domain is a function because quarks get their numbers at run time, so the table cannot hold
// them as constants.
struct Row {
    GQuark (*domain)();
    int code;  // -1 for every code of the domain
    int failure;
};

// GLib's error domains are macros that expand to calls; these wrappers give the table functions to
// point at.
GQuark resolverDomain() { return G_RESOLVER_ERROR; }
GQuark ioDomain() { return G_IO_ERROR; }
GQuark tlsDomain() { return G_TLS_ERROR; }

// The engine's policy error for a load its content filters blocked (not in its public enumeration).
constexpr int kBlockedByContentFilter = 104;

// As the engine reports them (WebKitGTK with libsoup 3): the cause stays in GLib's own domains.
const Row kRows[] = {
    {webkit_policy_error_quark, kBlockedByContentFilter, failure_code::blockedByContentFilter},
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_CANCELLED, failure_code::cancelled},
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
     failure_code::interruptedByPolicy},
    {ioDomain, G_IO_ERROR_CANCELLED, failure_code::cancelled},
    {resolverDomain, -1, failure_code::cannotFindHost},
    {ioDomain, G_IO_ERROR_TIMED_OUT, failure_code::timedOut},
    {ioDomain, G_IO_ERROR_CONNECTION_REFUSED, failure_code::cannotConnect},
    {ioDomain, G_IO_ERROR_HOST_UNREACHABLE, failure_code::cannotConnect},
    {ioDomain, G_IO_ERROR_NETWORK_UNREACHABLE, failure_code::offline},
    {ioDomain, G_IO_ERROR_CONNECTION_CLOSED, failure_code::connectionLost},
    {ioDomain, G_IO_ERROR_NOT_CONNECTED, failure_code::connectionLost},
    {ioDomain, G_IO_ERROR_HOST_NOT_FOUND, failure_code::cannotFindHost},
    {tlsDomain, -1, failure_code::secureConnectionFailed},
};

// Without a network no host can be looked up or answer; a refused connection was still answered.
bool needsNetwork(int code) { return code == failure_code::cannotFindHost || code == failure_code::timedOut; }

}  // namespace

LoadError loadError(const GError* error, std::optional<bool> networkAvailable) {
    if (!error) return {};
    LoadError result{failure_code::unknown, error->message ? error->message : "", g_quark_to_string(error->domain),
                     error->code};
    // The first matching row wins, so a row for one code must stand above a -1 row of the same
    // domain. An error without a row stays unknown but keeps its message.
    for (const auto& row : kRows) {
        if (error->domain == row.domain() && (row.code == -1 || row.code == error->code)) {
            result.code = row.failure;
            break;
        }
    }
    // This tests the mapped code, not the engine's: G_IO_ERROR_HOST_NOT_FOUND becomes
    // cannotFindHost above, and then offline when there is no network.
    if (needsNetwork(result.code)) {
        bool online = networkAvailable.value_or(g_network_monitor_get_network_available(g_network_monitor_get_default()));
        if (!online) result.code = failure_code::offline;
    }
    return result;
}

// Several flags can be set at once and the first branch that fits decides: an expired certificate
// from an unknown issuer is reported as certificateBadDate. Flags no branch names keep
// secureConnectionFailed and the general message.
LoadError tlsLoadError(GTlsCertificateFlags errors) {
    LoadError result{failure_code::secureConnectionFailed, "A secure connection to the server could not be made.",
                     g_quark_to_string(G_TLS_ERROR), G_TLS_ERROR_BAD_CERTIFICATE};
    if (errors & G_TLS_CERTIFICATE_EXPIRED) {
        result.code = failure_code::certificateBadDate;
        result.message = "The certificate for this server has expired.";
    } else if (errors & G_TLS_CERTIFICATE_NOT_ACTIVATED) {
        result.code = failure_code::certificateNotYetValid;
        result.message = "The certificate for this server is not yet valid.";
    } else if (errors & (G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY | G_TLS_CERTIFICATE_REVOKED)) {
        result.code = failure_code::certificateUntrusted;
        result.message = "The certificate for this server is invalid.";
    }
    return result;
}

// Both ends belong to the range: -1200 and -1204 count, -1205 does not.
bool isCertificateFailure(int code) { return code <= -1200 && code >= -1204; }

}  // namespace vesk::web
