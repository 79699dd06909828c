/*
 * Builds the WebKitGTK view of a browser tab and joins its signals to the tab's state and to the
 * parts that handle navigation, sign-ins, dialogs, pop-ups and visits. build() picks the process
 * the view shares, makes the view and connects the handlers. From then on loadChanged() takes each
 * load through started, committed and finished, while the sync methods copy title, address,
 * history and media state into the tab. Page scripts report through closures that hold the tab
 * weakly, signals through a raw pointer, so the destructor disconnects the signals before it lets
 * go of the view.
 */
#include "web/passwords/password_scripts.h"
#include "web/tab/web_tab.h"

#include <algorithm>
#include <cmath>

#include "core/base/identifiers.h"
#include "core/base/next_turn.h"
#include "core/browser/failure_codes.h"
#include "core/files/preferences.h"
#include "core/intelligence/sensitive_page_detector.h"
#include "core/search/typed_address.h"
#include "core/site/site_origin.h"
#include "web/contentblocking/blocked_loads.h"
#include "web/memory/memory_kit.h"
#include "web/notifications/site_notifications.h"
#include "web/page/page_kit.h"
#include "web/page/web_configuration.h"
#include "web/privacy/page_hooks.h"
#include "web/privacy/tab_permissions.h"
#include "web/reading/reading_settings.h"
#include "web/runtime/page_scripts.h"
#include "web/sensitive/sensitive_fields.h"
#include "web/tab/certificate_panel.h"
#include "web/tab/client_certificate.h"
#include "web/tab/load_errors.h"
#include "web/tab/question_dialog.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {

namespace tab_addresses {

// build() reads this and sets it back to null, so it ties a single view to its opener.
WebKitWebView* relatedViewForNextTab = nullptr;

std::string schemeOf(const std::string& url) {
    const char* scheme = g_uri_peek_scheme(url.c_str());  // interned, lower case
    // An address without a valid scheme gives an empty string, which callers compare like any
    // other scheme.
    return scheme ? scheme : "";
}

std::optional<std::string> hostOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return std::nullopt;
    const char* host = g_uri_get_host(uri);
    // Copied before the unref, since the host string belongs to the GUri. An address that parses
    // but has an empty host, as a local file's does, gives nullopt just like a malformed one.
    std::optional<std::string> out = host && *host ? std::optional<std::string>(host) : std::nullopt;
    g_uri_unref(uri);
    return out;
}

std::string viewURI(WebKitWebView* view) {
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    return uri ? uri : "";
}

std::string shownAddress(const BrowserTab& tab, WebKitWebView* view) {
    // The view's URI can already name a page that is still loading, so the committed address takes
    // precedence.
    return tab.committedURL.value_or(viewURI(view));
}

}  // namespace tab_addresses

using namespace tab_addresses;

namespace {

// The file name of a document the engine shows by itself (a PDF): the name its server suggests, or
// the last part of its address. None for a web page.
std::optional<std::string> documentFileName(WebKitWebView* view, const std::string& address) {
    // Both the main resource and its response can be null before a load has got far enough; each
    // step passes the null on, and the type check then returns nullopt.
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* response = resource ? webkit_web_resource_get_response(resource) : nullptr;
    const char* type = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    if (!type || std::string_view(type) != "application/pdf") return std::nullopt;
    if (const char* suggested = webkit_uri_response_get_suggested_filename(response); suggested && *suggested)
        return suggested;
    std::string name = Address::lastPathComponent(address);
    if (name.empty()) return std::nullopt;
    return name;
}

}  // namespace

std::shared_ptr<WebTab> WebTab::make(BrowserTab& tab, const WebTabContext& context) {
    // Construction and build() are separate because installScripts() calls weak_from_this(), which
    // yields an empty pointer until a shared_ptr owns the object.
    auto made = std::shared_ptr<WebTab>(new WebTab(tab, context));
    made->build();
    return made;
}

PageViewMaker WebTab::maker(WebTabContext context) {
    return [context](BrowserTab& tab) -> std::shared_ptr<PageView> {
        // Made ahead of its load beside a page whose process has not started, it would start that
        // process early: it is made when its load starts.
        WebKitNetworkSession* session = context.session ? context.session : webkit_network_session_get_default();
        if (tab.isWaitingToLoad() && processGroups().waitsForPartner(session, tab.isPrivate, tab.url.get()))
            return nullptr;
        return make(tab, context);
    };
}

// Null both when the tab has no page view and when its view is of another class.
std::shared_ptr<WebTab> WebTab::of(const BrowserTab& tab) { return std::dynamic_pointer_cast<WebTab>(tab.webView); }

