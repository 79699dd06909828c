#include "web/reader/reader_page.h"

#include "web/page/bounded_script.h"
#include "web/runtime/page_scripts.h"

namespace vesk::web {
namespace {

ReaderPage::Outcome outcomeNamed(const std::string& name) {
    using Outcome = ReaderPage::Outcome;
    if (name == "shown") return Outcome::shown;
    if (name == "password") return Outcome::hasPassword;
    if (name == "unreadable") return Outcome::notReadable;
    return Outcome::failed;
}

}  // namespace

ReaderPage::ReaderPage(WebKitUserContentManager* manager, std::function<void(bool, const std::string&)> readable)
    : manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))) {
    onScriptMessage(manager_, "veskReadable", [readable = std::move(readable)](const Json& message) {
        if (!message.is_object()) return;
        readable(json::boolean(message, "readable"), json::string(message, "href"));
    });
    installScript(manager_, "readability/Readability-readerable.js", ScriptFrames::mainFrame, ScriptTime::documentEnd);
    installScript(manager_, "reader_kit.js", ScriptFrames::mainFrame, ScriptTime::documentEnd);
}

ReaderPage::~ReaderPage() {
    dropStyle();
    g_object_unref(manager_);
}

void ReaderPage::read(WebKitWebView* view, const ReaderLook& look, std::function<void(Outcome, std::string)> done) {
    look_ = look;
    // Readability itself is evaluated only when an article is asked for.
    static const std::string body =
        scriptSource("readability/Readability.js") +
        "\nreturn window.__veskReader ? window.__veskReader.show(Readability) : {outcome: \"failed\"};";
    callScript(view, body, Json::object(), kScriptWorld,
               life_.guard([this, done = std::move(done)](std::optional<Json> value, std::optional<std::string>) {
                   Outcome outcome = outcomeNamed(value ? json::string(*value, "outcome") : "");
                   std::string document = value ? json::string(*value, "html") : "";
                   if (outcome == Outcome::shown && document.empty()) outcome = Outcome::failed;
                   done(outcome, std::move(document));
               }));
}

void ReaderPage::entered() {
    if (look_) restyle(*look_);
}

void ReaderPage::left() { dropStyle(); }

void ReaderPage::restyle(const ReaderLook& look) {
    look_ = look;
    dropStyle();
    style_ = webkit_user_style_sheet_new(look.styleSheet().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_STYLE_LEVEL_AUTHOR, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(manager_, style_);
}

void ReaderPage::dropStyle() {
    if (!style_) return;
    webkit_user_content_manager_remove_style_sheet(manager_, style_);
    webkit_user_style_sheet_unref(style_);
    style_ = nullptr;
}

}  // namespace vesk::web
