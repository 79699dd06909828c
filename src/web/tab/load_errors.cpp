#include "web/tab/load_errors.h"

#include <cstring>

#include <webkit/webkit.h>

namespace vesk::web {
namespace {

struct Row {
    GQuark (*domain)();
    int code;  // -1 for every code of the domain
    int failure;
};

GQuark resolverDomain() { return G_RESOLVER_ERROR; }
GQuark ioDomain() { return G_IO_ERROR; }
GQuark tlsDomain() { return G_TLS_ERROR; }

const Row kRows[] = {
    {webkit_network_error_quark, WEBKIT_NETWORK_ERROR_CANCELLED, failure_code::cancelled},
    {webkit_policy_error_quark, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE, failure_code::interruptedByPolicy},
    {ioDomain, G_IO_ERROR_CANCELLED, failure_code::cancelled},
    {resolverDomain, -1, failure_code::cannotFindHost},
    {ioDomain, G_IO_ERROR_TIMED_OUT, failure_code::timedOut},
    {ioDomain, G_IO_ERROR_CONNECTION_REFUSED, failure_code::cannotConnect},
    {ioDomain, G_IO_ERROR_HOST_UNREACHABLE, failure_code::cannotConnect},
    {ioDomain, G_IO_ERROR_NETWORK_UNREACHABLE, failure_code::offline},
    {ioDomain, G_IO_ERROR_CONNECTION_CLOSED, failure_code::connectionLost},
    {ioDomain, G_IO_ERROR_BROKEN_PIPE, failure_code::connectionLost},
    {tlsDomain, -1, failure_code::secureConnectionFailed},
};

}  // namespace

LoadError loadError(const GError* error) {
    if (!error) return {};
    LoadError result{failure_code::unknown, error->message ? error->message : ""};
    for (const auto& row : kRows) {
        if (error->domain == row.domain() && (row.code == -1 || row.code == error->code)) {
            result.code = row.failure;
            return result;
        }
    }
    // The engine reports some transport failures in its own domain with the cause in the text.
    if (error->domain == webkit_network_error_quark() && error->message) {
        if (std::strstr(error->message, "resolve") || std::strstr(error->message, "Name or service")) {
            result.code = failure_code::cannotFindHost;
        } else if (std::strstr(error->message, "refused") || std::strstr(error->message, "connect")) {
            result.code = failure_code::cannotConnect;
        }
    }
    return result;
}

LoadError tlsLoadError(GTlsCertificateFlags errors) {
    if (errors & G_TLS_CERTIFICATE_EXPIRED) return {failure_code::certificateBadDate, "The certificate for this server has expired."};
    if (errors & G_TLS_CERTIFICATE_NOT_ACTIVATED) {
        return {failure_code::certificateNotYetValid, "The certificate for this server is not yet valid."};
    }
    if (errors & (G_TLS_CERTIFICATE_UNKNOWN_CA | G_TLS_CERTIFICATE_BAD_IDENTITY | G_TLS_CERTIFICATE_REVOKED)) {
        return {failure_code::certificateUntrusted, "The certificate for this server is invalid."};
    }
    return {failure_code::secureConnectionFailed, "A secure connection to the server could not be made."};
}

bool isCertificateFailure(int code) { return code <= -1200 && code >= -1204; }

}  // namespace vesk::web
