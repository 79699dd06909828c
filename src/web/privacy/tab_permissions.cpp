#include "web/privacy/tab_permissions.h"

#include <memory>

#include <gio/gdesktopappinfo.h>

#include "core/site/site_origin.h"
#include "web/privacy/location_access.h"

namespace vesk::web::tab_permissions {
namespace {

// Holds the engine's request until it is answered; an unanswered request is denied when dropped.
class HeldRequest {
public:
    explicit HeldRequest(WebKitPermissionRequest* request) : request_(WEBKIT_PERMISSION_REQUEST(g_object_ref(request))) {}
    ~HeldRequest() {
        answer(false);
        g_object_unref(request_);
    }
    HeldRequest(const HeldRequest&) = delete;
    HeldRequest& operator=(const HeldRequest&) = delete;

    void answer(bool allow) {
        if (answered_) return;
        answered_ = true;
        allow ? webkit_permission_request_allow(request_) : webkit_permission_request_deny(request_);
    }

private:
    WebKitPermissionRequest* request_;
    bool answered_ = false;
};

std::optional<std::vector<PermissionKind>> kindsOf(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return std::vector{PermissionKind::location};
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return std::vector{PermissionKind::notifications};
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return std::nullopt;
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return std::vector<PermissionKind>{};
    bool video = webkit_user_media_permission_is_for_video_device(media);
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    if (video && !audio) return std::vector{PermissionKind::camera};
    if (audio && !video) return std::vector{PermissionKind::microphone};
    return std::vector{PermissionKind::camera, PermissionKind::microphone};
}

// A site may have the location: the system decides too.
void askSystem(BrowserTab& tab, std::weak_ptr<void> page, std::shared_ptr<HeldRequest> held) {
    auto answered = [&tab, page, held](SystemLocationAnswer answer) {
        // Allowed but with no service to ask, the page hears that no position can be had.
        held->answer(answer != SystemLocationAnswer::refused && !page.expired());
        if (page.expired() || answer == SystemLocationAnswer::granted) return;
        if (answer == SystemLocationAnswer::unavailable) return tab.post(TabNotice::make(kNoLocation));
        std::optional<TabNotice::Action> settings;
        if (char* found = g_find_program_in_path("gnome-control-center")) {
            settings = TabNotice::RunApp{{found, "location"}, "Settings"};
            g_free(found);
        }
        tab.post(TabNotice::make(kLocationOff, settings));
    };
    if (tab.systemLocationAccess) {
        tab.systemLocationAccess(answered);
    } else {
        LocationAccess::shared().request(answered);
    }
}

}  // namespace

bool decide(BrowserTab& tab, std::weak_ptr<void> page, const std::string& pageURL, WebKitPermissionRequest* request) {
    auto kinds = kindsOf(request);
    if (!kinds) return false;
    auto origin = SiteOrigin::fromURL(pageURL);
    // Display capture, agents' tabs, pages without a web origin and private windows' notifications
    // are refused at once.
    bool privateNotice = tab.isPrivate && *kinds == std::vector{PermissionKind::notifications};
    if (kinds->empty() || !origin || tab.agentOwner || !tab.mediaCaptureHandler || privateNotice) {
        webkit_permission_request_deny(request);
        return true;
    }
    auto held = std::make_shared<HeldRequest>(request);
    MediaCaptureAsk ask{tab.id(), *origin, std::nullopt, *kinds};
    if (ask.kinds.front() != PermissionKind::location) {
        tab.mediaCaptureHandler(ask, [page, held](bool allow) { held->answer(allow && !page.expired()); });
        return true;
    }
    // The question tells first when the computer has no location to give.
    auto present = [&tab, page, held, ask](bool found) mutable {
        if (page.expired() || !tab.mediaCaptureHandler) return held->answer(false);
        if (!found) ask.note = kNoLocation;
        tab.mediaCaptureHandler(ask, [&tab, page, held](bool allow) {
            if (allow && !page.expired()) return askSystem(tab, page, held);
            held->answer(false);
        });
    };
    tab.systemLocationPresence ? tab.systemLocationPresence(present) : geocluePresent(present);
    return true;
}

std::optional<WebApp> otherWebApp() {
    std::optional<WebApp> found;
    GList* apps = g_app_info_get_all_for_type("x-scheme-handler/https");
    for (GList* each = apps; each && !found; each = each->next) {
        auto* info = G_APP_INFO(each->data);
        const char* id = g_app_info_get_id(info);
        if (!G_IS_DESKTOP_APP_INFO(info) || (id && std::string_view(id).starts_with("app.vesk."))) continue;
        const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
        if (file) found = WebApp{file, g_app_info_get_display_name(info)};
    }
    g_list_free_full(apps, g_object_unref);
    return found;
}

void screenCaptureRefused(BrowserTab& tab, const std::string& pageURL, Date at,
                          const std::function<std::optional<WebApp>()>& webApp) {
    if (tab.lastScreenCaptureNotice && at - *tab.lastScreenCaptureNotice < std::chrono::seconds(10)) return;
    tab.lastScreenCaptureNotice = at;
    auto app = SiteOrigin::fromURL(pageURL) && webApp ? webApp() : std::nullopt;
    if (app) {
        tab.post(TabNotice::make("To share your screen, open this page in " + app->name + ".",
                                 TabNotice::OpenInApp{pageURL, app->file, app->name}));
    } else {
        tab.post(TabNotice::make("To share your screen, use another browser or the site\u2019s app."));
    }
}

}  // namespace vesk::web::tab_permissions
