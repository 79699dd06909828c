#include "web/browsingdata/session_cookies.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/base/next_turn.h"
#include "core/files/private_files.h"

namespace vesk::web {
namespace {

// Cookie changes come in bursts while a page loads; one write follows each burst.
constexpr std::chrono::milliseconds kSettle{500};
// How long the launch and the quit wait for the engine: its network process starts with the first
// cookie, which takes seconds on a loaded two-core machine.
constexpr std::chrono::milliseconds kWait{6000};

WebKitCookieManager* managerOf(WebKitNetworkSession* session) {
    return webkit_network_session_get_cookie_manager(session);
}

nlohmann::json record(SoupCookie* cookie) {
    return {{"name", soup_cookie_get_name(cookie)},
            {"value", soup_cookie_get_value(cookie)},
            {"domain", soup_cookie_get_domain(cookie)},
            {"path", soup_cookie_get_path(cookie)},
            {"secure", soup_cookie_get_secure(cookie) != FALSE},
            {"httpOnly", soup_cookie_get_http_only(cookie) != FALSE},
            {"sameSite", static_cast<int>(soup_cookie_get_same_site_policy(cookie))}};
}

// The cookie of a kept record, or nothing when it lacks a name or a domain.
SoupCookie* cookieOf(const nlohmann::json& kept) {
    auto text = [&](const char* key) {
        return kept.contains(key) && kept[key].is_string() ? kept[key].get<std::string>() : "";
    };
    auto flag = [&](const char* key) { return kept.contains(key) && kept[key].is_boolean() && kept[key].get<bool>(); };
    std::string name = text("name"), domain = text("domain"), path = text("path");
    if (name.empty() || domain.empty()) return nullptr;
    SoupCookie* cookie =
        soup_cookie_new(name.c_str(), text("value").c_str(), domain.c_str(), path.empty() ? "/" : path.c_str(), -1);
    soup_cookie_set_secure(cookie, flag("secure"));
    soup_cookie_set_http_only(cookie, flag("httpOnly"));
    int sameSite = kept.contains("sameSite") && kept["sameSite"].is_number_integer() ? kept["sameSite"].get<int>() : 0;
    if (sameSite >= SOUP_SAME_SITE_POLICY_NONE && sameSite <= SOUP_SAME_SITE_POLICY_STRICT) {
        soup_cookie_set_same_site_policy(cookie, static_cast<SoupSameSitePolicy>(sameSite));
    }
    return cookie;
}

nlohmann::json readKept(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) return nlohmann::json::array();
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto kept = nlohmann::json::parse(bytes.str(), nullptr, false);
    return kept.is_array() ? kept : nlohmann::json::array();
}

// Runs the main loop while `waiting` holds, until `deadline` at the latest.
void waitWhile(const std::function<bool()>& waiting, std::chrono::steady_clock::time_point deadline) {
    bool late = false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    sigc::connection timer = main_loop::after(std::max(left, std::chrono::milliseconds(0)), [&late] { late = true; });
    while (waiting() && !late) g_main_context_iteration(nullptr, TRUE);
    timer.disconnect();
}

void waitWhile(const std::function<bool()>& waiting) { waitWhile(waiting, std::chrono::steady_clock::now() + kWait); }

// What tells one cookie from another: its name, domain and path.
std::string keyOf(SoupCookie* cookie) {
    auto text = [](const char* part) { return std::string(part ? part : ""); };
    return text(soup_cookie_get_name(cookie)) + '\n' + text(soup_cookie_get_domain(cookie)) + '\n' +
           text(soup_cookie_get_path(cookie));
}

void removeFile(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

}  // namespace

std::filesystem::path SessionCookies::file(const std::filesystem::path& folder) {
    return folder / "Data" / "session-cookies.json";
}

SessionCookies::SessionCookies(WebKitNetworkSession* session, std::filesystem::path file, bool restoring)
    : session_(WEBKIT_NETWORK_SESSION(g_object_ref(session))), file_(std::move(file)) {
    if (restoring) {
        restore();
    } else {
        removeFile(file_);
    }
    changedHandler_ = g_signal_connect(managerOf(session_), "changed", G_CALLBACK(onChanged), this);
}

SessionCookies::~SessionCookies() {
    g_signal_handler_disconnect(managerOf(session_), changedHandler_);
    g_object_unref(session_);
}

void SessionCookies::restore() {
    // The engine takes the cookies in turn with the first page's requests: the launch waits for them
    // (briefly), so that page already sends its sign-in. A network process still opening the cookie
    // file can drop what was added meanwhile, so they are read back and added again until held.
    std::vector<SoupCookie*> missing;
    for (const auto& kept : readKept(file_)) {
        if (SoupCookie* cookie = kept.is_object() ? cookieOf(kept) : nullptr) missing.push_back(cookie);
    }
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!missing.empty() && std::chrono::steady_clock::now() < deadline) {
        add(missing, deadline);
        std::set<std::string> held = heldKeys(deadline);
        std::erase_if(missing, [&held](SoupCookie* cookie) {
            bool in = held.contains(keyOf(cookie));
            if (in) soup_cookie_free(cookie);
            return in;
        });
    }
    for (SoupCookie* cookie : missing) soup_cookie_free(cookie);
}

