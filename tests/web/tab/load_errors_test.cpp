/*
 * Builds errors in the domains of GIO and WebKitGTK, maps them with loadError and checks the
 * failure code that each gets for a computer that is online or offline. The original domain, code
 * and message have to come through beside the mapped code.
 */
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include "web/tab/load_errors.h"

namespace vesk::web {
namespace {

TEST(LoadErrors, EngineErrorsAsWebKitGTKReportsThem) {
    struct Case {
        GQuark domain;
        int code;
        const char* message;
        bool online;
        int failure;
    };
    // Domains and codes as loads of these report them: a ".invalid" host, a closed port, a reset
    // connection, a time-out, no route, and a host looked up while offline.
    const std::vector<Case> cases{
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "Error resolving “nothing.invalid”: Name or service not known", true,
         failure_code::cannotFindHost},
        {G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "Error resolving “example.com”: Name or service not known", false,
         failure_code::offline},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "Could not connect to 127.0.0.1: Connection refused", true,
         failure_code::cannotConnect},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "Could not connect to 127.0.0.1: Connection refused", false,
         failure_code::cannotConnect},
        {G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED, "Error receiving data: Connection reset by peer", true,
         failure_code::connectionLost},
        {G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "Socket I/O timed out", true, failure_code::timedOut},
        {G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE, "Could not connect to 93.184.216.34: Network is unreachable", true,
         failure_code::offline},
        {G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled", true, failure_code::cancelled},
        {G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE, "Unacceptable TLS certificate", true, failure_code::secureConnectionFailed},
        // Messages are translated: the engine's own domain is never read by its words.
        {webkit_network_error_quark(), WEBKIT_NETWORK_ERROR_FAILED, "Could not resolve host", true, failure_code::unknown},
        {webkit_network_error_quark(), WEBKIT_NETWORK_ERROR_TRANSPORT, "Connection refused", true, failure_code::unknown},
        {webkit_policy_error_quark(), WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI, "The URL can’t be shown", true, failure_code::unknown},
        {webkit_network_error_quark(), WEBKIT_NETWORK_ERROR_CANCELLED, "Load request cancelled", true, failure_code::cancelled},
    };
    // Whether the computer is online decides some rows and not others. A host that is not found
    // becomes cannotFindHost online and offline otherwise; a refused connection is cannotConnect
    // both ways, since something answered; an unreachable network means offline even when the flag
    // says online.
    for (const auto& c : cases) {
        GError* error = g_error_new_literal(c.domain, c.code, c.message);
        LoadError mapped = loadError(error, c.online);
        EXPECT_EQ(mapped.code, c.failure) << c.message << " online " << c.online;
        // The domain is kept as the quark's text, so it can be compared and shown without the
        // GError it came from.
        EXPECT_EQ(mapped.domain, g_quark_to_string(c.domain));
        EXPECT_EQ(mapped.domainCode, c.code);
        EXPECT_EQ(mapped.message, c.message);
        g_error_free(error);
    }
    // A certificate failure comes as a set of flags and not as a GError, so it has a function of
    // its own. It fills in the TLS error domain so that the result reads like the mapped errors
    // above.
    EXPECT_EQ(tlsLoadError(G_TLS_CERTIFICATE_REVOKED).code, failure_code::certificateUntrusted);
    EXPECT_EQ(tlsLoadError(G_TLS_CERTIFICATE_EXPIRED).domain, "g-tls-error-quark");
}

}  // namespace
}  // namespace vesk::web