ProcessGroups& WebTab::processGroups() {
    // One instance for all tabs, since the groups decide which tabs share a process and whose
    // first load the others wait for.
    static ProcessGroups groups;
    return groups;
}

// The closures given to visits_ capture this and look at view_ and load_ when they are called;
// view_ is not made until build().
WebTab::WebTab(BrowserTab& tab, const WebTabContext& context) : tab_(tab), context_(context), visits_(visitedPage()) {}

VisitRecorder::Page WebTab::visitedPage() {
    return {
        .address = [this] { return viewURI(view_); },
        .isLoading = [this] { return bool(webkit_web_view_is_loading(view_)); },
        .isCurrent =
            [this](std::uint64_t navigation) { return load_.navigation() == navigation && !load_.navigationPending(); },
        .read = [this](double timeout,
                       std::function<void(PageContext)> done) { pageContext(timeout, std::move(done)); },
        .visited =
            [this](const PageContext& page, std::optional<VisitTransition> transition) {
                if (context_.didVisit) context_.didVisit(tab_, page, transition);
            },
    };
}

WebTab::~WebTab() {
    heldLoad_.reset();
    navigation_.end();
    // The read's cancel answers at once, while the tab this page belongs to may be half gone.
    visits_.end();
    snapshot_.cancelRead();
    signIns_.cancelAll();
    dialogs_.closeAll();
    // Handlers carry this tab as a raw pointer. They are cut before the calls below, because
    // ending the process or stopping the load can emit signals that would reach a half-destroyed
    // tab.
    for (auto [instance, id] : handlers_) g_signal_handler_disconnect(instance, id);
    readingSettings_.cut();
    releaseProcessStarter();
    if (view_) {
        if (endsProcess_) webkit_web_view_terminate_web_process(view_);
        processGroups().remove(view_);
        webkit_web_view_stop_loading(view_);
        // Gives back the reference taken by g_object_ref_sink in build(). A parent widget that
        // still holds the view has its own reference, so the view may live on for a while.
        g_object_unref(view_);
    }
    if (manager_) g_object_unref(manager_);
    if (session_) g_object_unref(session_);
}

void WebTab::releaseProcessStarter() {
    // The pointer is cleared before the unref, and a null one is skipped, so the start of each
    // load and the destructor can all call this.
    if (processStarter_) g_object_unref(std::exchange(processStarter_, nullptr));
}

void WebTab::build() {
    WebKitWebView* related = relatedViewForNextTab;
    // Cleared at once, so that a tab made later is not related to the same opener by mistake.
    relatedViewForNextTab = nullptr;
    // Before the view starts a process: the process takes the rule with its start.
    https_.publishRule();
    manager_ = webkit_user_content_manager_new();
    // The manager is filled with filters and scripts before the view is made with it, so the
    // view's first document already has them.
    if (context_.contentFilters) context_.contentFilters->attach(manager_);
    // Local pages keep their scroll position in normal windows, not in views a page opened.
    keepsScroll_ = !tab_.isPrivate && !related;
    installScripts();
    WebKitSettings* settings = web_configuration::settings(WebViewRole::browsing);
    WebKitWebsitePolicies* policies = web_configuration::websitePolicies(WebViewRole::browsing);
    WebKitNetworkSession* session = context_.session ? context_.session : webkit_network_session_get_default();
    // A page opened by another runs in its opener's process; a tab's own page shares one with tabs of
    // its site where there is room.
    const bool shares = !related && !tab_.agentOwner;
    auto* partner = shares ? static_cast<WebKitWebView*>(
                                 const_cast<void*>(processGroups().partnerFor(session, tab_.isPrivate, tab_.url.get())))
                           : nullptr;
    // Neither kind of related view is given a network session: it takes the session of the view it
    // is related to. Only a view that stands alone names one.
    if (related) {
        processGroups().opened(related);
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", manager_,
                                             "settings", settings, nullptr));
    } else if (partner) {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", partner, "user-content-manager",
                                             manager_, "settings", settings, "website-policies", policies, nullptr));
    } else {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "user-content-manager", manager_,
                                             "settings", settings, "website-policies", policies, nullptr));
    }
    if (shares) processGroups().add(view_, session, tab_.isPrivate, tab_.url.get(), partner);
    // The view holds its own references to the settings and policies, so the ones obtained above
    // are dropped here.
    g_object_unref(settings);
    g_object_unref(policies);
    // A new widget has a floating reference; sinking it makes the tab an owner, whether or not the
    // view is ever put in a window.
    g_object_ref_sink(view_);
    // Made alone ahead of its load, the page starts its process now, so that its load and those of
    // the pages made beside it meanwhile wait for no process start.
    if (shares && !partner && tab_.isWaitingToLoad() && ProcessGroups::siteOf(tab_.url.get()) &&
        processGroups().mayStartAhead()) {
        // A view made beside a page starts that page's process.
        processStarter_ =
            WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view_, nullptr)));
        processGroups().startedAhead(view_);
    }
    web_configuration::keepHelpersQuiet(view_);
    popups_.watchPresses();
    Preferences& preferences = context_.preferences ? *context_.preferences : Preferences::shared();
    readingSettings_ += reading_settings::follow(preferences, view_);
    // The connection is kept in readingSettings_, which the destructor cuts, so the closure can
    // hold this directly.
    readingSettings_ += preferences.changed().connect([this](const std::string& key) {
        if (key == HTTPSOnlyMode::key) https_.publishRule();
    });
    // Read back from the view, because a related view may use another session than the local
    // variable names. The reference keeps the session valid until the download handler has been
    // disconnected.
    session_ = WEBKIT_NETWORK_SESSION(g_object_ref(webkit_web_view_get_network_session(view_)));

    // A private window keeps nothing: its certificate sheet offers no Remember.
    if (tab_.isPrivate) {
        signIns_.presentCertificate = [](GtkWindow* parent, const SignInRequest& request, SignIns::Answer answer) {
            return presentCertificateSheet(parent, request, std::move(answer), CertificateKeyring::shared(), false);
        };
    }

    connectNavigation();
    connectPageRequests();
    connectState();
    // The signals connected above tell of changes only, so the present values are copied once by
    // hand.
    tab_.loading.set(webkit_web_view_is_loading(view_));
    tab_.progress.set(webkit_web_view_get_estimated_load_progress(view_));
    updateHistory();
}

