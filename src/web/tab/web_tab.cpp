#include "web/passwords/password_scripts.h"
#include "web/tab/web_tab.h"

#include <algorithm>
#include <cmath>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/browser/failure_codes.h"
#include "core/files/preferences.h"
#include "core/intelligence/sensitive_page_detector.h"
#include "core/search/typed_address.h"
#include "core/site/site_origin.h"
#include "web/contentblocking/blocked_loads.h"
#include "web/downloads/engine_download.h"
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
#include "web/tab/load_errors.h"
#include "web/tab/page_rules.h"
#include "web/tab/tab_addresses.h"

namespace vesk::web {

namespace tab_addresses {

WebKitWebView* relatedViewForNextTab = nullptr;

std::string schemeOf(const std::string& url) {
    const char* scheme = g_uri_peek_scheme(url.c_str());  // interned, lower case
    return scheme ? scheme : "";
}

std::optional<std::string> hostOf(const std::string& url) {
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return std::nullopt;
    const char* host = g_uri_get_host(uri);
    std::optional<std::string> out = host && *host ? std::optional<std::string>(host) : std::nullopt;
    g_uri_unref(uri);
    return out;
}

std::string viewURI(WebKitWebView* view) {
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    return uri ? uri : "";
}

}  // namespace tab_addresses

using namespace tab_addresses;

namespace {

constexpr double kVisitDelaySeconds = 0.3;
constexpr double kVisitReadSeconds = 2.0;

// The icon links of the page, best described by the page itself.
const char* kIconLinksScript = R"(
  const links = [];
  for (const link of document.querySelectorAll("link[rel][href]")) {
    const rel = (link.getAttribute("rel") || "").toLowerCase();
    if (!rel.split(/\s+/).some((r) => r === "icon" || r === "apple-touch-icon" || r === "apple-touch-icon-precomposed")) continue;
    links.push({href: link.href, rel: link.getAttribute("rel") || "icon", sizes: link.getAttribute("sizes") || "", type: link.getAttribute("type") || ""});
    if (links.length >= 24) break;
  }
  return links;)";

const char* kTypedTextCheck = R"(
  const typed = window.__veskTyped;
  if (!typed) return false;
  const ignored = ["checkbox", "radio", "range", "color", "file", "submit", "button", "hidden"];
  for (const element of [...typed]) {
    if (!element.isConnected) { typed.delete(element); continue; }
    if (element.tagName === "INPUT" || element.tagName === "TEXTAREA") {
      const type = (element.getAttribute("type") || "").toLowerCase();
      if (ignored.includes(type)) continue;
      const value = (element.value || "").trim();
      if (value && element.value !== element.defaultValue) return true;
      continue;
    }
    if (element.nodeType === 1 && element.isContentEditable) {
      let top = element;
      while (top.parentElement && top.parentElement.isContentEditable) top = top.parentElement;
      if ((top.textContent || "").trim()) return true;
    }
  }
  return false;)";

template <class Function>
gulong connect(gpointer instance, const char* signal, Function function, gpointer data) {
    return g_signal_connect(instance, signal, G_CALLBACK(function), data);
}

// A modal question on `parent`: `answer` gets the index of the chosen button, or -1 when closed.
GtkWidget* ask(GtkWindow* parent, const std::string& message, const std::string& detail, std::vector<std::string> buttons,
               std::function<void(int)> answer) {
    GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                               message.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", detail.c_str());
    for (size_t i = 0; i < buttons.size(); ++i) gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].c_str(), int(i));
    auto* callback = new std::function<void(int)>(std::move(answer));
    g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* shown, int response, gpointer data) {
                              auto* function = static_cast<std::function<void(int)>*>(data);
                              auto chosen = std::move(*function);
                              *function = nullptr;
                              gtk_window_destroy(GTK_WINDOW(shown));
                              if (chosen) chosen(response >= 0 ? response : -1);
                          }),
                          callback, [](gpointer data, GClosure*) { delete static_cast<std::function<void(int)>*>(data); },
                          GConnectFlags{});
    gtk_window_present(GTK_WINDOW(dialog));
    return dialog;
}

// The file name of a document the engine shows by itself (a PDF): the name its server suggests, or
// the last part of its address. None for a web page.
std::optional<std::string> documentFileName(WebKitWebView* view, const std::string& address) {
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
    auto made = std::shared_ptr<WebTab>(new WebTab(tab, context));
    made->build();
    return made;
}

PageViewMaker WebTab::maker(WebTabContext context) {
    return [context](BrowserTab& tab) -> std::shared_ptr<PageView> { return make(tab, context); };
}

std::shared_ptr<WebTab> WebTab::of(const BrowserTab& tab) { return std::dynamic_pointer_cast<WebTab>(tab.webView); }

WebTab::WebTab(BrowserTab& tab, const WebTabContext& context) : tab_(tab), context_(context) {}

WebTab::~WebTab() {
    if (heldResend_) answerResentForm(false);
    visitTimer_.cancel();
    if (visitRead_) visitRead_->cancel();
    signIns_.cancelAll();
    for (auto* dialog : dialogs_) {
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
    }
    for (auto [instance, id] : handlers_) g_signal_handler_disconnect(instance, id);
    readingSettings_.disconnect();
    if (view_) {
        webkit_web_view_stop_loading(view_);
        g_object_unref(view_);
    }
    if (currentMatchStyle_) webkit_user_style_sheet_unref(currentMatchStyle_);
    if (manager_) g_object_unref(manager_);
    if (session_) g_object_unref(session_);
}

