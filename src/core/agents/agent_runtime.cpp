#include "core/agents/agent_runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>
#include <utility>

#include "core/agents/agent_command_line.h"
#include "core/agents/agent_environment.h"
#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"
#include "core/process/child_process.h"
#include "core/text/graphemes.h"

namespace vesk {
namespace {

constexpr auto flushDelay = std::chrono::milliseconds(60);
constexpr std::size_t diagnosticLimit = 8000;

void removeFiles(std::vector<fs::path>& files) {
    for (const auto& file : files) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
    files.clear();
}

void callOnce(std::function<void()>& callback) {
    if (!callback) return;
    auto call = std::move(callback);
    callback = nullptr;
    call();
}

std::string trimmed(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// A JSON number that is exactly a 64-bit integer.
std::optional<std::int64_t> exactInteger(const Json& object, std::string_view key) {
    const Json* value = json::member(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_unsigned()) {
        auto raw = value->get<std::uint64_t>();
        if (raw <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(raw);
        return std::nullopt;
    }
    if (value->is_number_float()) {
        double d = value->get<double>();
        if (std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// The last characters of a growing text, counted only when it could be too long.
std::string lastCharacters(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    return std::string(graphemes::suffix(text, limit));
}

AgentUsage codexUsage(const Json& usage) {
    AgentUsage read;
    read.inputTokens = exactInteger(usage, "input_tokens").value_or(0);
    read.cachedInputTokens = exactInteger(usage, "cached_input_tokens").value_or(0);
    read.outputTokens = exactInteger(usage, "output_tokens").value_or(0);
    read.reasoningTokens = exactInteger(usage, "reasoning_output_tokens").value_or(0);
    return read;
}

// A resumed codex session reports its running total; the run's own share is what it added to the
// session's earlier use. A total below that use belongs to a session that started over.
AgentUsage ownShare(AgentUsage reported, const AgentUsage& before) {
    bool continues = reported.inputTokens >= before.inputTokens && reported.cachedInputTokens >= before.cachedInputTokens &&
                     reported.outputTokens >= before.outputTokens && reported.reasoningTokens >= before.reasoningTokens;
    if (!continues) return reported;
    reported.inputTokens -= before.inputTokens;
    reported.cachedInputTokens -= before.cachedInputTokens;
    reported.outputTokens -= before.outputTokens;
    reported.reasoningTokens -= before.reasoningTokens;
    return reported;
}

std::optional<std::string> environmentValue(const AgentRuntime::Environment& environment, const std::string& name) {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
}

// Test runs never start the developer's own login shell, only a stand-in inside the test home.
bool mayStartLoginShell(const AgentRuntime::Environment& environment, const fs::path& home) {
    if (!library_paths::isTestRun()) return true;
    auto shell = environmentValue(environment, "SHELL");
    return shell && !home.empty() && shell->rfind(home.string() + "/", 0) == 0;
}

}  // namespace

// ---- Creation and discovery ----

AgentRuntime::AgentRuntime(std::optional<std::vector<CLIInstallation>> installations, std::optional<ModelCatalog> given,
                           Environment environment, fs::path home, Discovery discovery)
    : discoversInstallations_(!installations), baseEnvironment_(std::move(environment)), home_(std::move(home)) {
    if (given) catalog.set(std::move(*given));
    auto configured = environmentValue(baseEnvironment_, "CODEX_HOME");
    codexHome_ = configured ? fs::path(*configured) : home_ / ".codex";
    std::map<AgentProvider, AgentProviderStatus> statuses;
    for (AgentProvider provider : allAgentProviders) statuses[provider].provider = provider;
    if (installations) {
        for (const auto& installation : *installations) {
            auto& status = statuses[installation.provider];
            status.candidates.push_back(installation);
            status.installation = cli_installations::preferred(status.candidates);
        }
    }
    providers.set(std::move(statuses));
    if (!discoversInstallations_) return;
    if (discovery == Discovery::atOnce) {
        startDiscovery();
        return;
    }
    discoveryWaits_ = true;
    discovering_ = true;
    isCheckingInstallations.set(true);
}

void AgentRuntime::beginDiscovery() {
    if (!std::exchange(discoveryWaits_, false)) return;
    startDiscovery();
}

AgentRuntime::~AgentRuntime() { life_.end(); }

std::map<AgentProvider, std::string> AgentRuntime::modelEndpoints(const fs::path& codexSystemConfig) const {
    std::map<AgentProvider, std::string> endpoints{
        {AgentProvider::claude,
         environmentValue(baseEnvironment_, "ANTHROPIC_BASE_URL").value_or("https://api.anthropic.com")}};
    std::ifstream config(codexSystemConfig);
    std::string line;
    std::optional<std::string> codex;
    static const std::regex baseURL(R"re(^\s*base_url\s*=\s*"([^"]+)"\s*(#.*)?$)re");
    while (!codex && std::getline(config, line)) {
        std::smatch match;
        if (std::regex_match(line, match, baseURL)) codex = match[1].str();
    }
    endpoints[AgentProvider::codex] = codex.value_or("https://api.openai.com");
    return endpoints;
}

void AgentRuntime::startDiscovery() {
    isCheckingInstallations.set(true);
    discovering_ = true;
    auto alive = life_.watch();
    std::thread([this, alive, login = loginPath_, environment = baseEnvironment_, home = home_, codexHome = codexHome_] {
        auto loginPath = login;
        if (!loginPath && mayStartLoginShell(environment, home)) loginPath = cli_installations::loginShellPath(environment, home, 3);
        auto probeEnvironment = agent_environment::child(environment, home.string(), std::nullopt, std::nullopt, loginPath);
        auto searchPath = environmentValue(environment, "PATH");
        std::map<AgentProvider, std::vector<CLIInstallation>> found;
        std::vector<std::thread> tools;
        for (AgentProvider provider : allAgentProviders) found[provider];
        for (AgentProvider provider : allAgentProviders) {
            tools.emplace_back([&, provider] {
                found[provider] = cli_installations::discover(
                    provider, cli_installations::candidates(provider, home, searchPath, loginPath), probeEnvironment, 10);
            });
        }
        ModelCatalog loaded = ModelCatalog::load(codexHome);
        bool node = cli_installations::hasNode18(home, searchPath, loginPath, probeEnvironment, 10);
        for (auto& tool : tools) tool.join();
        main_loop::post([this, alive, loginPath, node, found = std::move(found), loaded = std::move(loaded)] {
            if (alive.isOver()) return;
            loginPath_ = loginPath;
            providers.update([&](auto& statuses) {
                for (auto& [provider, status] : statuses) {
                    status.candidates = found.at(provider);
                    status.installation = cli_installations::preferred(status.candidates);
                    status.hasNode = node;
                }
            });
            catalog.set(loaded);
            isCheckingInstallations.set(false);
            discovering_ = false;
            classifierPool.discard();
            auto waiters = std::move(discoveryWaiters_);
            discoveryWaiters_.clear();
            for (auto& waiter : waiters) waiter();
        });
    }).detach();
}

void AgentRuntime::whenDiscovered(std::function<void()> next) {
    if (discovering_) {
        discoveryWaiters_.push_back(std::move(next));
        return;
    }
    auto alive = life_.watch();
    main_loop::post([alive, next = std::move(next)] {
        if (!alive.isOver()) next();
    });
}

void AgentRuntime::refreshAuthentication(std::function<void()> done) {
    auto alive = life_.watch();
    auto check = [this, alive, done = std::move(done)] {
        if (alive.isOver()) return;
        auto pending = std::make_shared<int>(0);
        auto allAnswered = [this, done] {
            classifierPool.discard();
            if (done) done();
        };
        auto answered = [this, alive, pending, allAnswered](AgentProvider provider, const AgentAuthentication& answer) {
            if (alive.isOver()) return;
            if (providers().count(provider)) {
                providers.update([&](auto& statuses) { statuses[provider].authentication = answer; });
            }
            if (--*pending == 0) allAnswered();
        };
        for (AgentProvider provider : allAgentProviders) {
            auto entry = providers().find(provider);
            if (entry == providers().end()) continue;
            if (!entry->second.installation) {
                providers.update([&](auto& statuses) { statuses[provider].authentication.reset(); });
                continue;
            }
            ++*pending;
            fs::path executable = entry->second.installation->url;
            if (provider == AgentProvider::codex) {
                probeAuthentication(provider, executable, childEnvironment(std::nullopt, executable),
                                    [answered](AgentAuthentication answer) { answered(AgentProvider::codex, answer); });
                continue;
            }
            // Asked first as a subscription sign-in would run, without the key variables; when the
            // answer means tasks keep them, asked again with them, so it tells what a task will meet.
            auto first = childEnvironment(std::string(agent_environment::subscriptionMethod), executable);
            probeAuthentication(provider, executable, first, [this, alive, executable, first, answered](AgentAuthentication answer) {
                if (alive.isOver()) return;
                auto taskEnvironment = childEnvironment(answer.method, executable);
                if (taskEnvironment == first) return answered(AgentProvider::claude, answer);
                probeAuthentication(AgentProvider::claude, executable, taskEnvironment,
                                    [answered](AgentAuthentication again) { answered(AgentProvider::claude, again); });
            });
        }
        if (*pending == 0) allAnswered();
    };
    if (!discoversInstallations_) {
        check();
        return;
    }
    if (!discovering_) startDiscovery();
    whenDiscovered(std::move(check));
}

void AgentRuntime::probeAuthentication(AgentProvider provider, const fs::path& executable, const Environment& environment,
                                       std::function<void(AgentAuthentication)> done) {
    std::vector<std::string> arguments{"login", "status"};
    if (provider == AgentProvider::claude) {
        // The same settings sources as a task's, so a sign-in that only the settings files give reads as none.
        arguments = agent_command_line::claudeSettingsArguments();
        arguments.insert(arguments.end(), {"auth", "status"});
    }
    auto alive = life_.watch();
    ChildProcess::capture(executable, arguments, environment, std::nullopt, 10,
                          [alive, provider, done = std::move(done)](ChildProcess::CaptureResult result) {
                              if (alive.isOver()) return;
                              AgentAuthentication answer;
                              if (auto* failure = std::get_if<ChildProcessError>(&result)) {
                                  answer.message = failure->message();
                              } else {
                                  const auto& capture = std::get<ChildProcess::Capture>(result);
                                  if (capture.timedOut) {
                                      answer.message =
                                          displayName(provider) + " did not report its sign-in in time. Check agents again.";
                                  } else if (provider == AgentProvider::codex) {
                                      answer = AgentAuthentication::codex(capture.exit.status,
                                                                          capture.output + "\n" + capture.exit.diagnostic);
                                  } else {
                                      answer = AgentAuthentication::claude(capture.exit.status, capture.output);
                                  }
                              }
                              done(std::move(answer));
                          });
}

std::set<AgentProvider> AgentRuntime::readyProviders() const {
    std::set<AgentProvider> ready;
    for (const auto& [provider, status] : providers()) {
        if (status.isReady()) ready.insert(provider);
    }
    return ready;
}

std::set<AgentProvider> AgentRuntime::installedProviders() const {
    std::set<AgentProvider> installed;
    for (const auto& [provider, status] : providers()) {
        if (status.installation) installed.insert(provider);
    }
    return installed;
}

std::optional<std::string> AgentRuntime::codexUpdateNote() const {
    auto entry = providers().find(AgentProvider::codex);
    std::optional<CLIVersion> version;
    if (entry != providers().end() && entry->second.installation) version = entry->second.installation->version;
    return catalog().codexUpdateNote(version);
}

IntelligenceChoice AgentRuntime::intelligenceChoice(AgentProvider provider, IntelligenceOperation operation) const {
    auto entry = providers().find(AgentProvider::codex);
    std::optional<CLIVersion> version;
    if (entry != providers().end() && entry->second.installation) version = entry->second.installation->version;
    return catalog().intelligenceChoice(operation, provider, version);
}

AgentRuntime::Environment AgentRuntime::environment(AgentProvider provider) const {
    std::optional<std::string> method;
    std::optional<fs::path> executable;
    auto entry = providers().find(provider);
    if (entry != providers().end()) {
        if (provider == AgentProvider::claude && entry->second.authentication) method = entry->second.authentication->method;
        if (entry->second.installation) executable = entry->second.installation->url;
    }
    return childEnvironment(method, executable);
}

AgentRuntime::Environment AgentRuntime::childEnvironment(const std::optional<std::string>& claudeAuthMethod,
                                                         const std::optional<fs::path>& executable) const {
    return agent_environment::child(baseEnvironment_, home_.string(), claudeAuthMethod, executable, loginPath_);
}

// ---- Starting runs ----

CLIInstallation AgentRuntime::validate(const AgentRequest& request) const {
    if (trimmed(request.prompt).empty()) throw AgentRuntimeError("Enter a prompt first.");
    std::string name = displayName(request.provider);
    auto entry = providers().find(request.provider);
    if (entry != providers().end() && entry->second.installation) {
        const CLIInstallation& installation = *entry->second.installation;
        if (auto problem = cli_installations::versionProblem(installation)) throw AgentRuntimeError(*problem);
        std::error_code error;
        if (!fs::is_directory(request.workingDirectory, error)) {
            throw AgentRuntimeError("The " + request.workingDirectory.filename().string() +
                                    " folder isn\u2019t where it was. Choose another project, or add the folder again.");
        }
        if (!request.sessionID) return installation;
        auto uuid = normalizedUUID(*request.sessionID);
        if (!uuid || request.sessionID->size() != 36) {
            throw AgentRuntimeError("This session does not have a valid resumable identifier.");
        }
        for (const auto& run : runs()) {
            if (run->status() == AgentRunStatus::running && run->provider == request.provider &&
                run->sessionID() == request.sessionID) {
                throw AgentRuntimeError("This session already has a running task in Vesk.");
            }
        }
        return installation;
    }
    if (discovering_) throw AgentRuntimeError("Vesk is still finding " + name + ". Send again in a moment.");
    if (entry == providers().end()) throw AgentRuntimeError("Install " + name + " first.");
    throw AgentRuntimeError(entry->second.message());
}

std::shared_ptr<AgentRun> AgentRuntime::start(AgentRequest request) {
    CLIInstallation installation;
    try {
        installation = validate(request);
    } catch (...) {
        callOnce(request.onFinish);
        throw;
    }
    if (request.provider == AgentProvider::codex && request.profile == AgentProfile::explore) {
        std::error_code error;
        fs::path real = fs::canonical(installation.url, error);
        if (!error) installation.url = real;
    }
    auto run = std::make_shared<AgentRun>(request);
    std::vector<std::string> arguments;
    try {
        arguments = agent_command_line::arguments(request, installation.url, run->temporaryFiles, home_);
    } catch (...) {
        removeFiles(run->temporaryFiles);
        run->onFinish = nullptr;
        callOnce(request.onFinish);
        throw;
    }
    launch(run, request, installation, arguments);
    return run;
}

void AgentRuntime::launch(const std::shared_ptr<AgentRun>& run, const AgentRequest& request,
                          const CLIInstallation& installation, const std::vector<std::string>& arguments) {
    std::string name = displayName(request.provider);
    Environment childEnvironment = environment(request.provider);
    bool pooled = request.provider == AgentProvider::claude && request.profile == AgentProfile::classify;
    ClaudeClassifierPool::Shape shape{installation.url, arguments, request.workingDirectory, childEnvironment};

    std::shared_ptr<ChildProcess> process;
    std::vector<std::string> waitingLines;
    if (pooled) {
        if (auto taken = classifierPool.take(shape)) {
            process = std::move(taken->process);
            waitingLines = std::move(taken->lines);
            classifierPool.prepare(shape);
        }
    }
    if (!process) {
        try {
            process = ChildProcess::launch(installation.url, arguments, request.workingDirectory, childEnvironment);
        } catch (const ChildProcessError& failure) {
            removeFiles(run->temporaryFiles);
            run->onFinish = nullptr;
            auto onFinish = request.onFinish;
            callOnce(onFinish);
            throw AgentRuntimeError("Could not launch " + name + ": " + failure.message());
        }
        if (pooled) classifierPool.prepare(shape);
    }

    run->child = process;
    if (request.onLaunch) request.onLaunch(process->pid());
    run->closesInputOnResult = pooled;
    if (request.profile == AgentProfile::task) {
        runs.update([&](auto& list) { list.insert(list.begin(), run); });
    } else {
        hiddenRuns_[run->id] = run;
    }
    run->activity("Started " + name + " \u00B7 " +
                  (request.access == AgentAccess::projectWrite ? "Allow project edits" : "Read only"));
    if (request.notice) {
        run->notice.set(request.notice);
        run->activity(*request.notice);
    }
    attach(run, *process, std::move(waitingLines));

    auto alive = life_.watch();
    std::weak_ptr<AgentRun> weakRun = run;
    process->send(agent_command_line::standardInput(request), !pooled, [alive, weakRun, name](std::optional<int> failure) {
        if (!failure) return;
        std::string text = *failure == EPIPE ? name + " exited before reading the request."
                                             : "Could not send the request to " + name + ": " + std::strerror(*failure);
        auto live = weakRun.lock();
        if (alive.isOver() || !live) return;
        live->inputFailure = text;
        live->activity(text);
    });
}

void AgentRuntime::attach(const std::shared_ptr<AgentRun>& run, ChildProcess& process, std::vector<std::string> waitingLines) {
    for (const auto& line : waitingLines) consume(line, *run);
    auto alive = life_.watch();
    std::weak_ptr<AgentRun> weakRun = run;
    process.attach(
        [this, alive, weakRun](std::vector<std::string> lines) {
            auto live = weakRun.lock();
            if (alive.isOver() || !live) return;
            for (const auto& line : lines) consume(line, *live);
        },
        [this, alive, weakRun](const ChildProcess::Exit& exit) {
            auto live = weakRun.lock();
            if (alive.isOver() || !live) return;
            finish(live, exit.status, exit.diagnostic);
        });
}

// ---- Ending runs ----

void AgentRuntime::finish(const std::shared_ptr<AgentRun>& run, int status, const std::string& diagnostic) {
    bool task = run->profile == AgentProfile::task;
    if (task) changed.emit();
    hiddenRuns_.erase(run->id);
    run->child.reset();
    run->finishedAt.set(now());
    run->streaming = false;
    removeFiles(run->temporaryFiles);
    callOnce(run->onFinish);

    if (run->status() == AgentRunStatus::cancelled) {
        if (task) run->apply({AgentStreamEvent::stopped()});
    } else {
        bool failed = status != 0 || !run->receivedSuccess || run->turnFailed || run->error().has_value();
        if (failed) {
            run->status.set(AgentRunStatus::failed);
            std::string tail = trimmed(diagnostic);
            std::string fallback = !tail.empty() ? std::string(graphemes::suffix(tail, diagnosticLimit))
                                                 : displayName(run->provider) + " exited with code " + std::to_string(status) +
                                                       " before completing. Check sign-in and usage limits in a terminal.";
            std::string message = run->error().value_or(
                run->lastError.value_or(run->itemError.value_or(run->inputFailure.value_or(fallback))));
            run->error.set(message);
            run->activity(message);
            run->result = AgentRun::Outcome{std::nullopt, std::make_exception_ptr(AgentRuntimeError(message))};
            if (task) run->apply({AgentStreamEvent::ended(false), AgentStreamEvent::error(message)});
        } else {
            run->status.set(AgentRunStatus::completed);
            run->activity("Completed");
            run->result = AgentRun::Outcome{run->finalMessage.empty() ? run->output() : run->finalMessage, nullptr};
            if (task) run->apply({AgentStreamEvent::ended(true)});
        }
        if (run->continuation) {
            auto continuation = std::move(run->continuation);
            run->continuation = nullptr;
            continuation(*run->result);
        }
    }
    trimCompletedRuns();
    if (run->onComplete) {
        auto onComplete = std::move(run->onComplete);
        run->onComplete = nullptr;
        onComplete(run);
    }
}

std::shared_ptr<AgentRun> AgentRuntime::findRun(const std::string& runID) const {
    for (const auto& run : runs()) {
        if (run->id == runID) return run;
    }
    auto hidden = hiddenRuns_.find(runID);
    return hidden == hiddenRuns_.end() ? nullptr : hidden->second;
}

void AgentRuntime::cancel(const std::string& runID, std::optional<AgentRuntimeError> reason) {
    auto run = findRun(runID);
    if (!run || run->isFinished()) return;
    bool task = run->profile == AgentProfile::task;
    if (task) changed.emit();
    run->status.set(AgentRunStatus::cancelled);
    run->activity(reason ? reason->message() : "Cancellation requested");
    if (reason) run->error.set(reason->message());
    if (task) run->apply({AgentStreamEvent::stopped()});
    callOnce(run->onFinish);
    if (run->child) run->child->terminate(cancelGrace);
    std::exception_ptr error = reason ? std::make_exception_ptr(*reason) : std::make_exception_ptr(AgentCancelledError());
    run->result = AgentRun::Outcome{std::nullopt, error};
    if (run->continuation) {
        auto continuation = std::move(run->continuation);
        run->continuation = nullptr;
        continuation(*run->result);
    }
}

void AgentRuntime::cancelAll() {
    std::vector<std::string> ids;
    for (const auto& run : runs()) {
        if (run->status() == AgentRunStatus::running) ids.push_back(run->id);
    }
    for (const auto& id : ids) cancel(id);
    ids.clear();
    for (const auto& [id, run] : hiddenRuns_) ids.push_back(id);
    for (const auto& id : ids) cancel(id);
}

std::vector<std::shared_ptr<AgentRun>> AgentRuntime::keptRuns(const std::vector<std::shared_ptr<AgentRun>>& list) {
    std::size_t analysis = 0, other = 0;
    std::vector<std::shared_ptr<AgentRun>> kept;
    for (const auto& run : list) {
        if (run->status() != AgentRunStatus::running) {
            std::size_t& count = run->isAnalysis ? analysis : other;
            if (++count > (run->isAnalysis ? keptAnalysisRuns : keptOtherRuns)) continue;
        }
        kept.push_back(run);
    }
    return kept;
}

void AgentRuntime::trimCompletedRuns() {
    auto kept = keptRuns(runs());
    if (kept.size() != runs().size()) runs.set(std::move(kept));
}

void AgentRuntime::scheduleFlush(AgentRun& run) {
    if (run.flushScheduled) return;
    run.flushScheduled = true;
    // The timer belongs to the run, so it never outlives it.
    run.flushTimer.once(flushDelay, [&run] { run.flushStreaming(); });
}

// ---- Stream consumption ----

void AgentRuntime::consume(const std::string& line, AgentRun& run) {
    auto object = json::parse(line);
    if (!object || !object->is_object()) return;
    auto type = json::optionalString(*object, "type");
    if (!type) return;
    if (run.profile == AgentProfile::task && run.apply(run.parser.events(*object))) scheduleFlush(run);
    if (run.provider == AgentProvider::codex) consumeCodex(*object, *type, run);
    else consumeClaude(*object, *type, run, line);
}

void AgentRuntime::consumeCodex(const Json& object, const std::string& type, AgentRun& run) {
    if (type == "thread.started") run.sessionID.set(json::optionalString(object, "thread_id"));

    const Json* item = json::member(object, "item");
    if (item && item->is_object()) {
        if (auto itemType = json::optionalString(*item, "type")) {
            if (*itemType == "agent_message") {
                if (auto text = json::optionalString(*item, "text")) {
                    run.output.set(*text);
                    run.finalMessage = *text;
                }
            } else if (*itemType == "reasoning") {
                auto text = json::optionalString(*item, "text");
                if (text && !text->empty()) run.thinking.set(lastCharacters(*text, AgentRun::thinkingLimit));
            } else if (*itemType == "error") {
                auto message = json::optionalString(*item, "message");
                if (type == "item.completed" && message) {
                    run.itemError = readableError(*message);
                    run.activity("Note: " + *run.itemError);
                }
            } else if (type == "item.started" || type == "item.completed") {
                std::string spaced = *itemType;
                std::replace(spaced.begin(), spaced.end(), '_', ' ');
                std::string label =
                    json::optionalString(*item, "command").value_or(json::optionalString(*item, "tool").value_or(spaced));
                run.activity(std::string(type == "item.started" ? "Running" : "Finished") + ": " + label);
            }
        }
    }

    if (type == "turn.completed") {
        run.receivedSuccess = true;
        const Json* usage = json::member(object, "usage");
        if (usage && usage->is_object()) {
            run.usage.update([&](AgentUsage& total) {
                AgentUsage reported = codexUsage(*usage);
                if (!total.turns) reported = ownShare(reported, run.priorSessionUsage);
                total.inputTokens += reported.inputTokens;
                total.cachedInputTokens += reported.cachedInputTokens;
                total.outputTokens += reported.outputTokens;
                total.reasoningTokens += reported.reasoningTokens;
                total.turns = total.turns.value_or(0) + 1;
            });
        }
    } else if (type == "turn.failed") {
        std::string message = json::optionalString(json::object(object, "error"), "message")
                                  .value_or(json::optionalString(object, "message").value_or("Codex failed this turn."));
        message = readableError(message);
        run.turnFailed = true;
        run.error.set(message);
        run.activity(message);
    } else if (type == "error") {
        std::string message = json::optionalString(object, "message")
                                  .value_or(json::optionalString(json::object(object, "error"), "message")
                                                .value_or("Codex reported an error."));
        run.lastError = readableError(message);
        run.activity(*run.lastError);
    }
}

namespace {

// A whole assistant message: its text is the output so far, its last thought is shown, its tool
// uses are told as activity.
void takeClaudeAssistant(const Json& object, AgentRun& run) {
    const Json* found = json::member(json::object(object, "message"), "content");
    if (!found || !found->is_array()) return;
    const Json& content = *found;
    run.streaming = false;
    std::string text;
    bool anyText = false;
    const Json* lastThinking = nullptr;
    for (const Json& block : content) {
        if (!block.is_object()) continue;
        auto blockType = json::optionalString(block, "type");
        if (blockType == "text") {
            if (auto piece = json::optionalString(block, "text")) {
                if (anyText) text += '\n';
                text += *piece;
                anyText = true;
            }
        } else if (blockType == "thinking") {
            lastThinking = &block;
        } else if (blockType == "tool_use") {
            run.activity("Using " + json::string(block, "name", "tool"));
        }
    }
    if (!text.empty()) {
        run.output.set(text);
        run.finalMessage = text;
    }
    if (lastThinking) {
        auto thought = json::optionalString(*lastThinking, "thinking");
        if (thought && !thought->empty()) run.thinking.set(lastCharacters(*thought, AgentRun::thinkingLimit));
    }
}

// The lines of a failed result's "errors" list.
std::string claudeErrors(const Json& object) {
    const Json* errors = json::member(object, "errors");
    std::string message;
    if (errors && errors->is_array()) {
        bool first = true;
        for (const Json& entry : *errors) {
            if (!entry.is_string()) continue;
            if (!first) message += '\n';
            message += entry.get<std::string>();
            first = false;
        }
    }
    return message;
}

void readClaudeUsage(const Json& object, AgentUsage& usage) {
    if (const Json* cost = json::member(object, "total_cost_usd"); cost && cost->is_number())
        usage.costUSD = cost->get<double>();
    if (auto duration = exactInteger(object, "duration_ms")) usage.durationMs = duration;
    if (auto turns = exactInteger(object, "num_turns")) usage.turns = turns;
    const Json* tokens = json::member(object, "usage");
    if (tokens && tokens->is_object()) {
        std::int64_t cacheRead = exactInteger(*tokens, "cache_read_input_tokens").value_or(0);
        usage.inputTokens = exactInteger(*tokens, "input_tokens").value_or(0) +
                            exactInteger(*tokens, "cache_creation_input_tokens").value_or(0) + cacheRead;
        usage.cachedInputTokens = cacheRead;
        usage.outputTokens = exactInteger(*tokens, "output_tokens").value_or(0);
    }
    const Json& denials = json::array(object, "permission_denials");
    if (!denials.empty()) {
        usage.permissionDenials = static_cast<std::int64_t>(denials.size());
        std::vector<PermissionDenial> read;
        for (const Json& entry : denials) {
            if (auto denial = PermissionDenial::fromClaude(entry)) read.push_back(std::move(*denial));
        }
        usage.denials = std::move(read);
    }
}

// The turn's end: the final answer (structured when asked for), success or the failure's words,
// and what it used.
void takeClaudeResult(const Json& object, AgentRun& run, const std::string& line) {
    run.streaming = false;
    const Json* structured = json::member(object, "structured_output");
    bool tookStructured = false;
    if (structured && !structured->is_null()) {
        // Re-read in file order: the answer keeps its keys as the tool wrote them.
        OrderedJson ordered = OrderedJson::parse(line, nullptr, false);
        if (!ordered.is_discarded() && ordered.contains("structured_output")) {
            run.finalMessage = json::dump(ordered["structured_output"]);
            tookStructured = true;
        }
    }
    if (!tookStructured) {
        if (auto result = json::optionalString(object, "result")) run.finalMessage = *result;
    }
    run.output.set(run.finalMessage);

    if (json::optionalBoolean(object, "is_error") == true) {
        std::string message = claudeErrors(object);
        // An absent list, or one without any text, falls back to the answer, then to our own words.
        if (trimmed(message).empty()) message = !run.output().empty() ? run.output() : "Claude Code failed this turn.";
        run.error.set(message);
    } else {
        run.receivedSuccess = true;
    }

    run.usage.update([&](AgentUsage& usage) { readClaudeUsage(object, usage); });
    if (std::size_t count = json::array(object, "permission_denials").size()) {
        run.activity(
            std::to_string(count) +
            " tool action(s) denied by the configured permissions. Continue in a terminal if broader access is "
            "needed.");
    }
    if (run.closesInputOnResult && run.child) run.child->closeInput();
}

}  // namespace

void AgentRuntime::consumeClaude(const Json& object, const std::string& type, AgentRun& run, const std::string& line) {
    if (auto session = json::optionalString(object, "session_id"); session && !session->empty()) run.sessionID.set(*session);

    if (type == "system") {
        if (json::optionalString(object, "subtype") == "init") {
            if (auto model = json::optionalString(object, "model")) run.model.set(*model);
        }
    } else if (type == "stream_event") {
        const Json& event = json::object(object, "event");
        if (json::optionalString(event, "type") == "message_start") {
            run.streaming = true;
            run.streamingText.clear();
            run.streamingThinking.clear();
            return;
        }
        const Json& delta = json::object(event, "delta");
        auto deltaType = json::optionalString(delta, "type");
        if (deltaType == "text_delta") {
            if (auto text = json::optionalString(delta, "text")) {
                run.streaming = true;
                run.streamingText += *text;
                scheduleFlush(run);
            }
        } else if (deltaType == "thinking_delta") {
            if (auto text = json::optionalString(delta, "thinking")) {
                run.streaming = true;
                run.streamingThinking = lastCharacters(run.streamingThinking + *text, AgentRun::thinkingLimit);
                scheduleFlush(run);
            }
        }
    } else if (type == "assistant") {
        takeClaudeAssistant(object, run);
    } else if (type == "result") {
        takeClaudeResult(object, run, line);
    }
}

std::string AgentRuntime::readableError(const std::string& text) {
    auto document = json::parse(text);
    if (!document || !document->is_object()) return text;
    if (auto inner = json::optionalString(json::object(*document, "error"), "message")) return *inner;
    return json::optionalString(*document, "message").value_or(text);
}

// ---- One-shot completions ----

fs::path AgentRuntime::analysisFolder() { return library_paths::support() / "AgentAnalysis"; }

AgentRequest AgentRuntime::completionRequest(AgentProvider provider, AgentProfile profile, const fs::path& folder,
                                             const std::optional<std::string>& schema,
                                             const std::optional<IntelligenceChoice>& choice, std::string prompt) const {
    AgentRequest request;
    request.provider = provider;
    request.prompt = std::move(prompt);
    request.workingDirectory = folder;
    request.access = AgentAccess::readOnly;
    request.outputSchema = schema;
    request.ephemeral = true;
    request.profile = profile == AgentProfile::explore ? AgentProfile::explore : AgentProfile::classify;
    IntelligenceChoice chosen = choice ? *choice : intelligenceChoice(provider, IntelligenceOperation::general);
    request.model = chosen.model;
    request.effort = chosen.effort;
    return request;
}

class AgentRuntime::Completion : public CompletionCall, public std::enable_shared_from_this<Completion> {
public:
    Completion(AgentRuntime& runtime, CompletionRequest request, std::function<void(CompletionResult)> done)
        : runtime_(runtime), runtimeLife_(runtime.life_.watch()), request_(std::move(request)), done_(std::move(done)) {}

    void begin() {
        if (finished_) return;
        fs::path folder;
        try {
            if (request_.workingDirectory) {
                folder = *request_.workingDirectory;
            } else {
                folder = analysisFolder();
                private_files::createFolder(folder);
            }
            AgentRequest agentRequest = runtime_.completionRequest(request_.provider, request_.profile, folder,
                                                                   request_.outputSchema, request_.choice, request_.prompt);
            run_ = runtime_.start(std::move(agentRequest));
        } catch (...) {
            finish(std::current_exception());
            return;
        }
        std::weak_ptr<Completion> weak = weak_from_this();
        auto limit = std::chrono::milliseconds(static_cast<std::int64_t>(request_.timeout * 1000));
        timer_.once(limit, [weak] {
            if (auto self = weak.lock()) self->expire();
        });
        if (run_->result) {
            resume(*run_->result);
            return;
        }
        run_->continuation = [self = shared_from_this()](const AgentRun::Outcome& outcome) { self->resume(outcome); };
    }

    void cancel() override {
        if (finished_) return;
        if (!run_) {
            finish(std::make_exception_ptr(AgentCancelledError()));
            return;
        }
        if (!runtimeLife_.isOver()) runtime_.cancel(run_->id);
    }

private:
    void expire() {
        if (finished_ || !run_ || runtimeLife_.isOver()) return;
        std::string message = displayName(request_.provider) + " did not answer within " +
                              std::to_string(static_cast<std::int64_t>(request_.timeout)) + " seconds. Try again.";
        runtime_.cancel(run_->id, AgentRuntimeError(message));
    }

    void resume(const AgentRun::Outcome& outcome) {
        if (!outcome.text) {
            finish(outcome.error);
            return;
        }
        AgentCompletion answer;
        answer.text = *outcome.text;
        answer.provider = run_->provider;
        answer.model = run_->model() ? run_->model() : run_->requestedModel;
        answer.usage = run_->usage();
        if (auto finished = run_->finishedAt()) answer.duration = (*finished - run_->startedAt).count();
        finish(std::move(answer));
    }

    void finish(CompletionResult result) {
        if (finished_) return;
        finished_ = true;
        timer_.cancel();
        if (auto done = std::move(done_)) done(std::move(result));
    }

    AgentRuntime& runtime_;
    Lifetime::Watch runtimeLife_;
    CompletionRequest request_;
    std::function<void(CompletionResult)> done_;
    std::shared_ptr<AgentRun> run_;
    OwnedTimer timer_;
    bool finished_ = false;
};

std::shared_ptr<CompletionCall> AgentRuntime::completion(CompletionRequest request, std::function<void(CompletionResult)> done) {
    auto call = std::make_shared<Completion>(*this, std::move(request), std::move(done));
    whenDiscovered([call] { call->begin(); });
    return call;
}

void AgentRuntime::prewarmClassifier(const std::string& schema, const std::optional<fs::path>& workingDirectory,
                                     const std::optional<IntelligenceChoice>& choice) {
    auto entry = providers().find(AgentProvider::claude);
    if (entry == providers().end() || !entry->second.installation) return;
    const CLIInstallation& installation = *entry->second.installation;
    if (cli_installations::versionProblem(installation)) return;
    fs::path folder = workingDirectory.value_or(analysisFolder());
    try {
        private_files::createFolder(folder);
    } catch (const FileError&) {
    }
    AgentRequest request = completionRequest(AgentProvider::claude, AgentProfile::classify, folder, schema, choice, "");
    std::vector<fs::path> scratch;
    std::vector<std::string> arguments;
    try {
        arguments = agent_command_line::arguments(request, std::nullopt, scratch, home_);
    } catch (...) {
        return;
    }
    classifierPool.prepare({installation.url, arguments, folder, environment(AgentProvider::claude)});
}

}  // namespace vesk
