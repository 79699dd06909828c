#include "core/workspace/thread_context.h"

#include <glib.h>

#include "core/browser/browser_model.h"
#include "core/toasts/toast_center.h"

namespace vesk {

bool isWebAddress(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    std::string scheme = g_uri_get_scheme(uri);
    bool hasHost = g_uri_get_host(uri) && *g_uri_get_host(uri);
    g_uri_unref(uri);
    return (scheme == "http" || scheme == "https") && hasHost;
}

bool ThreadContext::open(const std::string& address) const {
    if (!browser || !isWebAddress(address)) return false;
    browser->newTab(address);
    return true;
}

void ThreadContext::report(const std::string& message) const {
    if (!toasts) return;
    ToastCenter::Toast toast;
    toast.kind = ToastCenter::Kind::error;
    toast.icon = ToastCenter::Icon::symbol("exclamationmark.circle");
    toast.text = message;
    toasts->show(std::move(toast));
}

void ThreadContext::report(std::exception_ptr error) const {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        report(std::string(failure.what()));
    } catch (...) {
        report(std::string("Something went wrong."));
    }
}

}  // namespace vesk