void WebTab::build() {
    WebKitWebView* related = relatedViewForNextTab;
    relatedViewForNextTab = nullptr;
    manager_ = webkit_user_content_manager_new();
    if (context_.contentFilters) context_.contentFilters->attach(manager_);
    // Local pages keep their scroll position in normal windows, not in views a page opened.
    keepsScroll_ = !tab_.isPrivate && !related;
    installScripts();
    WebKitSettings* settings = web_configuration::settings(WebViewRole::browsing);
    WebKitWebsitePolicies* policies = web_configuration::websitePolicies(WebViewRole::browsing);
    if (related) {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager", manager_,
                                             "settings", settings, nullptr));
    } else {
        WebKitNetworkSession* session = context_.session ? context_.session : webkit_network_session_get_default();
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, "user-content-manager", manager_,
                                             "settings", settings, "website-policies", policies, nullptr));
    }
    g_object_unref(settings);
    g_object_unref(policies);
    g_object_ref_sink(view_);
    web_configuration::keepHelpersOutOfFocus(view_);
    readingSettings_ =
        reading_settings::follow(context_.preferences ? *context_.preferences : Preferences::shared(), view_);
    session_ = WEBKIT_NETWORK_SESSION(g_object_ref(webkit_web_view_get_network_session(view_)));

    signIns_.isSelected = [this] { return isSelected(); };
    signIns_.window = [this]() -> GtkWindow* {
        if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(view_)); root && GTK_IS_WINDOW(root)) return GTK_WINDOW(root);
        return context_.hostWindow ? context_.hostWindow() : nullptr;
    };

    connectNavigation();
    connectPageRequests();
    connectState();
    tab_.loading.set(webkit_web_view_is_loading(view_));
    tab_.progress.set(webkit_web_view_get_estimated_load_progress(view_));
    updateHistory();
}

