#pragma once
// On-demand page scripts raced against a time limit: the first of the answer and the limit decides, once.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <webkit/webkit.h>

#include "core/base/json.h"

namespace vesk::web {

// Outer none: the limit passed (or the run was cancelled). Inner none: the script answered
// without a usable value (nothing, or an error).
using ScriptAnswer = std::optional<std::optional<Json>>;

// One race; cancel() decides it as timed out at once.
class ScriptReply {
public:
    explicit ScriptReply(std::function<void(ScriptAnswer)> done) : done_(std::move(done)) {}
    void finish(ScriptAnswer outcome);
    void cancel() { finish(std::nullopt); }
    bool isDecided() const { return decided_; }

private:
    bool decided_ = false;
    std::function<void(ScriptAnswer)> done_;
};

namespace bounded_script {

// `start` begins the page work and calls its reply with the value when the work ends.
std::shared_ptr<ScriptReply> bounded(double timeoutSeconds,
                                     const std::function<void(std::function<void(std::optional<Json>)>)>& start,
                                     std::function<void(ScriptAnswer)> done);

// An expression in the main frame of `view`, in `world` (none: the page's own world).
std::shared_ptr<ScriptReply> evaluate(WebKitWebView* view, const std::string& source, const char* world,
                                      double timeoutSeconds, std::function<void(ScriptAnswer)> done);

// A function body run as an async function whose parameters are the keys of `arguments`.
std::shared_ptr<ScriptReply> call(WebKitWebView* view, const std::string& body, const Json& arguments,
                                  const char* world, double timeoutSeconds, std::function<void(ScriptAnswer)> done);

}  // namespace bounded_script

// Runs a function body without a limit; `done` gets the value, or nothing with the error's message.
void callScript(WebKitWebView* view, const std::string& body, const Json& arguments, const char* world,
                std::function<void(std::optional<Json> value, std::optional<std::string> error)> done);

}  // namespace vesk::web
