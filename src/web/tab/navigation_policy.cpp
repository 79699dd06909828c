/*
 * Answers the engine's policy questions for a tab: whether a navigation or a response loads,
 * becomes a download, opens in another tab or is dropped. decideAction goes through its cases in a
 * fixed order, and the first that fits gives the answer; decideResponse then judges what the
 * server sent. Opening tabs and starting loads is posted to the main loop, after the decision has
 * been answered. A form about to be sent again is the one decision kept open, in heldResend_,
 * until answerResentForm settles it.
 */
#include "web/tab/navigation_policy.h"

#include <algorithm>

#include "core/base/next_turn.h"
#include "core/browser/failure_codes.h"
#include "core/search/typed_address.h"
#include "web/popups/popup_watch.h"
#include "web/tab/page_rules.h"
#include "web/tab/question_dialog.h"
#include "web/tab/tab_addresses.h"
#include "web/tab/web_tab.h"

namespace vesk::web {
namespace {

std::string lower(std::string text) {
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char may hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool isShownScheme(const std::string& scheme) {
    return scheme == "https" || scheme == "http" || scheme == "about" || scheme == "blob";
}

// A type without a case here, such as WEBKIT_NAVIGATION_TYPE_OTHER, keeps the current arrival
// while a navigation is pending, so a further step of one load does not lose how it began. With
// none pending there is no transition.
std::optional<VisitTransition> transitionOf(WebKitNavigationType type, bool navigationPending,
                                            std::optional<VisitTransition> current) {
    switch (type) {
        case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
            return VisitTransition::link;
        case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
            return VisitTransition::form;
        case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
            return VisitTransition::backForward;
        case WEBKIT_NAVIGATION_TYPE_RELOAD:
            return VisitTransition::reload;
        default:
            return navigationPending ? current : std::nullopt;
    }
}

}  // namespace

using namespace tab_addresses;

bool NavigationPolicy::decideAction(WebKitNavigationPolicyDecision* decision, bool newWindow) {
    BrowserTab& tab = page_.tab();
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    std::string url = webkit_uri_request_get_uri(request) ? webkit_uri_request_get_uri(request) : "";
    std::string scheme = schemeOf(url);
    if (url.empty() || scheme.empty()) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return true;
    }
    // Taken and cleared before the cases below, so that whichever of them returns, the transition
    // cannot be credited to a later navigation.
    auto pending = tab.pendingTransition;
    tab.pendingTransition.reset();
    notePageHTTPSTry(url);
    // A new window skips this test, and so leaves the restoring mark that holdsResentForm takes
    // untouched.
    if (!newWindow && holdsResentForm(decision)) return true;
    WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    // takeBrowserLoad stands first so that it runs for each navigation that gets here; behind
    // another test of the || it would be skipped whenever that one held.
    if (parts_.load.takeBrowserLoad() || webkit_navigation_action_is_user_gesture(action) ||
        type == WEBKIT_NAVIGATION_TYPE_RELOAD || type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD) {
        parts_.saving.userNavigated();
    }
    // A local file that fails these tests goes on to isShownScheme, which does not list "file",
    // and is ignored there.
    if (scheme == "file" && tab.mayShowLocalFile(url)) {
        // Files of the tab's folder load when the tab asked for this one, or from a local page.
        bool asked = Address::standardizedFile(url) == tab.localFileRequest;
        if (asked || schemeOf(viewURI(page_.view())) == "file" || type == WEBKIT_NAVIGATION_TYPE_BACK_FORWARD ||
            type == WEBKIT_NAVIGATION_TYPE_RELOAD) {
            tab.localFileRequest.reset();
            parts_.visits.setArrival(std::nullopt);
            webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
            return true;
        }
    }
    if (!isShownScheme(scheme)) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        page_.offerExternalApp(url);
        return true;
    }
    guint modifiers = webkit_navigation_action_get_modifiers(action);
    guint button = webkit_navigation_action_get_mouse_button(action);
    bool web = scheme == "http" || scheme == "https";
    // Ctrl+click and the middle button open a background tab, Ctrl+Shift+click a foreground one;
    // Shift alone does not count here. This comes before the new window case, so such a click on a
    // link that asks for its own window is not put to mayOpenPopup.
    if (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && web && tab.openLink &&
        ((modifiers & GDK_CONTROL_MASK) || button == 2)) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        bool foreground = modifiers & GDK_SHIFT_MASK;
        // The posted call holds copies of the callback and the address, and neither this object
        // nor the tab, since it runs after this method has returned.
        main_loop::post([open = tab.openLink, url, foreground] {
            open(url, foreground ? LinkDisposition::foregroundTab : LinkDisposition::backgroundTab);
        });
        return true;
    }
    if (newWindow) {
        // A page's new window becomes a tab after this one that loads the address itself.
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        if (!page_.mayOpenPopup()) {
            page_.popupBlocked(url);
            return true;
        }
        if (tab.openTab) {
            main_loop::post([open = tab.openTab, url] {
                // openTab may give no tab, and then nothing loads.
                if (auto opened = open(url)) opened->load(url, VisitTransition::link);
            });
        }
        return true;
    }
    // The transition set on the tab before the load outranks the engine's type: with link pending,
    // a navigation typed as a reload still arrives as link.
    parts_.visits.setArrival(pending ? pending
                                     : transitionOf(type, parts_.load.navigationPending(), parts_.visits.arrival()));
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return true;
}