// Policy, new views, menus and the load's course.
void WebTab::connectNavigation() {
    handlers_.emplace_back(view_, connect(
                                      view_, "decide-policy",
                                      +[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                          WebTab* self) -> gboolean {
                                          if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
                                              return self->decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
                                          return self->decideAction(
                                              WEBKIT_NAVIGATION_POLICY_DECISION(decision),
                                              type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
                                      },
                                      this));
    handlers_.emplace_back(view_, connect(
                                      view_, "create",
                                      +[](WebKitWebView*, WebKitNavigationAction* action, WebTab* self) -> GtkWidget* {
                                          return GTK_WIDGET(self->createView(action));
                                      },
                                      this));
    handlers_.emplace_back(
        view_,
        connect(
            view_, "map", +[](WebKitWebView* view, WebTab*) { web_configuration::keepHelpersOutOfFocus(view); }, this));
    handlers_.emplace_back(
        view_, connect(
                   view_, "close", +[](WebKitWebView*, WebTab* self) { self->tab_.pageRequestedClose(); }, this));
    handlers_.emplace_back(
        view_, connect(
                   view_, "context-menu",
                   +[](WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult* hit, WebTab* self) -> gboolean {
                       ContextMenuTarget target;
                       if (webkit_hit_test_result_context_is_link(hit))
                           target.link = webkit_hit_test_result_get_link_uri(hit);
                       if (webkit_hit_test_result_context_is_image(hit))
                           target.image = webkit_hit_test_result_get_image_uri(hit);
                       target.point = self->menuPoint(menu);
                       page_commands::editMenu(*self, menu, target);
                       return FALSE;
                   },
                   this));
    handlers_.emplace_back(
        view_, connect(
                   view_, "load-changed",
                   +[](WebKitWebView*, WebKitLoadEvent event, WebTab* self) { self->loadChanged(event); }, this));
    handlers_.emplace_back(view_, connect(
                                      view_, "load-failed",
                                      +[](WebKitWebView*, WebKitLoadEvent event, const char* uri, GError* error,
                                          WebTab* self) -> gboolean {
                                          self->failed(uri ? uri : "", error, event == WEBKIT_LOAD_COMMITTED);
                                          return TRUE;
                                      },
                                      this));
    handlers_.emplace_back(view_, connect(
                                      view_, "load-failed-with-tls-errors",
                                      +[](WebKitWebView*, const char* uri, GTlsCertificate* certificate,
                                          GTlsCertificateFlags errors, WebTab* self) -> gboolean {
                                          self->failedWithCertificate(uri ? uri : "", certificate, errors);
                                          return TRUE;
                                      },
                                      this));
}

// What the page asks of the user: sign-ins, dialogs, permissions, notifications; and its end.
void WebTab::connectPageRequests() {
    handlers_.emplace_back(view_,
                           connect(
                               view_, "authenticate",
                               +[](WebKitWebView*, WebKitAuthenticationRequest* request, WebTab* self) -> gboolean {
                                   if (self->tab_.agentOwner || !SignInRequest::asksForPassword(request)) return FALSE;
                                   self->signIns_.ask(request);
                                   return TRUE;
                               },
                               this));
    handlers_.emplace_back(
        view_, connect(
                   view_, "script-dialog",
                   +[](WebKitWebView*, WebKitScriptDialog* dialog, WebTab* self) -> gboolean {
                       if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
                           return FALSE;
                       self->dialogs_.push_back(webkit_script_dialog_ref(dialog));
                       self->presentNextDialog();
                       return TRUE;
                   },
                   this));
    handlers_.emplace_back(view_, connect(
                                      view_, "permission-request",
                                      +[](WebKitWebView*, WebKitPermissionRequest* request, WebTab* self) -> gboolean {
                                          std::string page = self->tab_.committedURL.value_or(viewURI(self->view_));
                                          return tab_permissions::decide(self->tab_, self->weak_from_this(), page,
                                                                         request);
                                      },
                                      this));
    handlers_.emplace_back(view_, connect(
                                      view_, "user-message-received",
                                      +[](WebKitWebView*, WebKitUserMessage* message, WebTab* self) -> gboolean {
                                          if (!blocked_loads::isBlockedLoad(message)) return FALSE;
                                          ++self->blockedLoads_;
                                          self->refreshBlockedFact();
                                          return TRUE;
                                      },
                                      this));
    handlers_.emplace_back(view_, connect(
                                      view_, "show-notification",
                                      +[](WebKitWebView*, WebKitNotification* notification, WebTab* self) -> gboolean {
                                          std::string page = self->tab_.committedURL.value_or(viewURI(self->view_));
                                          site_notifications::show(self->tab_, page, notification);
                                          return TRUE;
                                      },
                                      this));
    handlers_.emplace_back(
        view_,
        connect(
            view_, "web-process-terminated",
            +[](WebKitWebView*, WebKitWebProcessTerminationReason, WebTab* self) { self->processEnded(); }, this));
}

// The page's title, address, load, media and history follow into the tab; its downloads are taken.
void WebTab::connectState() {
    handlers_.emplace_back(
        view_, connect(
                   view_, "notify::title", +[](GObject*, GParamSpec*, WebTab* self) { self->syncTitle(); }, this));
    handlers_.emplace_back(
        view_, connect(
                   view_, "notify::uri", +[](GObject*, GParamSpec*, WebTab* self) { self->syncAddress(true); }, this));
    handlers_.emplace_back(view_, connect(
                                      view_, "notify::is-loading",
                                      +[](GObject*, GParamSpec*, WebTab* self) {
                                          self->tab_.loading.set(webkit_web_view_is_loading(self->view_));
                                      },
                                      this));
    handlers_.emplace_back(view_,
                           connect(
                               view_, "notify::estimated-load-progress",
                               +[](GObject*, GParamSpec*, WebTab* self) {
                                   self->tab_.progress.set(webkit_web_view_get_estimated_load_progress(self->view_));
                               },
                               this));
    handlers_.emplace_back(view_, connect(
                                      view_, "notify::is-playing-audio",
                                      +[](GObject*, GParamSpec*, WebTab* self) { self->syncAudio(); }, this));
    handlers_.emplace_back(
        view_, connect(
                   view_, "notify::camera-capture-state",
                   +[](GObject*, GParamSpec*, WebTab* self) {
                       self->tab_.isCapturingCamera.set(webkit_web_view_get_camera_capture_state(self->view_) !=
                                                        WEBKIT_MEDIA_CAPTURE_STATE_NONE);
                   },
                   this));
    handlers_.emplace_back(
        view_, connect(
                   view_, "notify::microphone-capture-state",
                   +[](GObject*, GParamSpec*, WebTab* self) {
                       self->tab_.isCapturingMicrophone.set(webkit_web_view_get_microphone_capture_state(self->view_) !=
                                                            WEBKIT_MEDIA_CAPTURE_STATE_NONE);
                   },
                   this));
    WebKitBackForwardList* history = webkit_web_view_get_back_forward_list(view_);
    handlers_.emplace_back(history, connect(
                                        history, "changed",
                                        +[](WebKitBackForwardList*, WebKitBackForwardListItem*, gpointer,
                                            WebTab* self) { self->updateHistory(); },
                                        this));
    handlers_.emplace_back(session_, connect(
                                         session_, "download-started",
                                         +[](WebKitNetworkSession*, WebKitDownload* download, WebTab* self) {
                                             if (webkit_download_get_web_view(download) == self->view_)
                                                 self->downloadStarted(download);
                                         },
                                         this));
}

void WebTab::refreshBlockedFact() {
    std::string page = tab_.committedURL.value_or(viewURI(view_));
    bool allowed = context_.contentFilters && context_.contentFilters->allows && context_.contentFilters->allows(page);
    if (!allowed && blockedLoads_ == 0) return tab_.removeAddressFact(AddressChipFact::Kind::blockedContent);
    AddressChipFact fact;
    fact.kind = AddressChipFact::Kind::blockedContent;
    fact.scope = AddressChipFact::Scope::onPage(page);
    fact.glyph = {AddressChipFact::Glyph::Type::symbol, "hand.raised"};
    fact.label = allowed ? "Ads allowed" : blocked_loads::label(blockedLoads_);
    tab_.setAddressFact(fact);
}

void WebTab::installScripts() {
    std::weak_ptr<WebTab> weak = weak_from_this();
    page_hooks::install(manager_, tab_.isPrivate || tab_.agentOwner, [weak] {
        if (auto self = weak.lock()) tab_permissions::screenCaptureRefused(self->tab_, viewURI(self->view_), now());
    });
    if (!tab_.isPrivate) {
        sensitive_fields::install(manager_, [weak](const SensitiveFieldReport& report) {
            auto self = weak.lock();
            if (!self) return;
            auto pageOrigin = SiteOrigin::fromURL(self->tab_.committedURL.value_or(viewURI(self->view_)));
            bool marks = !report.isMainFrame || !report.frameOrigin || (pageOrigin && *report.frameOrigin == *pageOrigin);
            if (marks) self->tab_.isSensitivePage.set(true);
            if (self->tab_.agentOwner) return;
            auto& detector = SensitivePageDetector::shared();
            if (auto origin = report.frameOrigin ? report.frameOrigin : pageOrigin) detector.flag(*origin, report.signal);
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
        if (!self || !message.is_object() || !json::optionalString(message, "frame")) return;
        bool editable = json::boolean(message, "editable");
        if (json::boolean(message, "top")) {
            self->topEditable_ = editable;
            self->topFocusInFrame_ = json::boolean(message, "inFrame");
        } else if (editable) {
            self->editableFrames_.insert(json::string(message, "frame"));
        } else {
            self->editableFrames_.erase(json::string(message, "frame"));
        }
    });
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
    if (keepsScroll_) {
        installScript(manager_, "scroll_watch.js", ScriptFrames::mainFrame, ScriptTime::documentEnd);
        onScriptMessage(manager_, "veskScroll", [weak](const Json& message) {
            auto self = weak.lock();
            if (!self || !message.is_number()) return;
            double offset = message.get<double>();
            if (std::isfinite(offset) && offset >= 0) self->tab_.lastScrollY = offset;
        });
    }
    // Console errors: the page's own world, so the script wraps the page's console.
    onScriptMessage(manager_, "veskConsole", [weak](const Json& message) {
        auto self = weak.lock();
        if (!self || !message.is_object()) return;
        auto text = json::optionalString(message, "text");
        auto href = json::optionalString(message, "href");
        if (!text || !href || viewURI(self->view_) != *href) return;
        self->tab_.consoleErrorLogged(*text);
    }, nullptr);
    installScript(manager_, "console_watch.js", ScriptFrames::mainFrame, ScriptTime::documentStart, nullptr);
    installReaderAndPopups();
}

// Context menus and notices.

std::optional<PagePoint> WebTab::menuPoint(WebKitContextMenu* menu) const {
    GdkEvent* event = webkit_context_menu_get_event(menu);
    double ex = 0, ey = 0;
    if (!event || !gdk_event_get_position(event, &ex, &ey)) return std::nullopt;
    GtkNative* native = gtk_widget_get_native(GTK_WIDGET(view_));
    if (!native) return std::nullopt;
    double sx = 0, sy = 0, x = 0, y = 0;
    gtk_native_get_surface_transform(native, &sx, &sy);
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(native), GTK_WIDGET(view_), ex - sx, ey - sy, &x, &y)) return std::nullopt;
    double zoom = std::max(0.01, webkit_web_view_get_zoom_level(view_));
    return PagePoint{x / zoom, y / zoom};
}