void SessionCookies::add(const std::vector<SoupCookie*>& cookies, std::chrono::steady_clock::time_point deadline) {
    // A late answer outlives the wait.
    auto adding = std::make_shared<int>(0);
    for (SoupCookie* cookie : cookies) {
        ++*adding;
        webkit_cookie_manager_add_cookie(
            managerOf(session_), cookie, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<int>> left(static_cast<std::shared_ptr<int>*>(data));
                GError* error = nullptr;
                if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error)) {
                    g_warning("A session cookie could not be restored: %s", error->message);
                    g_error_free(error);
                }
                --**left;
            },
            new std::shared_ptr<int>(adding));
    }
    waitWhile([&adding] { return *adding > 0; }, deadline);
}

std::set<std::string> SessionCookies::heldKeys(std::chrono::steady_clock::time_point deadline) {
    auto held = std::make_shared<std::optional<std::set<std::string>>>();
    webkit_cookie_manager_get_all_cookies(
        managerOf(session_), nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<std::optional<std::set<std::string>>>> answer(
                static_cast<std::shared_ptr<std::optional<std::set<std::string>>>*>(data));
            GList* cookies =
                webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
            std::set<std::string> keys;
            for (GList* item = cookies; item; item = item->next)
                keys.insert(keyOf(static_cast<SoupCookie*>(item->data)));
            g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
            **answer = std::move(keys);
        },
        new std::shared_ptr<std::optional<std::set<std::string>>>(held));
    waitWhile([&held] { return !held->has_value(); }, deadline);
    return held->value_or(std::set<std::string>{});
}

void SessionCookies::onChanged(WebKitCookieManager*, gpointer self) {
    auto* keeper = static_cast<SessionCookies*>(self);
    keeper->toldOfChange_ = true;
    keeper->debounce_.once(kSettle, keeper->life_.guard([keeper] { keeper->fetch(); }));
}

void SessionCookies::fetch() {
    ++fetching_;
    auto* answer = new std::function<void(GList*, bool)>(life_.guard([this](GList* cookies, bool read) {
        --fetching_;
        if (read) keep(cookies);  // a failed read keeps the last list
    }));
    webkit_cookie_manager_get_all_cookies(
        managerOf(session_), nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(GList*, bool)>> call(
                static_cast<std::function<void(GList*, bool)>*>(data));
            GError* error = nullptr;
            GList* cookies =
                webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
            bool read = !error;
            if (error) {
                g_warning("The session cookies could not be read: %s", error->message);
                g_error_free(error);
            }
            (*call)(cookies, read);
            g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        },
        answer);
}

void SessionCookies::keep(GList* cookies) {
    nlohmann::json kept = nlohmann::json::array();
    for (GList* item = cookies; item; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        if (!soup_cookie_get_expires(cookie)) kept.push_back(record(cookie));
    }
    try {
        if (kept.empty()) {
            removeFile(file_);
        } else {
            private_files::writeIfChanged(kept.dump(), file_);
        }
    } catch (const std::exception& error) {
        g_warning("The session cookies could not be kept: %s", error.what());
    }
}

void SessionCookies::flush() {
    // Waiting runs the main loop inside the quit; only a change not yet written is worth it. An
    // engine that has told of no change may not be telling this session's changes at all (its
    // observer can miss a session made after another): then the list is read anyway.
    if (toldOfChange_ && !debounce_.isPending() && fetching_ == 0) return;
    debounce_.cancel();
    fetch();
    waitWhile([this] { return fetching_ > 0; });
}

}  // namespace vesk::web