// The page's web process sends a navigation to http over https (redirects and frames too); the
// http address is kept should the https one fail. The rule goes out first, ahead of the answer.
void NavigationPolicy::notePageHTTPSTry(const std::string& url) {
    parts_.https.publishRule();
    parts_.https.noteNavigation(url);
}

// An http response the web process did not upgrade (its extension missing) still shows no http
// page: the https address loads instead, or the HTTPS-Only page while one is tried.
bool NavigationPolicy::upgradesResponse(WebKitResponsePolicyDecision* decision, const std::string& url) {
    // Only the page's own document is replaced; frames and other resources go on to the usual
    // checks.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) return false;
    auto secure = parts_.https.upgraded(url);
    if (!secure) return false;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    // An http response during a try means that https led back to http. Loading the https address
    // again could go round without end, so the try ends here.
    if (auto tried = parts_.https.tried()) {
        parts_.load.endsHTTPSTry(*tried);
        return true;
    }
    // The page may be gone when this runs, so `this` is used only once `alive` has been locked.
    main_loop::post([this, alive = page_.alive(), url] {
        if (auto page = alive.lock()) page_.tab().load(url, std::nullopt);
    });
    return true;
}

bool NavigationPolicy::decideResponse(WebKitResponsePolicyDecision* decision) {
    BrowserTab& tab = page_.tab();
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    std::string url = webkit_uri_response_get_uri(response) ? webkit_uri_response_get_uri(response) : "";
    if (upgradesResponse(decision, url)) return true;
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    auto host = hostOf(url);
    // Strict-Transport-Security is noted for https responses only, as the standard has browsers
    // ignore it over plain http.
    if (headers && schemeOf(url) == "https" && host) {
        if (const char* sts = soup_message_headers_get_one(headers, "Strict-Transport-Security")) {
            tab.siteTrust->noteStrictTransportSecurity(sts, *host);
        }
    }
    bool attachment = false;
    if (headers) {
        if (const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition")) {
            std::string text = disposition;
            // A value of blanks alone is erased whole, as find_first_not_of then gives npos. "
            // Attachment; filename=a.pdf" counts as an attachment; "inline" does not.
            text.erase(0, text.find_first_not_of(" \t"));
            attachment = lower(text).rfind("attachment", 0) == 0;
        }
    }
    if (webkit_response_policy_decision_is_mime_type_supported(decision) && !attachment) {
        // The page's process hears whether the site may open windows before the answer that lets
        // the page load: a script run as it loads finds it so.
        if (webkit_response_policy_decision_is_main_frame_main_resource(decision))
            popup_watch::letPagesOpenWindows(page_.view(), popup_watch::allowed(tab.permissions.get(), url));
        webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    } else if (!parts_.saving.takesDownloads()) {
        // From here on the response cannot be shown, or asks to be saved. It becomes a download
        // only when the tab takes downloads and it is the main document; one from a frame is
        // dropped.
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    } else if (webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
        webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
    } else {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    }
    return true;
}