void WebTab::postNotice(const std::string& message, std::optional<TabNotice::Action> action) {
    tab_.post(TabNotice::make(message, std::move(action)));
}

// Certificates.

void WebTab::confirmVisitDespiteCertificate() {
    auto failure = tab_.pageFailure.get();
    if (!failure || !failure->certificate || !failure->certificate->allowsVisit()) return;
    const std::string& host = failure->certificate->host;
    std::string detail = "Someone on your network could read or change what you send to " + host +
                         ", including passwords. Vesk opens it without this warning until you quit.";
    std::weak_ptr<WebTab> weak = weak_from_this();
    ask(signIns_.window ? signIns_.window() : nullptr, "Visit " + host + " anyway?", detail, {"Visit Site", "Cancel"},
        [weak](int choice) {
            if (auto self = weak.lock(); self && choice == 0) self->visitDespiteCertificate();
        });
}

void WebTab::visitDespiteCertificate() {
    if (tab_.agentOwner) return;
    auto failure = tab_.pageFailure.get();
    if (!failure || !failure->certificate || !failure->certificate->allowsVisit()) return;
    const auto& problem = *failure->certificate;
    if (!tab_.siteTrust->accept(problem)) return;
    // The engine accepts exactly this certificate for this host, in this window's session only.
    webkit_network_session_allow_tls_certificate_for_host(session_, problem.trust.get(), problem.host.c_str());
    tab_.retry();
}

void WebTab::showCertificate() {
    auto failure = tab_.pageFailure.get();
    if (!failure || !failure->certificate) return;
    showCertificatePanel(*failure->certificate, signIns_.window ? signIns_.window() : nullptr);
}

// Page state.

void WebTab::syncTitle() {
    if (tab_.reloadsWhenShown) return;
    std::string title;
    if (auto failure = tab_.pageFailure.get()) {
        title = hostOf(failure->url).value_or(failure->url);
    } else if (const char* pageTitle = webkit_web_view_get_title(view_); pageTitle && *pageTitle) {
        title = pageTitle;
    } else {
        std::string address = viewURI(view_);
        if (address.empty()) address = tab_.url.get();
        if (schemeOf(address) == "file") {
            title = Address::lastPathComponent(address);
        } else if (auto name = documentFileName(view_, address)) {
            title = *name;
        } else {
            title = hostOf(address).value_or("New tab");
        }
    }
    if (title == tab_.title.get()) return;
    if (!isSelected() && hasCompletedDocument_ && !tab_.title.get().empty() && !tab_.pageFailure.get()) {
        tab_.selection.hasUnread.set(true);
    }
    tab_.title.set(title);
    if (tab_.changed) tab_.changed();
}

void WebTab::syncAddress(bool sameDocumentPossible) {
    std::string uri = viewURI(view_);
    if (uri.empty() || tab_.pageFailure.get() || tab_.isSourceView || uri == tab_.url.get()) return;
    tab_.showAddress(uri);
    if (sameDocumentPossible && !webkit_web_view_is_loading(view_) && !navigationPending_ && hasCompletedDocument_) {
        scheduleVisitCapture();
        if (highlighter_) highlighter_->documentChanged();
        if (tab_.pageEvents) tab_.pageEvents(PageEvent::sameDocument);
    }
}