template <class Handler>
void WebTab::listen(gpointer instance, const char* signal, Handler handler) {
    // The tab is passed as the user data, so it arrives as the handler's last parameter.
    // G_CALLBACK hides a mismatch between the handler's parameters and the signal's, so they must
    // be matched by hand. The unary plus at the call sites turns a lambda without captures into
    // the plain function pointer that the cast needs.
    handlers_.emplace_back(instance, g_signal_connect(instance, signal, G_CALLBACK(handler), this));
}

// Policy, new views, menus and the load's course.
void WebTab::connectNavigation() {
    listen(
        view_, "decide-policy",
        +[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, WebTab* self) -> gboolean {
            // A response brings its own decision class. Plain navigations and new-window requests
            // share the navigation class and differ only in the flag passed along.
            if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
                return self->navigation_.decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
            return self->navigation_.decideAction(WEBKIT_NAVIGATION_POLICY_DECISION(decision),
                                                  type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
        });
    listen(
        view_, "create", +[](WebKitWebView*, WebKitNavigationAction* action, WebTab* self) -> GtkWidget* {
            return GTK_WIDGET(self->navigation_.createView(action));
        });
    listen(
        view_, "map", +[](WebKitWebView* view, WebTab*) { web_configuration::keepHelpersQuiet(view); });
    listen(
        view_, "close", +[](WebKitWebView*, WebTab* self) { self->tab_.pageRequestedClose(); });
    listen(
        view_, "context-menu",
        +[](WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit, WebTab* self) -> gboolean {
            ContextMenuTarget target;
            // The two tests are independent: a picture inside a link fills both fields of the
            // target.
            if (webkit_hit_test_result_context_is_link(hit)) target.link = webkit_hit_test_result_get_link_uri(hit);
            if (webkit_hit_test_result_context_is_image(hit)) target.image = webkit_hit_test_result_get_image_uri(hit);
            target.point = self->menuPoint(menu);
            page_commands::editMenu(*self, menu, target);
            // FALSE lets WebKit go on to show the menu, with the edits just made to it.
            return FALSE;
        });
    listen(
        view_, "load-changed", +[](WebKitWebView*, WebKitLoadEvent event, WebTab* self) { self->loadChanged(event); });
    listen(
        view_, "load-failed",
        +[](WebKitWebView*, WebKitLoadEvent event, const char* uri, GError* error, WebTab* self) -> gboolean {
            // A failure counts as an answer too; otherwise loads held behind this page's first one
            // would wait until the time limit.
            processGroups().answered(self->view_);
            self->load_.failed(uri ? uri : "", error, event == WEBKIT_LOAD_COMMITTED);
            // TRUE marks the failure as handled, which keeps the engine's own error page away.
            return TRUE;
        });
    listen(
        view_, "load-failed-with-tls-errors",
        +[](WebKitWebView*, const char* uri, GTlsCertificate* certificate, GTlsCertificateFlags errors,
            WebTab* self) -> gboolean {
            processGroups().answered(self->view_);
            self->load_.failedWithCertificate(uri ? uri : "", certificate, errors);
            return TRUE;
        });
}

// What the page asks of the user: sign-ins, dialogs, permissions, notifications; and its end.
void WebTab::connectPageRequests() {
    listen(
        view_, "authenticate", +[](WebKitWebView*, WebKitAuthenticationRequest* request, WebTab* self) -> gboolean {
            // FALSE leaves the request to the engine's default handling.
            if (self->tab_.agentOwner) return FALSE;
            if (!SignInRequest::asksForPassword(request) && !SignInRequest::asksForCertificate(request)) return FALSE;
            // Returning TRUE claims the request, which then stays open until the queue answers or
            // cancels it.
            self->signIns_.ask(request);
            return TRUE;
        });
    listen(
        view_, "script-dialog", +[](WebKitWebView*, WebKitScriptDialog* dialog, WebTab* self) -> gboolean {
            // The question asked before leaving a page is left to the engine; the other script
            // dialogs go to the tab's queue.
            if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
                return FALSE;
            self->dialogs_.add(dialog);
            return TRUE;
        });
    listen(
        view_, "permission-request", +[](WebKitWebView*, WebKitPermissionRequest* request, WebTab* self) -> gboolean {
            std::string page = shownAddress(self->tab_, self->view_);
            return tab_permissions::decide(self->tab_, self->weak_from_this(), page, request);
        });
    listen(
        view_, "user-message-received", +[](WebKitWebView*, WebKitUserMessage* message, WebTab* self) -> gboolean {
            if (!blocked_loads::isBlockedLoad(message)) return FALSE;
            // One message adds one to the count, which starts again from zero when a new document
            // commits.
            ++self->blockedLoads_;
            self->refreshBlockedFact();
            return TRUE;
        });
    listen(
        view_, "show-notification", +[](WebKitWebView*, WebKitNotification* notification, WebTab* self) -> gboolean {
            std::string page = shownAddress(self->tab_, self->view_);
            site_notifications::show(self->tab_, page, notification);
            return TRUE;
        });
    listen(
        view_, "web-process-terminated",
        +[](WebKitWebView*, WebKitWebProcessTerminationReason, WebTab* self) { self->processEnded(); });
}

// The page's title, address, load, media and history follow into the tab; its downloads are taken.
void WebTab::connectState() {
    listen(
        view_, "notify::title", +[](GObject*, GParamSpec*, WebTab* self) { self->syncTitle(); });
    // Moves within a document, such as a new fragment, change the URI without any load event, so
    // this signal passes true while loadChanged() passes false.
    listen(
        view_, "notify::uri", +[](GObject*, GParamSpec*, WebTab* self) { self->syncAddress(true); });
    listen(
        view_, "notify::is-loading",
        +[](GObject*, GParamSpec*, WebTab* self) { self->tab_.loading.set(webkit_web_view_is_loading(self->view_)); });
    listen(
        view_, "notify::estimated-load-progress", +[](GObject*, GParamSpec*, WebTab* self) {
            self->tab_.progress.set(webkit_web_view_get_estimated_load_progress(self->view_));
        });
    listen(
        view_, "notify::is-playing-audio", +[](GObject*, GParamSpec*, WebTab* self) { self->syncAudio(); });
    // Both signals lead to one handler, which reads the two states afresh.
    for (const char* capture : {"notify::camera-capture-state", "notify::microphone-capture-state"})
        listen(
            view_, capture, +[](GObject*, GParamSpec*, WebTab* self) { self->syncCapture(); });
    WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view_);
    listen(
        history, "changed",
        +[](WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer, WebTab* self) { self->updateHistory(); });
    listen(
        session_, "download-started", +[](WebKitNetworkSession*, WebKitDownload* download, WebTab* self) {
            // The session is shared by many tabs and reports the downloads of them all, so each
            // tab takes just those begun by its own view.
            if (webkit_download_get_web_view(download) == self->view_) self->saving_.downloadStarted(download);
        });
}

