#include "web/passwords/password_scripts.h"

#include <jsc/jsc.h>

#include "core/browser/browser_tab.h"
#include "web/runtime/page_scripts.h"

namespace vesk::web {
namespace {

// A frame's pending focus report, answered once.
class ReplyFrame : public PasswordFrame {
public:
    ReplyFrame(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
    ~ReplyFrame() override {
        reply(nullptr);
        g_object_unref(context_);
    }
    void reply(const Json& value) override {
        if (!reply_) return;
        std::string text = value.dump();
        JSCValue* answer = jsc_value_new_from_json(context_, text.c_str());
        webkit_script_message_reply_return_value(reply_, answer);
        g_object_unref(answer);
        webkit_script_message_reply_unref(reply_);
        reply_ = nullptr;
    }

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
};

struct Handler {
    std::weak_ptr<PasswordPage> page;
};

gboolean deliver(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto page = static_cast<Handler*>(data)->page.lock();
    if (page) {
        page->received(value, reply);
    } else {
        JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
        webkit_script_message_reply_return_value(reply, none);
        g_object_unref(none);
    }
    return TRUE;
}

bool hasScript(WebKitUserContentManager* manager) {
    return g_object_get_data(G_OBJECT(manager), "vesk-passwords") != nullptr;
}

}  // namespace

std::shared_ptr<PasswordPage> PasswordPage::install(WebKitUserContentManager* manager, BrowserTab& tab, PresenterMaker presenter) {
    auto page = std::make_shared<PasswordPage>(tab, std::move(presenter));
    if (!hasScript(manager)) {
        g_object_set_data(G_OBJECT(manager), "vesk-passwords", GINT_TO_POINTER(1));
        installScript(manager, "passwords.js", ScriptFrames::allFrames, ScriptTime::documentStart);
        webkit_user_content_manager_register_script_message_handler_with_reply(manager, handlerName, kScriptWorld);
        std::string signal = "script-message-with-reply-received::";
        signal += handlerName;
        g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(deliver), new Handler{page},
                              [](gpointer data, GClosure*) { delete static_cast<Handler*>(data); }, GConnectFlags{});
    }
    std::weak_ptr<PasswordPage> weak = page;
    tab.fillPassword = [weak](const PasswordFill& fill, std::shared_ptr<PasswordFrame> frame, std::function<void(bool)> done) {
        if (auto self = weak.lock()) return self->fill(fill, std::move(frame), std::move(done));
        if (frame) frame->reply(nullptr);
        done(false);
    };
    return page;
}

void PasswordPage::received(JSCValue* value, WebKitScriptMessageReply* reply) {
    char* text = jsc_value_to_json(value, 0);
    auto body = text ? json::parse(text) : std::nullopt;
    g_free(text);
    auto frame = std::make_shared<ReplyFrame>(reply, jsc_value_get_context(value));
    if (!body) return;
    auto kind = PasswordMessage::kindFrom(*body);
    if (!kind) return;
    if (auto* filled = std::get_if<PasswordMessage::Filled>(&*kind)) {
        finishFill(filled->filled);
        return;
    }
    PasswordMessage message{*kind, PasswordMessage::originFrom(*body), json::boolean(*body, "top"),
                            json::optionalString(*body, "doc").value_or(""), nullptr};
    // Only a focus report stays open: the browser answers it with a fill, or with null once superseded.
    if (std::holds_alternative<PasswordMessage::Focus>(*kind)) message.frame = frame;
    TabPasswords& passwords = tab_.passwords();
    if (!passwords.presenter && presenter_) passwords.presenter = presenter_(tab_);
    passwords.received(message);
}

void PasswordPage::fill(const PasswordFill& fill, std::shared_ptr<PasswordFrame> frame, std::function<void(bool)> done) {
    if (!frame) return done(false);
    finishFill(false);  // an earlier fill still waiting has lost
    pendingFill_ = std::move(done);
    Json answer{{"token", fill.token},
                {"scheme", fill.origin.scheme},
                {"host", fill.origin.host},
                {"port", fill.origin.port.value_or(0)},
                {"username", fill.username},
                {"password", fill.password.value_or("")},
                {"fillUsername", !fill.username.empty()},
                {"fillPassword", fill.password.has_value()}};
    if (fill.newPassword) answer["newPassword"] = true;
    if (fill.address) {
        Json fields = *fill.address;
        fields.erase("id");
        answer["address"] = std::move(fields);
    }
    frame->reply(answer);
    fillTimeout_.once(std::chrono::milliseconds(fillTimeoutMs), [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->finishFill(false);
    });
}

void PasswordPage::finishFill(bool filled) {
    fillTimeout_.cancel();
    if (auto done = std::move(pendingFill_)) {
        pendingFill_ = nullptr;
        done(filled);
    }
}

}  // namespace vesk::web