void WebTab::updateHistory() {
    auto failure = tab_.pageFailure.get();
    std::string shown = viewURI(view_);
    bool covers = failure && !shown.empty() && shown != failure->url;
    tab_.canGoBack.set(webkit_web_view_can_go_back(view_) || covers);
    tab_.canGoForward.set(webkit_web_view_can_go_forward(view_));
}

// Visits and icons.

void WebTab::scheduleVisitCapture() {
    visitTimer_.cancel();
    if (visitRead_) visitRead_->cancel();
    std::string address = viewURI(view_);
    std::string scheme = schemeOf(address);
    if (tab_.isPrivate || address.empty() || (scheme != "http" && scheme != "https")) return;
    std::string key = std::to_string(documentSerial_) + " " + address;
    if (key == lastVisitKey_) return;
    auto serial = navigationSerial_;
    auto transition = tab_.agentOwner ? std::optional<VisitTransition>(VisitTransition::agent) : arrivalTransition_;
    std::weak_ptr<WebTab> weak = weak_from_this();
    visitTimer_.once(std::chrono::milliseconds(int(kVisitDelaySeconds * 1000)), [weak, serial, address, key, transition] {
        auto self = weak.lock();
        if (!self || self->navigationSerial_ != serial || self->navigationPending_ || webkit_web_view_is_loading(self->view_) ||
            viewURI(self->view_) != address) {
            return;
        }
        self->pageContext(kVisitReadSeconds, [weak, serial, address, key, transition](PageContext context) {
            auto live = weak.lock();
            if (!live || live->navigationSerial_ != serial || live->navigationPending_ || viewURI(live->view_) != address ||
                context.url != address || live->lastVisitKey_ == key) {
                return;
            }
            live->lastVisitKey_ = key;
            live->arrivalTransition_.reset();
            if (live->context_.didVisit) live->context_.didVisit(live->tab_, context, transition);
        });
    });
}

void WebTab::refreshFavicon() {
    std::string address = viewURI(view_);
    std::string scheme = schemeOf(address);
    if (!context_.favicons || address.empty() || (scheme != "http" && scheme != "https")) return;
    if (tab_.agentOwner) {
        tab_.favicon.set(context_.favicons->cachedIcon(address));
        return;
    }
    iconLookup_.renew();
    auto generation = iconLookup_.watch();
    std::weak_ptr<WebTab> weak = weak_from_this();
    callScript(view_, kIconLinksScript, Json::object(), kScriptWorld,
               [weak, generation, address](std::optional<Json> value, std::optional<std::string>) {
                   auto self = weak.lock();
                   if (!self || generation.isOver()) return;
                   std::vector<FaviconLink> links;
                   if (value && value->is_array()) {
                       for (const auto& item : *value) {
                           if (auto link = FaviconLink::from(item)) links.push_back(*link);
                       }
                   }
                   if (viewURI(self->view_) != address) return;
                   self->context_.favicons->icon(address, links, [weak, generation, address](SiteIconPointer icon) {
                       auto live = weak.lock();
                       if (!live || generation.isOver() || !icon) return;
                       if (favicons::pageKey(viewURI(live->view_)) == favicons::pageKey(address))
                           live->tab_.favicon.set(icon);
                   });
               });
}