void WebTab::refreshBlockedFact() {
    std::string page = shownAddress(tab_, view_);
    bool allowed = context_.contentFilters && context_.contentFilters->allows && context_.contentFilters->allows(page);
    // The chip goes when nothing was blocked and filtering is on for the page. On a page where
    // filtering is off it stays even with a count of zero.
    if (!allowed && blockedLoads_ == 0) return tab_.removeAddressFact(AddressChipFact::Kind::blockedContent);
    AddressChipFact fact;
    fact.kind = AddressChipFact::Kind::blockedContent;
    fact.scope = AddressChipFact::Scope::onPage(page);
    fact.glyph = {AddressChipFact::Glyph::Type::symbol, "hand.raised"};
    // The allowed state wins over the number: an allowed page with 4 blocked loads still reads
    // "Ads allowed", while any other shows the label for 4.
    fact.label = allowed ? "Ads allowed" : blocked_loads::label(blockedLoads_);
    tab_.setAddressFact(fact);
}

void WebTab::installScripts() {
    // The manager keeps these closures and the tab owns the manager, so a strong pointer would
    // form a cycle and the tab would never be destroyed.
    std::weak_ptr<WebTab> weak = weak_from_this();
    page_hooks::install(manager_, tab_.isPrivate || tab_.agentOwner, [weak] {
        if (auto self = weak.lock()) tab_permissions::screenCaptureRefused(self->tab_, viewURI(self->view_), now());
    });
    if (!tab_.isPrivate) {
        sensitive_fields::install(manager_, [weak](const SensitiveFieldReport& report) {
            auto self = weak.lock();
            if (!self) return;
            auto pageOrigin = SiteOrigin::fromURL(shownAddress(self->tab_, self->view_));
            // A main-frame report marks the tab only when its origin is unknown or equals the
            // shown page's, so a late report from site A does not mark site B after the tab has
            // moved there. Reports from inner frames mark it whatever their origin.
            bool marks = !report.isMainFrame || !report.frameOrigin || (pageOrigin && *report.frameOrigin == *pageOrigin);
            if (marks) self->tab_.isSensitivePage.set(true);
            // A tab with an agent owner is marked like the others but adds nothing to the shared
            // detector.
            if (self->tab_.agentOwner) return;
            auto& detector = SensitivePageDetector::shared();
            if (auto origin = report.frameOrigin ? report.frameOrigin : pageOrigin) detector.flag(*origin, report.signal);
            // A field in a frame of site B within a page of site A flags both origins: B on the
            // line above, A here.
            if (!report.isMainFrame && pageOrigin) detector.flag(*pageOrigin, report.signal);
        });
    }
    page_kit::install(manager_, [weak] {
        if (auto self = weak.lock()) self->pageHighlighter()->refreshOverlay();
    });
    if (!tab_.isPrivate) {
        memory_kit::install(manager_, [weak] {
            if (auto self = weak.lock(); self && self->tab_.pageEvents) self->tab_.pageEvents(PageEvent::scrollEnded);
        });
    }
    passwordPage_ = PasswordPage::install(manager_, tab_, context_.autofill);
    tab_.focusPage = [weak] {
        if (auto self = weak.lock(); self && self->view_) gtk_widget_grab_focus(GTK_WIDGET(self->view_));
    };
    installScript(manager_, "editable_focus.js", ScriptFrames::allFrames, ScriptTime::documentStart);
    onScriptMessage(manager_, "veskEditableFocus", [weak](const Json& message) {
        auto self = weak.lock();
        // The frame's identifier is required because it keys the set of editable frames below.
        if (!self || !message.is_object() || !json::optionalString(message, "frame")) return;
        bool editable = json::boolean(message, "editable");
        // The top frame has flags of its own. Another frame adds its identifier while an editable
        // element has the focus and removes it when that ends, so several frames can report
        // without overwriting one another.
        if (json::boolean(message, "top")) {
            self->topEditable_ = editable;
            self->topFocusInFrame_ = json::boolean(message, "inFrame");
        } else if (editable) {
            self->editableFrames_.insert(json::string(message, "frame"));
        } else {
            self->editableFrames_.erase(json::string(message, "frame"));
        }
    });
    // Handler and script both name the null world, the page's own. A script can post only to
    // handlers registered in the world it runs in, so the two arguments must stay the same.
    onScriptMessage(manager_, "veskPrint", [weak](const Json&) {
        auto self = weak.lock();
        if (self && self->tab_.printRequested) self->tab_.printRequested();
    }, nullptr);
    installScript(manager_, "print_hook.js", ScriptFrames::allFrames, ScriptTime::documentStart, nullptr);
    installScript(manager_, "media_watch.js", ScriptFrames::allFrames, ScriptTime::documentStart);
    onScriptMessage(manager_, "veskMedia", [weak](const Json& message) {
        auto self = weak.lock();
        if (!self || !message.is_object()) return;
        self->mediaAudible_ = json::boolean(message, "audible");
        self->mediaPlaying_ = json::boolean(message, "playing");
        self->syncAudio();
    });
    installScript(manager_, "typed_text.js", ScriptFrames::mainFrame, ScriptTime::documentStart);
    // build() settles keepsScroll_ before it calls this method; set later, it would leave the
    // scroll watcher out.
    if (keepsScroll_) {
        installScript(manager_, "scroll_watch.js", ScriptFrames::mainFrame, ScriptTime::documentEnd);
        onScriptMessage(manager_, "veskScroll", [weak](const Json& message) {
            auto self = weak.lock();
            if (!self || !message.is_number()) return;
            double offset = message.get<double>();
            // An infinite or negative offset is ignored, and the last good position stays.
            if (std::isfinite(offset) && offset >= 0) self->tab_.lastScrollY = offset;
        });
    }
    // Console errors: the page's own world, so the script wraps the page's console.
    onScriptMessage(manager_, "veskConsole", [weak](const Json& message) {
        auto self = weak.lock();
        if (!self || !message.is_object()) return;
        auto text = json::optionalString(message, "text");
        auto href = json::optionalString(message, "href");
        // The address must still be the view's, so an error that a previous page logged just
        // before it went is not counted against the next one.
        if (!text || !href || viewURI(self->view_) != *href) return;
        self->tab_.consoleErrorLogged(*text);
    }, nullptr);
    installScript(manager_, "console_watch.js", ScriptFrames::mainFrame, ScriptTime::documentStart, nullptr);
    reader_.install();
    popups_.install();
}