WebKitWebView* NavigationPolicy::createView(WebKitNavigationAction* action) {
    BrowserTab& tab = page_.tab();
    // A refused window is null to the page, whose pop-up watch counts it.
    if (!tab.openTab || !page_.mayOpenPopup()) return nullptr;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    std::optional<std::string> url;
    // A missing or empty address leaves `url` unset, so openTab can tell a window without an
    // address from one with.
    if (const char* uri = webkit_uri_request_get_uri(request); uri && *uri) url = uri;
    // The engine takes only a view related to this one, made while it asks.
    relatedViewForNextTab = page_.view();
    auto opened = tab.openTab(url);
    auto page = opened ? WebTab::of(*opened) : nullptr;
    // An opened tab may have no WebTab yet. It is materialized while relatedViewForNextTab is
    // still set, so that a view made now can be related to this one; clearing it afterwards keeps
    // later tabs from being tied to this page.
    if (opened && !page) {
        opened->materialize(false);
        page = WebTab::of(*opened);
    }
    relatedViewForNextTab = nullptr;
    return page ? page->view() : nullptr;
}

// For data, file and javascript addresses no application is looked up, so their notice carries no
// action. Elsewhere defaultAppName_, when set, takes the place of the desktop's own lookup.
void NavigationPolicy::offerExternalApp(const std::string& url) {
    std::string scheme = schemeOf(url);
    std::optional<std::string> app;
    if (scheme != "data" && scheme != "file" && scheme != "javascript") {
        if (defaultAppName_) {
            app = defaultAppName_(url);
        } else if (GAppInfo* info = g_app_info_get_default_for_uri_scheme(scheme.c_str())) {
            // The name belongs to `info`, so it is copied into `app` before the reference is
            // dropped.
            app = g_app_info_get_display_name(info);
            g_object_unref(info);
        }
    }
    std::optional<TabNotice::Action> action;
    if (app) action = TabNotice::OpenExternally{url, *app};
    page_.postNotice(page_rules::externalLinkNotice(scheme, app), std::move(action));
}

// Forms sent again.

bool NavigationPolicy::holdsResentForm(WebKitNavigationPolicyDecision* decision) {
    // Taken before the method is looked at, so a restored page loaded by GET uses up the mark too
    // and a later POST is not mistaken for the restoring one.
    bool restoring = parts_.sleep.takeRestoring();
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* method = webkit_uri_request_get_http_method(request);
    // A POST that is not a fresh submission, such as a reload of a form's result, would send the
    // data again. A reload by GET passes.
    bool resends = method && g_ascii_strcasecmp(method, "POST") == 0 &&
                   webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED;
    if (!resends) return false;
    // A restored tab does not ask: it drops the load and shows the unsent form page. A second
    // resend while the question is open is dropped as well, leaving the first one held.
    if (restoring || heldResend_) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(request);
        if (restoring) showUnsentForm(uri ? uri : page_.tab().url.get());
        return true;
    }
    // The reference keeps the decision open after the engine's call returns; answerResentForm
    // gives it back.
    heldResend_ = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    // Choice 0 is "Send"; every other choice drops the load.
    question_dialog::ask(page_.window(), "Send the form again?",
                         "The site gets what you entered once more, so a purchase or a message may be repeated.",
                         {"Send", "Cancel"}, [this, alive = page_.alive()](int choice) {
                             if (auto page = alive.lock()) answerResentForm(choice == 0);
                         });
    return true;
}

void NavigationPolicy::answerResentForm(bool send) {
    // Emptied before anything else, so a second answer finds nothing to do and the next resend can
    // be held.
    WebKitPolicyDecision* held = std::exchange(heldResend_, nullptr);
    if (!held) return;
    if (send) {
        page_.tab().pageFailure.set(std::nullopt);
        // decideAction returned before it could set the arrival, so it is set here, ahead of the
        // load.
        parts_.visits.setArrival(VisitTransition::form);
        webkit_policy_decision_use(held);
    } else {
        webkit_policy_decision_ignore(held);
        page_.tab().requestedURL.set(std::nullopt);
    }
    g_object_unref(held);
}

// Puts a failure page for `url` in place of the load that was dropped. The address, title and
// history are brought up to date first, so that `changed` tells of a finished state.
void NavigationPolicy::showUnsentForm(const std::string& url) {
    page_.tab().requestedURL.set(std::nullopt);
    page_.tab().pageFailure.set(PageFailure{url, "The page came from a form, which was not sent again.",
                                            failure_code::formNotResent, false, std::nullopt});
    if (url != page_.tab().url.get()) page_.tab().url.set(url);
    page_.syncTitle();
    page_.updateHistory();
    if (page_.tab().changed) page_.tab().changed();
}

}  // namespace vesk::web