void WebTab::pageContext(double timeout, std::function<void(PageContext)> done) {
    std::string address = viewURI(view_);
    if (address.empty()) address = tab_.url.get();
    const char* pageTitle = webkit_web_view_get_title(view_);
    std::string title = pageTitle && *pageTitle ? pageTitle : tab_.title.get();
    std::weak_ptr<WebTab> weak = weak_from_this();
    auto mark = [weak](PageContext context) {
        auto self = weak.lock();
        if (!self) return context;
        if (self->tab_.isPrivate) context.isPrivate = true;
        if (self->tab_.isSensitivePage.get() || SensitivePageDetector::shared().isSensitive(context.url)) context.isSensitive = true;
        return context;
    };
    PageContext bare{address, title, "", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    if (tab_.url.get().empty()) return done(mark(bare));
    std::string source = "({url: location.href, title: document.title, text: (document.body ? document.body.innerText : "
                         "\"\").slice(0, 18000), selection: String(window.getSelection() || \"\").slice(0, 14000), sensitive: " +
                         sensitive_fields::probeExpression() + "})";
    visitRead_ = bounded_script::evaluate(view_, source, kScriptWorld, timeout,
                                          [weak, bare, address, mark, done](ScriptAnswer answer) mutable {
        auto self = weak.lock();
        if (!answer) {
            bare.textUnavailable = true;
            return done(mark(bare));
        }
        Json reply = *answer && (*answer)->is_object() ? **answer : Json::object();
        bool current = self && viewURI(self->view_) == address && json::optionalString(reply, "url") == address;
        if (!current) return done(mark(bare));
        if (auto signal = SensitivePageDetector::signal(json::string(reply, "sensitive"))) {
            self->tab_.isSensitivePage.set(true);
            if (auto origin = SiteOrigin::fromURL(address); origin && !self->tab_.isPrivate && !self->tab_.agentOwner) {
                SensitivePageDetector::shared().flag(*origin, *signal);
            }
        }
        PageContext context = bare;
        if (auto shownTitle = json::optionalString(reply, "title")) context.title = *shownTitle;
        context.text = json::string(reply, "text");
        context.selection = json::string(reply, "selection");
        done(mark(context));
    });
}

void WebTab::liveText(double timeout, std::function<void(std::optional<LiveText>)> done) {
    static const std::string body =
        "const text = (document.body?.innerText || '').slice(0, 60000);\n"
        "const room = Math.max(1, document.documentElement.scrollHeight - innerHeight);\n"
        "return { text, fraction: Math.min(1, Math.max(0, scrollY / room)), url: location.href };";
    bounded_script::call(view_, body, Json::object(), kScriptWorld, timeout, [done](ScriptAnswer answer) {
        if (!answer || !*answer || !(*answer)->is_object()) return done(std::nullopt);
        const Json& reply = **answer;
        auto text = json::optionalString(reply, "text");
        if (!text) return done(std::nullopt);
        done(LiveText{*text, json::number(reply, "fraction", 0), json::string(reply, "url")});
    });
}

std::shared_ptr<PageHighlighter> WebTab::pageHighlighter() {
    if (!highlighter_) {
        auto overlay = context_.overlay;
        WebKitWebView* view = view_;
        highlighter_ = std::make_shared<PageHighlighter>(view_, [overlay, view](bool create) -> PageOverlay* {
            return overlay ? overlay(view, create) : nullptr;
        });
    }
    return highlighter_;
}

std::shared_ptr<MemoryPage> WebTab::memoryPage() {
    return std::make_shared<WebMemoryPage>(view_, pageHighlighter());
}

// Zoom and media.

void WebTab::setZoom(double factor) { webkit_web_view_set_zoom_level(view_, factor); }

// The engine mutes every source of the page (media elements, Web Audio, capture playback) and keeps
// the tab muted across navigations.
void WebTab::setMuted(bool muted) {
    webkit_web_view_set_is_muted(view_, muted);
    syncAudio();
}

void WebTab::syncAudio() {
    // A muted tab's media still counts as sound, so its icon stays to unmute it.
    bool engine = webkit_web_view_is_playing_audio(view_);
    tab_.isPlayingAudio.set(engine || mediaAudible_ || (tab_.audioMuted.get() && mediaPlaying_));
}

// Sleep.

std::optional<std::string> WebTab::interactionState() {
    WebKitWebViewSessionState* state = webkit_web_view_get_session_state(view_);
    if (!state) return std::nullopt;
    GBytes* bytes = webkit_web_view_session_state_serialize(state);
    webkit_web_view_session_state_unref(state);
    if (!bytes) return std::nullopt;
    gsize size = 0;
    auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string kept(data, size);
    g_bytes_unref(bytes);
    return kept;
}

void WebTab::restore(const std::string& kept) {
    GBytes* bytes = g_bytes_new(kept.data(), kept.size());
    WebKitWebViewSessionState* state = webkit_web_view_session_state_new(bytes);
    g_bytes_unref(bytes);
    if (!state) return load(tab_.url.get(), VisitTransition::restored);
    webkit_web_view_restore_session_state(view_, state);
    webkit_web_view_session_state_unref(state);
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view_);
    if (WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list)) {
        restoring_ = true;
        webkit_web_view_go_to_back_forward_list_item(view_, current);
    } else {
        load(tab_.url.get(), VisitTransition::restored);
    }
}

void WebTab::hasTypedText(std::function<void(bool)> done) {
    bounded_script::call(view_, kTypedTextCheck, Json::object(), kScriptWorld, 2.0, [done](ScriptAnswer answer) {
        if (!answer) return done(true);  // a page that does not answer stays awake
        done(*answer && (*answer)->is_boolean() && (*answer)->get<bool>());
    });
}

void WebTab::needsToStayAwake(std::function<void(bool)> done) {
    if (webkit_web_view_is_playing_audio(view_) || mediaPlaying_ ||
        webkit_web_view_get_camera_capture_state(view_) != WEBKIT_MEDIA_CAPTURE_STATE_NONE ||
        webkit_web_view_get_microphone_capture_state(view_) != WEBKIT_MEDIA_CAPTURE_STATE_NONE) {
        return done(true);
    }
    hasTypedText(std::move(done));
}

// Forms sent again.

bool WebTab::holdsResentForm(WebKitNavigationPolicyDecision* decision) {
    bool restoring = std::exchange(restoring_, false);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* method = webkit_uri_request_get_http_method(request);
    bool resends = method && g_ascii_strcasecmp(method, "POST") == 0 &&
                   webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED;
    if (!resends) return false;
    if (restoring || heldResend_) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(request);
        if (restoring) showUnsentForm(uri ? uri : tab_.url.get());
        return true;
    }
    heldResend_ = WEBKIT_POLICY_DECISION(g_object_ref(decision));
    std::weak_ptr<WebTab> weak = weak_from_this();
    ask(signIns_.window ? signIns_.window() : nullptr, "Send the form again?",
        "The site gets what you entered once more, so a purchase or a message may be repeated.", {"Send", "Cancel"},
        [weak](int choice) {
            if (auto self = weak.lock()) self->answerResentForm(choice == 0);
        });
    return true;
}

void WebTab::answerResentForm(bool send) {
    WebKitPolicyDecision* held = std::exchange(heldResend_, nullptr);
    if (!held) return;
    if (send) {
        tab_.pageFailure.set(std::nullopt);
        arrivalTransition_ = VisitTransition::form;
        webkit_policy_decision_use(held);
    } else {
        webkit_policy_decision_ignore(held);
        tab_.requestedURL.set(std::nullopt);
    }
    g_object_unref(held);
}

void WebTab::showUnsentForm(const std::string& url) {
    tab_.requestedURL.set(std::nullopt);
    tab_.pageFailure.set(PageFailure{url, "The page came from a form, which was not sent again.",
                                     failure_code::formNotResent, false, std::nullopt});
    if (url != tab_.url.get()) tab_.url.set(url);
    syncTitle();
    updateHistory();
    if (tab_.changed) tab_.changed();
}