void WebTab::processEnded() {
    // A process that has ended will answer nothing more, so the loads waiting for its first answer
    // are let go.
    processGroups().answered(view_);
    heldLoad_.reset();
    load_.processEnded();
}

void WebTab::askAfterFirstAnswer(std::function<void()> ask) {
    // A new load takes the place of one still held, which is dropped without being asked for.
    heldLoad_.reset();
    if (!processGroups().waitsForFirstAnswer(view_)) return ask();
    HeldLoad& held = heldLoad_.emplace();
    held.ask = std::move(ask);
    // Asked from the main loop, outside the signal that told.
    held.answers += processGroups().whenAnswered([this, watch = held.life.watch()] {
        // The condition is checked again because the signal may concern another page. The watch
        // belongs to the held load, so a queued call comes to nothing if that load has been
        // dropped meanwhile.
        if (!processGroups().waitsForFirstAnswer(view_)) main_loop::soon(watch, [this] { askHeldLoad(); });
    });
    // A first load the server is slow to answer holds the rest no longer than this.
    main_loop::after(held.life, kFirstAnswerWait, [this] { askHeldLoad(); });
}

void WebTab::askHeldLoad() {
    // The answer and the time limit can both lead here; whichever comes second finds nothing held.
    if (!heldLoad_) return;
    // The function is moved out and the slot emptied before it runs. Called in place, it would be
    // destroyed in mid-call if it led back to askAfterFirstAnswer(), which resets the slot.
    auto ask = std::move(heldLoad_->ask);
    heldLoad_.reset();
    ask();
}

