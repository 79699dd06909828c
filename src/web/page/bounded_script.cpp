/*
 * Runs JavaScript in a web view and hands its result back as JSON, with or without a time limit.
 * `callScript` is the unlimited form; `evaluate` and `call` pass their start step to `bounded`,
 * which sets a timer against the script's reply. Both contenders end in `ScriptReply::finish`,
 * where the first one wins. The limit does not stop the script itself; a late answer is merely
 * ignored.
 */
#include "web/page/bounded_script.h"

#include <cmath>

#include "core/base/timer.h"
#include "web/page/script_values.h"

namespace vesk::web {
namespace {

// Carries the callback through the engine's untyped data pointer. It is allocated when a script
// starts and freed by `finished`.
struct Call {
    std::function<void(std::optional<Json>, std::optional<std::string>)> done;
};

// Taking the pointer into a `unique_ptr` frees the call on both ways out. `isCall` must tell how
// the script was started, since each start function has its own finish function.
void finished(GObject* source, GAsyncResult* result, gpointer data, bool isCall) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* error = nullptr;
    JSCValue* value = isCall ? webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error)
                             : webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error) {
        // The message is copied because freeing the error frees its text.
        std::string message = error->message;
        g_error_free(error);
        return call->done(std::nullopt, message);
    }
    auto json = jsonFromScript(value);
    if (value) g_object_unref(value);
    call->done(json, std::nullopt);
}

}  // namespace

void ScriptReply::finish(ScriptAnswer outcome) {
    if (decided_) return;
    // Decided, and with the callback moved out, before the callback runs: it may cancel this reply
    // again or let go of it.
    decided_ = true;
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(std::move(outcome));
}

namespace bounded_script {

std::shared_ptr<ScriptReply> bounded(double timeoutSeconds,
                                     const std::function<void(std::function<void(std::optional<Json>)>)>& start,
                                     std::function<void(ScriptAnswer)> done) {
    // The reply's callback owns the timer, while the timer holds the reply weakly, so the two
    // don't keep each other alive. The page's side holds it strongly, so the race goes on if the
    // caller drops the returned pointer.
    auto timer = std::make_shared<OwnedTimer>();
    auto reply = std::make_shared<ScriptReply>([timer, done = std::move(done)](ScriptAnswer answer) {
        timer->cancel();
        done(std::move(answer));
    });
    // Negative, infinite and NaN limits all become 0; 1.5 seconds becomes 1500 milliseconds.
    double limit = std::isfinite(timeoutSeconds) ? std::max(0.0, timeoutSeconds) : 0.0;
    std::weak_ptr<ScriptReply> weak = reply;
    // The timer starts first, so the limit covers the time the page takes to begin.
    timer->once(std::chrono::milliseconds(std::int64_t(limit * 1000)), [weak] {
        if (auto live = weak.lock()) live->finish(std::nullopt);
    });
    // The explicit outer optional marks that the script answered, even when the value inside is
    // none. A bare none would read as the limit passing.
    start([reply](std::optional<Json> value) { reply->finish(std::optional<std::optional<Json>>(std::move(value))); });
    return reply;
}

std::shared_ptr<ScriptReply> evaluate(WebKitWebView* view, const std::string& source, const char* world,
                                      double timeoutSeconds, std::function<void(ScriptAnswer)> done) {
    return bounded(
        timeoutSeconds,
        [view, source, world](std::function<void(std::optional<Json>)> reply) {
            // The error text is dropped here, so a failed script and one without a value both
            // reach the caller as an inner none.
            auto* call = new Call{[reply](std::optional<Json> value, std::optional<std::string>) { reply(std::move(value)); }};
            webkit_web_view_evaluate_javascript(
                view, source.c_str(), gssize(source.size()), world, nullptr, nullptr,
                [](GObject* s, GAsyncResult* r, gpointer d) { finished(s, r, d, false); }, call);
        },
        std::move(done));
}

std::shared_ptr<ScriptReply> call(WebKitWebView* view, const std::string& body, const Json& arguments,
                                  const char* world, double timeoutSeconds, std::function<void(ScriptAnswer)> done) {
    return bounded(
        timeoutSeconds,
        [view, body, arguments, world](std::function<void(std::optional<Json>)> reply) {
            callScript(view, body, arguments, world,
                       [reply](std::optional<Json> value, std::optional<std::string>) { reply(std::move(value)); });
        },
        std::move(done));
}

}  // namespace bounded_script

void callScript(WebKitWebView* view, const std::string& body, const Json& arguments, const char* world,
                std::function<void(std::optional<Json>, std::optional<std::string>)> done) {
    auto* call = new Call{std::move(done)};
    // Nested values cross as one JSON text, unpacked into the named parameters.
    std::string names;
    if (arguments.is_object()) {
        for (const auto& [key, value] : arguments.items()) names += (names.empty() ? "" : ", ") + key;
    }
    // Arguments {"a": 1, "b": [2]} put `const {a, b} = JSON.parse(veskArguments);` before the
    // body. The keys must therefore be valid JavaScript names that the body does not declare again
    // at its top level. Without arguments the body runs unchanged.
    std::string source = names.empty() ? body : "const {" + names + "} = JSON.parse(veskArguments);\n" + body;
    Json packed = Json::object();
    if (!names.empty()) packed["veskArguments"] = json::dump(arguments);
    webkit_web_view_call_async_javascript_function(
        view, source.c_str(), gssize(source.size()), scriptArguments(packed), world, nullptr, nullptr,
        [](GObject* s, GAsyncResult* r, gpointer d) { finished(s, r, d, true); }, call);
}

}  // namespace vesk::web
