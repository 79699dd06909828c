/*
 * Chooses the sentence, the action and the detail line for a page that failed to load. A crash is
 * answered first; otherwise the failure code is tested against single codes and then groups of
 * codes, with a general sentence for the rest. The site name is worked out once and used in most
 * of the sentences.
 */
#include "core/addressbar/page_error_copy.h"

#include <initializer_list>

#include "core/addressbar/address_display.h"
#include "core/browser/failure_codes.h"
#include "core/site/address.h"

namespace vesk {
namespace {

bool isAny(int code, std::initializer_list<int> codes) {
    for (int each : codes) {
        if (each == code) return true;
    }
    return false;
}

std::string siteName(const std::string& url) {
    // Tries the host as displayed, then the host from parsing the address, and at last the whole
    // address, so the sentence has a name to show unless the address itself is empty.
    std::string shown = AddressDisplay(url).host;
    if (!shown.empty()) return shown;
    if (auto parts = parseAddress(url); parts && parts->host && !parts->host->empty()) return *parts->host;
    return url;
}

}  // namespace

std::string PageErrorCopy::details(const PageFailure& failure) {
    if (failure.domain.empty()) return failure.message;
    return failure.domain + " " + std::to_string(failure.domainCode) + ": " + failure.message;
}

PageErrorCopy::Message PageErrorCopy::message(const PageFailure& failure) {
    using namespace failure_code;
    // Returns before the code or address is looked at, so a crashed page gets this text whatever
    // else the failure holds.
    if (failure.crashed) return {"This page stopped. Reload to continue.", "Reload", "WebContent process ended", false};
    std::string site = siteName(failure.url);
    // "Reload" is the default action; a branch sets another only when its remedy differs.
    Message result{"", "Reload", details(failure), false};
    int code = failure.code;
    if (code == formNotResent) {
        result.sentence = "This page came from a form. Reload to send the form again.";
    } else if (code == httpsUnavailable) {
        result.sentence = site +
                          " has no secure connection, so HTTPS-Only Mode did not open it. Continue to HTTP Site "
                          "to open it unencrypted, or Reload to try a secure connection again.";
        result.action = "Continue to HTTP Site";
    } else if (code == blockedByContentFilter) {
        // With filterLists "Ads" the sentence begins "A content filter (Ads) blocked"; with none
        // the brackets are left out too.
        std::string lists = failure.filterLists.empty() ? "" : " (" + failure.filterLists + ")";
        result.sentence = "A content filter" + lists + " blocked " + site +
                          ", so Vesk didn’t open it. Allow on This Site to open it with its ads and trackers.";
        result.action = "Allow on This Site";
    } else if (isAny(code, {offline, dataNotAllowed})) {
        result.sentence = "You’re offline. Connect to the internet, then Reload.";
    } else if (isAny(code, {cannotFindHost, dnsLookupFailed})) {
        result.sentence = "Vesk can’t find " + site + ". Check the address.";
        result.action = "Edit Address";
    } else if (isAny(code, {timedOut, cannotConnect, connectionLost, internationalRoamingOff})) {
        result.sentence = "Vesk can’t reach " + site + ". Check your connection, then Reload.";
    } else if (isAny(code,
                     {certificateBadDate, certificateUntrusted, certificateUnknownRoot, certificateNotYetValid})) {
        result.sentence = site + "’s certificate isn’t valid, so Vesk didn’t open it. Check the address.";
        result.action = "Edit Address";
    } else if (isAny(code, {secureConnectionFailed, clientCertificateRejected, clientCertificateRequired})) {
        result.sentence = "Vesk can’t open a secure connection to " + site + ". Try again later.";
    } else {
        result.sentence = "Vesk can’t open " + site + ". Reload to try again.";
    }
    // The flag is derived from the label's exact text, so rewording "Edit Address" in a branch
    // without changing it here would leave the flag false.
    result.editsAddress = result.action == "Edit Address";
    return result;
}

}  // namespace vesk