void WebTab::loadChanged(WebKitLoadEvent event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
            // The page is in its process now.
            releaseProcessStarter();
            reader_.started();
            load_.started();
            syncAddress(false);
            updateHistory();
            break;
        case WEBKIT_LOAD_REDIRECTED:
            load_.redirected();
            break;
        case WEBKIT_LOAD_COMMITTED: {
            https_.committed();
            std::string uri = viewURI(view_);
            // Set before the calls below that go through shownAddress(); refreshBlockedFact()
            // would otherwise place the chip on the previous page.
            tab_.committedURL = uri;
            processGroups().answered(view_);
            processGroups().showed(view_, uri);
            blockedLoads_ = 0;
            refreshBlockedFact();
            saving_.committed();
            // The reader is asked here whether it is entering, ahead of its own committed()
            // further down, which may move its state on.
            load_.committed(uri, reader_.entering());
            // The flags came from the old document's scripts, which will send no further message
            // to clear them.
            mediaAudible_ = mediaPlaying_ = false;
            syncAudio();
            tab_.searchEngineOffer.set(std::nullopt);
            if (highlighter_) highlighter_->documentChanged();
            // The old document's frames are gone and cannot report that they lost the focus, so
            // their entries are cleared for them.
            topEditable_ = topFocusInFrame_ = false;
            editableFrames_.clear();
            syncAddress(false);
            syncTitle();
            tab_.passwordsCommitted(uri.empty() ? std::nullopt : std::optional<std::string>(uri));
            reader_.committed();
            popups_.committed(uri);
            if (tab_.pageEvents && !reader_.entering()) tab_.pageEvents(PageEvent::committed);
            break;
        }
        case WEBKIT_LOAD_FINISHED: {
            // When load_ returns false everything below is skipped, and a scroll position waiting
            // to be restored is kept for a later load.
            if (!load_.finished()) break;
            syncAddress(false);
            // Entering or leaving the reader is no new visit; the reader's document is no new page.
            const auto reader = reader_.finished();
            if (reader == PageReader::Load::entering) break;
            // Leaving the reader falls between the two tests: no visit is scheduled, but the icon,
            // the search offer and the scroll position are still seen to.
            if (reader == PageReader::Load::none) scheduleVisitCapture();
            links_.refreshIcon();
            links_.findSearchEngineOffer();
            // Taken out as it is used, so a later reload does not jump to the same offset again.
            if (auto offset = std::exchange(tab_.scrollToRestore, std::nullopt)) {
                callScript(view_, "window.scrollTo(0, y); return window.scrollY;", {{"y", *offset}}, kScriptWorld,
                           [](auto, auto) {});
            }
            if (tab_.pageEvents) tab_.pageEvents(PageEvent::finished);
            break;
        }
    }
}