// Sign-ins and dialogs.

void WebTab::presentNextSignIn() {
    signIns_.presentNext();
    presentNextDialog();
}

void WebTab::endSignIns() { signIns_.cancelAll(); }

void WebTab::presentNextDialog() {
    if (dialogShown_ || dialogs_.empty() || !isSelected()) return;
    dialogShown_ = true;
    WebKitScriptDialog* dialog = dialogs_.front();
    std::weak_ptr<WebTab> weak = weak_from_this();
    auto closed = [weak, dialog] {
        auto self = weak.lock();
        if (!self) return;
        self->dialogShown_ = false;
        std::erase(self->dialogs_, dialog);
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
        self->presentNextDialog();
    };
    if (presentDialog) return presentDialog(dialog, closed);
    std::string origin = hostOf(viewURI(view_)).value_or("Web page");
    bool alertOnly = webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_ALERT;
    std::vector<std::string> buttons = alertOnly ? std::vector<std::string>{"OK"} : std::vector<std::string>{"OK", "Cancel"};
    bool prompt = webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_PROMPT;
    GtkWidget* entry = prompt ? gtk_entry_new() : nullptr;
    GtkWidget* shown = ask(signIns_.window ? signIns_.window() : nullptr, origin, webkit_script_dialog_get_message(dialog),
                           buttons, [dialog, closed, entry](int choice) {
                               auto type = webkit_script_dialog_get_dialog_type(dialog);
                               if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
                                   webkit_script_dialog_confirm_set_confirmed(dialog, choice == 0);
                               }
                               if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && choice == 0 && entry) {
                                   webkit_script_dialog_prompt_set_text(dialog, gtk_editable_get_text(GTK_EDITABLE(entry)));
                               }
                               closed();
                           });
    if (entry) {
        gtk_editable_set_text(GTK_EDITABLE(entry), webkit_script_dialog_prompt_get_default_text(dialog));
        gtk_widget_set_size_request(entry, 300, 24);
        gtk_box_append(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(shown))), entry);
        gtk_widget_grab_focus(entry);
    }
}

// Downloads, saving, source and printing.

void WebTab::downloadStarted(WebKitDownload* download) {
    if (!context_.adoptDownload) return webkit_download_cancel(download);
    std::optional<bool> asks;
    bool byCommand = false;
    if (auto started = startedDownloadAsks_.extract(download)) {
        asks = started.mapped();
        byCommand = true;
    }
    auto userAction = std::exchange(userNavigationAt_, std::nullopt);
    bool byUser = byCommand || (userAction && (now() - *userAction).count() < kUserDownloadSeconds);
    // The page's first download of its own goes ahead; later ones wait for the site's permission.
    if (byUser || unpromptedDownloads_++ == 0) return context_.adoptDownload(download, tab_, asks);
    auto origin = SiteOrigin::fromURL(tab_.committedURL.value_or(viewURI(view_)));
    if (!origin || !tab_.mediaCaptureHandler) return webkit_download_cancel(download);
    auto held = std::make_shared<HeldDownload>(download);
    std::weak_ptr<WebTab> weak = weak_from_this();
    tab_.mediaCaptureHandler(MediaCaptureAsk{tab_.id(), *origin, std::nullopt, {PermissionKind::automaticDownloads}},
                             [weak, held, asks](bool allow) {
                                 auto self = weak.lock();
                                 if (!allow || !self) return;  // the hold cancels it
                                 if (WebKitDownload* kept = held->letGo())
                                     self->context_.adoptDownload(kept, self->tab_, asks);
                             });
}

void WebTab::startDownload(const std::string& url, std::optional<bool> asksWhereToSave) {
    std::string scheme = schemeOf(url);
    if (!context_.adoptDownload || (scheme != "http" && scheme != "https" && scheme != "data" && scheme != "blob")) return;
    WebKitDownload* download = webkit_web_view_download_uri(view_, url.c_str());
    if (!download) return;
    // The engine announces the download on a later turn of the loop.
    startedDownloadAsks_[download] = asksWhereToSave;
    if (tab_.committedURL) {
        if (auto referrer = page_rules::referrer(url, *tab_.committedURL)) {
            WebKitURIRequest* request = webkit_download_get_request(download);
            if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
                soup_message_headers_replace(headers, "Referer", referrer->c_str());
            }
        }
    }
    g_object_unref(download);
}

void WebTab::currentHTML(std::function<void(std::optional<std::string>, std::optional<std::string>)> done) {
    if (tab_.url.get().empty()) return done(std::nullopt, "Open a page, then try again.");
    const char* body = R"(
      const root = document.documentElement ? document.documentElement.outerHTML : "";
      const d = document.doctype;
      let doctype = "";
      if (d) doctype = "<!DOCTYPE " + d.name + (d.publicId ? " PUBLIC \"" + d.publicId + "\"" : "") +
                       (d.systemId ? " \"" + d.systemId + "\"" : "") + ">";
      return [doctype, root].filter(Boolean).join("\n");)";
    callScript(view_, body, Json::object(), kScriptWorld, [done](std::optional<Json> value, std::optional<std::string> error) {
        if (error) return done(std::nullopt, *error);
        if (!value || !value->is_string()) return done(std::nullopt, "Reload the page, then try again.");
        done(value->get<std::string>(), std::nullopt);
    });
}

