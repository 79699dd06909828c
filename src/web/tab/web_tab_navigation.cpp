// Navigation policy of a web tab: which navigations and responses go ahead, which open a tab,
// a download or another application, and the view a page's new window gets.

#include "web/tab/web_tab.h"

#include <algorithm>

#include "core/search/typed_address.h"
#include "web/popups/popup_watch.h"
#include "web/tab/page_rules.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool isShownScheme(const std::string& scheme) {
    return scheme == "https" || scheme == "http" || scheme == "about" || scheme == "blob";
}

std::optional<VisitTransition> transitionOf(WebKitNavigationType type, bool navigationPending,
                                            std::optional<VisitTransition> current) {
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return VisitTransition::link;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return VisitTransition::form;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return VisitTransition::backForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return VisitTransition::reload;
    default: return navigationPending ? current : std::nullopt;
    }
}

}  // namespace

using namespace tab_addresses;

bool WebTab::decideAction(WebKitNavigationPolicyDecision* decision, bool newWindow) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    std::string url = webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
    std::string scheme = schemeOf(url);
    if (url.empty() || scheme.empty()) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return true;
    }
    auto pending = tab_.pendingTransition;
    tab_.pendingTransition.reset();
    notePageHTTPSTry(url);
    if (!newWindow && holdsResentForm(decision)) return true;
    WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    if (std::exchange(browserLoad_, false) || webkit_navigation_action_is_user_gesture(action) ||
        type == WEBKIT_NAVIGATION_TYPE_RELOAD || type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) {
        saving_.userNavigated();
    }
    if (scheme == "file" && tab_.mayShowLocalFile(url)) {
        // Files of the tab's folder load when the tab asked for this one, or from a local page.
        bool asked = Address::standardizedFile(url) == tab_.localFileRequest;
        if (asked || schemeOf(viewURI(view_)) == "file" || type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD ||
            type == WEBKIT_NAVIGATION_TYPE_RELOAD) {
            tab_.localFileRequest.reset();
            visits_.setArrival(std::nullopt);
            webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
            return true;
        }
    }
    if (!isShownScheme(scheme)) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        offerExternalApp(url);
        return true;
    }
    guint modifiers = webkit_navigation_action_get_modifiers(action);
    guint button = webkit_navigation_action_get_mouse_button(action);
    bool web = scheme == "http" || scheme == "https";
    if (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && web && tab_.openLink &&
        ((modifiers & GDK_CONTROL_MASK) || button == 2)) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        bool foreground = modifiers & GDK_SHIFT_MASK;
        main_loop::post([open = tab_.openLink, url, foreground] {
            open(url, foreground ? LinkDisposition::foregroundTab : LinkDisposition::backgroundTab);
        });
        return true;
    }
    if (newWindow) {
        // A page's new window becomes a tab after this one that loads the address itself.
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        if (!mayOpenPopup()) {
            popupBlocked(url);
            return true;
        }
        if (tab_.openTab) {
            main_loop::post([open = tab_.openTab, url] {
                if (auto opened = open(url)) opened->load(url, VisitTransition::link);
            });
        }
        return true;
    }
    visits_.setArrival(pending ? pending : transitionOf(type, navigationPending_, visits_.arrival()));
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return true;
}

// The page's web process sends a navigation to http over https (redirects and frames too); the
// http address is kept should the https one fail. The rule goes out first, ahead of the answer.
void WebTab::notePageHTTPSTry(const std::string& url) {
    publishHTTPSRule();
    if (auto secure = context_.httpsOnly ? context_.httpsOnly->upgraded(url) : std::nullopt) {
        pageHTTPSTries_[*secure] = url;
    }
}

// An http response the web process did not upgrade (its extension missing) still shows no http
// page: the https address loads instead, or the HTTPS-Only page while one is tried.
bool WebTab::upgradesResponse(WebKitResponsePolicyDecision* decision, const std::string& url) {
    if (!context_.httpsOnly || !webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
    auto secure = context_.httpsOnly->upgraded(url);
    if (!secure) return false;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    if (httpsTry_) {
        endsHTTPSTry(httpsTry_->https);
        return true;
    }
    main_loop::post([weak = weak_from_this(), url] {
        if (auto self = weak.lock()) self->tab_.load(url, std::nullopt);
    });
    return true;
}

bool WebTab::decideResponse(WebKitResponsePolicyDecision* decision) {
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    std::string url = webkit_uri_response_get_uri(response) ? webkit_uri_response_get_uri(response) : "";
    if (upgradesResponse(decision, url)) return true;
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    auto host = hostOf(url);
    if (headers && schemeOf(url) == "https" && host) {
        if (const char* sts = soup_message_headers_get_one(headers, "Strict-Transport-Security")) {
            tab_.siteTrust->noteStrictTransportSecurity(sts, *host);
        }
    }
    bool attachment = false;
    if (headers) {
        if (const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition")) {
            std::string text = disposition;
            text.erase(0, text.find_first_not_of(" \t"));
            attachment = lower(text).rfind("attachment", 0) == 0;
        }
    }
    if (webkit_response_policy_decision_is_mime_type_supported(decision) && !attachment) {
        // The page's process hears whether the site may open windows before the answer that lets
        // the page load: a script run as it loads finds it so.
        if (webkit_response_policy_decision_is_main_frame_main_resource(decision))
            popup_watch::letPagesOpenWindows(view_, popup_watch::allowed(tab_.permissions.get(), url));
        webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    } else if (!context_.adoptDownload) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    } else if (webkit_response_policy_decision_is_main_frame_main_resource(decision) ||
               (lastSubframeLinkActivation_ && (now() - *lastSubframeLinkActivation_).count() < 10)) {
        webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
    } else {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    }
    return true;
}

WebKitWebView* WebTab::createView(WebKitNavigationAction* action) {
    // A refused window is null to the page, whose pop-up watch counts it.
    if (!tab_.openTab || !mayOpenPopup()) return nullptr;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    std::optional<std::string> url;
    if (const char* uri = webkit_uri_request_get_uri(request); uri && *uri) url = uri;
    // The engine takes only a view related to this one, made while it asks.
    relatedViewForNextTab = view_;
    auto opened = tab_.openTab(url);
    auto page = opened ? of(*opened) : nullptr;
    if (opened && !page) {
        opened->materialize(false);
        page = of(*opened);
    }
    relatedViewForNextTab = nullptr;
    return page ? page->view() : nullptr;
}

void WebTab::offerExternalApp(const std::string& url) {
    std::string scheme = schemeOf(url);
    std::optional<std::string> app;
    if (scheme != "data" && scheme != "file" && scheme != "javascript") {
        if (context_.defaultAppName) {
            app = context_.defaultAppName(url);
        } else if (GAppInfo* info = g_app_info_get_default_for_uri_scheme(scheme.c_str())) {
            app = g_app_info_get_display_name(info);
            g_object_unref(info);
        }
    }
    std::optional<TabNotice::Action> action;
    if (app) action = TabNotice::OpenExternally{url, *app};
    postNotice(page_rules::externalLinkNotice(scheme, app), std::move(action));
}

}  // namespace vesk::web