void WebTab::scheduleVisitCapture() {
    visits_.cancel();
    snapshot_.cancelRead();
    // The document number goes into the recorder's key for telling visits apart; the navigation
    // number lets it notice that another load has begun since.
    visits_.schedule({load_.document(), load_.navigation(), tab_.isPrivate, bool(tab_.agentOwner)});
}

std::shared_ptr<PageHighlighter> WebTab::pageHighlighter() {
    if (!highlighter_) {
        auto overlay = context_.overlay;
        WebKitWebView* view = view_;
        // Made on first use. The highlighter is shared with others and may outlive the tab, so its
        // closure captures the overlay maker and the view, not this.
        highlighter_ = std::make_shared<PageHighlighter>(
            view_, [overlay, view](bool create) -> PageOverlay* { return overlay ? overlay(view, create) : nullptr; });
    }
    return highlighter_;
}

std::shared_ptr<MemoryPage> WebTab::memoryPage() { return std::make_shared<WebMemoryPage>(view_, pageHighlighter()); }

// Context menus and notices.

std::optional<PagePoint> WebTab::menuPoint(WebKitContextMenu* menu) const {
    GdkEvent* event = webkit_context_menu_get_event(menu);
    double ex = 0, ey = 0;
    // A menu opened without a pointer event has no position, and the caller gets nullopt.
    if (!event || !gdk_event_get_position(event, &ex, &ey)) return std::nullopt;
    GtkNative* native = gtk_widget_get_native(GTK_WIDGET(view_));
    if (!native) return std::nullopt;
    double sx = 0, sy = 0, x = 0, y = 0;
    gtk_native_get_surface_transform(native, &sx, &sy);
    // Event positions count from the window's surface, which can be larger than the window widget
    // by its shadow. An event at (230, 190) with a surface offset of (30, 40) is (200, 150) in the
    // window; a view that begins 50 below the top makes it (200, 100).
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(native), GTK_WIDGET(view_), ex - sx, ey - sy, &x, &y)) return std::nullopt;
    // Page units shrink as the zoom grows: at zoom 2, the view point (200, 100) becomes (100, 50).
    // The floor prevents a division by zero.
    double zoom = std::max(0.01, webkit_web_view_get_zoom_level(view_));
    return PagePoint{x / zoom, y / zoom};
}

void WebTab::postNotice(const std::string& message, std::optional<TabNotice::Action> action) {
    tab_.post(TabNotice::make(message, std::move(action)));
}

GtkWindow* WebTab::window() const {
    if (!view_) return nullptr;
    // While the view is in no window, as in a tab that is not on show, the context's host window
    // stands in, if there is one.
    if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view_)); root && GTK_IS_WINDOW(root)) return GTK_WINDOW(root);
    return context_.hostWindow ? context_.hostWindow() : nullptr;
}

// Page state.

