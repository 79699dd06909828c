/*
 * Turns a prompt and a schema into one agent run and hands back the text of a JSON object or an
 * exception. Both kinds of call end in perform, which asks the settings for leave, fixes tool,
 * model and effort, starts the run and reads its result in a callback. That callback logs the call
 * unless it was cancelled, lowers the count of active calls and passes the answer on.
 * RuntimeCompletions adapts AgentRuntime to the interface used here. Runtime and settings are held
 * by reference and must outlive the service.
 */
#include "core/intelligence/intelligence_service.h"

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

constexpr std::size_t kUnreadableKept = 4000;
constexpr int kClassifySeconds = 120;
constexpr int kExploreSeconds = 300;

}  // namespace

RuntimeCompletions::RuntimeCompletions(AgentRuntime& runtime) : runtime_(runtime) {
    connections_ += runtime_.providers.changed().connect([this] { changed_.emit(); });
    connections_ += runtime_.catalog.changed().connect([this] { changed_.emit(); });
}

RuntimeCompletions::~RuntimeCompletions() {
    // The lambdas hold this, so no signal of the runtime may reach them past this point.
    connections_.cut();
}

// ownedRuntime_ is declared before runtime_, so the adapter exists when the reference binds to it.
// Swapping the two members in the class would dereference an unset pointer.
IntelligenceService::IntelligenceService(AgentRuntime& runtime, IntelligenceSettings& settings,
                                         std::optional<std::filesystem::path> workingDirectory)
    : ownedRuntime_(std::make_unique<RuntimeCompletions>(runtime)),
      runtime_(*ownedRuntime_),
      settings_(settings),
      workingDirectory_(std::move(workingDirectory)) {
    observe();
}

// The caller keeps ownership of this runtime; ownedRuntime_ stays null.
IntelligenceService::IntelligenceService(IntelligenceRuntime& runtime, IntelligenceSettings& settings,
                                         std::optional<std::filesystem::path> workingDirectory)
    : runtime_(runtime), settings_(settings), workingDirectory_(std::move(workingDirectory)) {
    observe();
}

void IntelligenceService::observe() {
    // Observers of the service redraw when readiness or the provider setting changes.
    observations_ += runtime_.changed().connect([this] { changed_.emit(); });
    observations_ += settings_.changed().connect([this] { changed_.emit(); });
}

IntelligenceService::~IntelligenceService() {
    // Runs still under way keep their callback. It finds the lifetime over, leaves the fields of
    // this object alone and still calls done.
    life_.end();
    observations_.cut();
}

// The set of installed tools is passed empty, so with no tool ready the answer is the preferred
// one, or codex when none is set.
AgentProvider IntelligenceService::provider() const {
    return IntelligenceSettings::resolve(settings_.intelligenceProvider(), AgentProvider::codex,
                                         runtime_.readyProviders(), {});
}

IntelligenceChoice IntelligenceService::choice(IntelligenceOperation operation) const {
    // An override replaces the whole choice: one that sets just a model does not inherit the
    // runtime's effort.
    if (auto found = overrides.find(operation); found != overrides.end()) return found->second;
    return runtime_.intelligenceChoice(provider(), operation);
}

void IntelligenceService::prewarm(const std::string& schema, IntelligenceOperation operation) {
    if (provider() != AgentProvider::claude || !settings_.allows(operation)) return;
    // Folder and choice are the ones classify would use for this operation.
    runtime_.prewarmClassifier(schema, workingDirectory_, choice(operation));
}

std::shared_ptr<CompletionCall> IntelligenceService::classify(std::string prompt, std::string schema,
                                                              IntelligenceOperation operation, Done done) {
    return perform(IntelligenceCall::Kind::classify, operation, std::move(prompt), std::move(schema), workingDirectory_,
                   std::move(done));
}

std::shared_ptr<CompletionCall> IntelligenceService::explore(std::string prompt, std::string schema,
                                                             std::filesystem::path directory,
                                                             IntelligenceOperation operation, Done done) {
    std::error_code error;
    // The error_code form keeps a failed lookup from throwing; such a folder counts as missing.
    // This test precedes the settings check in perform, so a missing folder is reported even for a
    // run that is off.
    if (!std::filesystem::is_directory(directory, error)) {
        auto failure = std::make_exception_ptr(AgentRuntimeError("The Vesk library folder is missing: " + directory.string()));
        // Posted rather than called at once, so the caller has its return value, here null, before
        // done runs.
        main_loop::post([done = std::move(done), failure] { done(failure); });
        return nullptr;
    }
    return perform(IntelligenceCall::Kind::explore, operation, std::move(prompt), std::move(schema),
                   std::move(directory), std::move(done));
}