void WebTab::viewSource(std::function<void(TabPointer)> done) {
    if (tab_.url.get().empty() || tab_.pageFailure.get()) return done(nullptr);
    std::weak_ptr<WebTab> weak = weak_from_this();
    currentHTML([weak, done](std::optional<std::string> html, std::optional<std::string> error) {
        auto self = weak.lock();
        if (!self) return done(nullptr);
        if (!html) {
            self->postNotice("The page source could not be read. " + error.value_or(""));
            return done(nullptr);
        }
        if (!self->tab_.openTab) return done(nullptr);
        std::string address = self->tab_.url.get();
        std::string title = self->tab_.title.get();
        auto source = self->tab_.openTab(std::nullopt);
        if (!source) return done(nullptr);
        source->isSourceView = true;
        source->url.set("view-source:" + address);
        source->title.set("Source of " + title);
        source->materialize(false);
        if (auto page = of(*source)) {
            std::string document = page_rules::sourceDocument(*html, title, address, 5'000'000);
            webkit_web_view_load_html(page->view(), document.c_str(), nullptr);
        }
        done(source);
    });
}

namespace {

// A page save in progress: written to a fresh file beside the target, then moved into place.
struct PageSave {
    std::function<void(std::optional<std::string>)> done;
    std::string name;
    std::string aside;
    std::string file;

    void finish(std::optional<std::string> error) {
        if (!done) return;
        auto report = std::move(done);
        done = nullptr;
        if (!error && std::rename(aside.c_str(), file.c_str()) != 0) error = "The file could not be written.";
        if (!error) return report(std::nullopt);
        std::remove(aside.c_str());
        report(name + " was not saved. " + *error);
    }
};

// Makes a new empty file beside `file`, so no file of the user's is written over before the save succeeds.
std::optional<std::string> makeAside(const std::string& file, std::string& error) {
    auto slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    std::string pattern = folder + "/." + file.substr(slash + 1) + ".XXXXXX";
    int descriptor = g_mkstemp_full(pattern.data(), O_RDWR, 0644);
    if (descriptor < 0) {
        error = g_strerror(errno);
        return std::nullopt;
    }
    close(descriptor);
    return pattern;
}

// The engine draws the page, the whole document or what the viewport shows, without the selection.
void saveScreenshot(WebKitWebView* view, bool wholePage, PageSave* save) {
    webkit_web_view_get_snapshot(
        view, wholePage ? WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT : WEBKIT_SNAPSHOT_REGION_VISIBLE,
        WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<PageSave> owned(static_cast<PageSave*>(data));
            GError* error = nullptr;
            GdkTexture* picture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!picture) {
                owned->finish(error ? std::string(error->message) + "." : "The page could not be drawn.");
                return g_clear_error(&error);
            }
            bool written = gdk_texture_save_to_png(picture, owned->aside.c_str());
            g_object_unref(picture);
            owned->finish(written ? std::nullopt : std::optional<std::string>("The file could not be written."));
        },
        save);
}

}  // namespace

void WebTab::save(PageSaveFormat format, const std::string& file, std::function<void(std::optional<std::string>)> done) {
    std::string name = file.substr(file.rfind('/') + 1);
    if (tab_.url.get().empty()) return done(name + " was not saved. Open a page, then try again.");
    std::string problem;
    auto aside = makeAside(file, problem);
    if (!aside) return done(name + " was not saved. " + problem);
    auto* save = new PageSave{std::move(done), name, *aside, file};
    if (page_save_format::isScreenshot(format))
        return saveScreenshot(view_, format == PageSaveFormat::wholePageScreenshot, save);
    if (format == PageSaveFormat::webArchive) {
        GFile* target = g_file_new_for_path(save->aside.c_str());
        webkit_web_view_save_to_file(view_, target, WEBKIT_SAVE_MODE_MHTML, nullptr,
                                     +[](GObject* source, GAsyncResult* result, gpointer data) {
                                         std::unique_ptr<PageSave> owned(static_cast<PageSave*>(data));
                                         GError* error = nullptr;
                                         if (webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &error)) {
                                             return owned->finish(std::nullopt);
                                         }
                                         owned->finish(error ? error->message : "The file could not be written.");
                                         g_clear_error(&error);
                                     },
                                     save);
        g_object_unref(target);
        return;
    }
    WebKitPrintOperation* operation = webkit_print_operation_new(view_);
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    char* uri = g_filename_to_uri(save->aside.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    g_signal_connect(operation, "failed", G_CALLBACK((+[](WebKitPrintOperation*, GError* error, gpointer data) {
                         static_cast<PageSave*>(data)->finish(error ? error->message : "");
                     })),
                     save);
    g_signal_connect_data(operation, "finished", G_CALLBACK((+[](WebKitPrintOperation* op, gpointer data) {
                              static_cast<PageSave*>(data)->finish(std::nullopt);
                              g_object_unref(op);
                          })),
                          save, [](gpointer data, GClosure*) { delete static_cast<PageSave*>(data); }, GConnectFlags{});
    webkit_print_operation_print(operation);
}

bool WebTab::keepsPassages() const { return bool(tab_.keepPassageRequested); }

bool WebTab::print(std::function<void()> finished) {
    WebKitPrintOperation* operation = webkit_print_operation_new(view_);
    auto done = [operation, finished = std::move(finished)] {
        g_object_unref(operation);
        finished();
    };
    if (showPrintDialog) {
        showPrintDialog(operation, std::move(done));
    } else {
        webkit_print_operation_run_dialog(operation, signIns_.window ? signIns_.window() : nullptr);
        done();
    }
    return true;
}

}  // namespace vesk::web