void WebTab::syncTitle() {
    // The tab keeps the title it has until its page is loaded again.
    if (tab_.reloadsWhenShown) return;
    std::string title;
    if (auto failure = tab_.pageFailure.get()) {
        // A form's page that was not sent again stands for that page: it keeps its title.
        if (failure->code == failure_code::formNotResent && !tab_.title.get().empty()) return;
        // An address without a host is used whole, so a failed page still gets a title.
        title = hostOf(failure->url).value_or(failure->url);
    } else if (const char* pageTitle = webkit_web_view_get_title(view_); pageTitle && *pageTitle) {
        title = pageTitle;
    } else {
        std::string address = viewURI(view_);
        // Before its first load the view has no URI, so the address the tab is meant to open is
        // used.
        if (address.empty()) address = tab_.url.get();
        if (schemeOf(address) == "file") {
            title = Address::lastPathComponent(address);
        } else if (auto name = documentFileName(view_, address)) {
            title = *name;
        } else {
            title = hostOf(address).value_or("New tab");
        }
    }
    // An unchanged title stops here, so it neither marks the tab unread nor tells listeners of a
    // change.
    if (title == tab_.title.get()) return;
    // A finished page that changes its title in an unselected tab, say from "Inbox" to "(1)
    // Inbox", marks the tab unread. A tab's first title and the title of a failure do not.
    if (!isSelected() && load_.hasCompletedDocument() && !tab_.title.get().empty() && !tab_.pageFailure.get()) {
        tab_.selection.hasUnread.set(true);
    }
    tab_.title.set(title);
    if (tab_.changed) tab_.changed();
}

void WebTab::syncAddress(bool sameDocumentPossible) {
    std::string uri = viewURI(view_);
    // While a failure is shown the tab keeps the address that failed, though the view may still
    // report an earlier page.
    if (uri.empty() || tab_.pageFailure.get() || tab_.isSourceView || uri == tab_.url.get()) return;
    tab_.showAddress(uri);
    // A move from a page to one of its fragments passes these tests when no load is running or
    // pending, and counts as a new place for history and highlights. During a load the visit is
    // left to the finished event.
    if (sameDocumentPossible && !webkit_web_view_is_loading(view_) && !load_.navigationPending() &&
        load_.hasCompletedDocument()) {
        scheduleVisitCapture();
        if (highlighter_) highlighter_->documentChanged();
        if (tab_.pageEvents) tab_.pageEvents(PageEvent::sameDocument);
    }
}

void WebTab::updateHistory() {
    auto failure = tab_.pageFailure.get();
    std::string shown = viewURI(view_);
    // If page A is open and loading B fails, the failure covers A while the view still has A's
    // address. Going back must then be possible even when the engine's own list has nothing before
    // A.
    bool covers = failure && !shown.empty() && shown != failure->url;
    tab_.canGoBack.set(webkit_web_view_can_go_back(view_) || covers);
    tab_.canGoForward.set(webkit_web_view_can_go_forward(view_));
}

// Zoom and media.

void WebTab::setZoom(double factor) { webkit_web_view_set_zoom_level(view_, factor); }

// The engine mutes every source of the page (media elements, Web Audio, capture playback) and keeps
// the tab muted across navigations.
void WebTab::setMuted(bool muted) {
    webkit_web_view_set_is_muted(view_, muted);
    // syncAudio() reads the tab's audioMuted, not this argument, so that flag has to be current by
    // the time of this call.
    syncAudio();
}

void WebTab::syncAudio() {
    // A muted tab's media still counts as sound, so its icon stays to unmute it.
    bool engine = webkit_web_view_is_playing_audio(view_);
    // With media playing but not audible and the engine silent, a muted tab still counts as
    // playing and an unmuted one does not.
    tab_.isPlayingAudio.set(engine || mediaAudible_ || (tab_.audioMuted.get() && mediaPlaying_));
}

void WebTab::syncCapture() {
    // A capture that is merely muted differs from NONE, so the tab goes on showing it.
    tab_.isCapturingCamera.set(webkit_web_view_get_camera_capture_state(view_) != WEBKIT_MEDIA_CAPTURE_STATE_NONE);
    tab_.isCapturingMicrophone.set(webkit_web_view_get_microphone_capture_state(view_) !=
                                   WEBKIT_MEDIA_CAPTURE_STATE_NONE);
}

void WebTab::restore(const std::string& state) {
    // If the saved state cannot be restored, the tab's address is loaded afresh, with the
    // transition still recorded as a restore.
    if (!sleep_.restore(state)) load(tab_.url.get(), VisitTransition::restored);
}

// Sign-ins and dialogs.

void WebTab::presentNextSignIn() {
    signIns_.presentNext();
    dialogs_.presentNext();
}

void WebTab::endSignIns() { signIns_.cancelAll(); }

}  // namespace vesk::web