std::shared_ptr<CompletionCall> IntelligenceService::perform(IntelligenceCall::Kind kind, IntelligenceOperation operation,
                                                             std::string prompt, std::string schema,
                                                             std::optional<std::filesystem::path> directory, Done done) {
    if (!settings_.allows(operation)) {
        // The dereference holds because allows refuses just operations that belong to a background
        // run; one without a run never gets here.
        std::string title(info(*backgroundRun(operation)).title);
        auto failure = std::make_exception_ptr(AgentRuntimeError(title + " is off in Settings \u203A Agents."));
        main_loop::post([done = std::move(done), failure] { done(failure); });
        return nullptr;
    }
    AgentProvider tool = provider();
    Date startedAt = now();
    // Copied into the callback together with the tool, so the log shows what the run started with
    // even if settings or overrides change meanwhile.
    IntelligenceChoice picked = choice(operation);
    // Raised before the run starts and lowered once in the callback; a refused call has already
    // returned and is not counted.
    activeCalls.set(activeCalls() + 1);

    CompletionRequest request;
    request.prompt = std::move(prompt);
    request.provider = tool;
    request.profile = kind == IntelligenceCall::Kind::classify ? AgentProfile::classify : AgentProfile::explore;
    request.workingDirectory = std::move(directory);
    request.outputSchema = std::move(schema);
    request.timeout = kind == IntelligenceCall::Kind::classify ? kClassifySeconds : kExploreSeconds;
    request.choice = picked;

    // The callback may outlive the service, so it asks this watch before it touches a member.
    auto alive = life_.watch();
    return runtime_.completion(std::move(request), [this, alive, kind, operation, tool, startedAt, picked,
                                                    done = std::move(done)](CompletionResult result) {
        IntelligenceCall call{newUUID(), kind, operation, tool, picked.model, picked.effort, startedAt, 0,
                              std::nullopt, std::nullopt, std::nullopt};
        IntelligenceResult answer;
        bool cancelled = false;
        if (const auto* completion = std::get_if<AgentCompletion>(&result)) {
            // The model the run reports replaces the picked one in the log; the effort stays as
            // picked.
            call.model = completion->model;
            call.usage = completion->usage;
            if (auto object = jsonObject(completion->text)) {
                answer = std::move(*object);
            } else {
                std::string kept(graphemes::prefix(completion->text, kUnreadableKept));
                // The error takes a copy of the kept text, so it must be built before the text is
                // moved into the log entry.
                answer = std::make_exception_ptr(UnreadableAnswerError(kNoJSON, kept));
                call.error = kNoJSON;
                call.unreadableResponse = std::move(kept);
            }
        } else {
            auto failure = std::get<std::exception_ptr>(result);
            answer = failure;
            // An exception_ptr can be inspected just by rethrowing it. The caller gets the
            // original exception in each case; the catches only choose what the log says.
            try {
                std::rethrow_exception(failure);
            } catch (const AgentCancelledError&) {
                cancelled = true;
            } catch (const std::exception& error) {
                call.error = error.what();
            } catch (...) {
                call.error = "The agent call failed. Try again.";
            }
        }
        if (!alive.isOver()) {
            // A cancelled call leaves no log entry, yet it still lowers the count below and hands
            // its AgentCancelledError to done.
            if (!cancelled) {
                call.duration = (now() - startedAt).count();
                log(std::move(call));
            }
            activeCalls.set(activeCalls() - 1);
        }
        // Outside the lifetime check, so the caller hears back even when the service is gone.
        done(std::move(answer));
    });
}

void IntelligenceService::log(IntelligenceCall call) {
    recentCalls.update([&](auto& calls) {
        calls.insert(calls.begin(), std::move(call));
        // The newest entry goes in front, so resizing drops the oldest: a 21st call pushes out the
        // first.
        if (calls.size() > kRecentCalls) calls.resize(kRecentCalls);
    });
}

// Tries the whole text first, then the span between the outer braces. The result is the agent's
// own text, not reformatted, and its fields are not checked against the schema.
std::optional<std::string> IntelligenceService::jsonObject(std::string_view answer) {
    std::string_view text = unicode::trimmed(answer);
    constexpr std::string_view fence = "```";
    std::size_t lineEnd = text.find('\n');
    if (text.starts_with(fence) && lineEnd != std::string_view::npos) {
        std::size_t lastFence = text.rfind(fence);
        // The closing fence must lie after the first line; with just an opening fence rfind finds
        // that one and nothing is cut. For a first line of three backticks and json, then {"a":1},
        // then a fence, lineEnd is 7 and lastFence 16, so the 8 characters from 8 on remain and
        // are trimmed.
        if (lastFence != std::string_view::npos && lastFence > lineEnd)
            text = unicode::trimmed(text.substr(lineEnd + 1, lastFence - lineEnd - 1));
    }
    // JSON of another shape (an array, a string) is the wrong answer, not prose around the right one.
    if (auto whole = json::parse(text)) return whole->is_object() ? std::optional(std::string(text)) : std::nullopt;
    // An object the agent wrapped in a sentence or two: from the first brace to the last.
    std::size_t first = text.find('{'), last = text.rfind('}');
    if (first == std::string_view::npos || last == std::string_view::npos || last < first) return std::nullopt;
    // In Sure: {"a":1}. the braces stand at 6 and 12, which gives 7 characters. Two objects in one
    // answer make a span that does not parse, so the result is none.
    std::string_view inner = text.substr(first, last - first + 1);
    auto parsed = json::parse(inner);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return std::string(inner);
}

}  // namespace vesk
