/*
 * Finds the installed tools, checks their sign-in and runs them as child processes on behalf of
 * the browser. Discovery works on a background thread and posts its result to the main loop, where
 * the state is changed and waiting callers are released. A run goes through validate, start,
 * processShape and launch; its output lines go to consume, and finish or cancel settles the
 * outcome. Tasks are listed in runs, other profiles in hiddenRuns_. Callbacks that may arrive
 * after the runtime is gone check life_ first, and one-time callbacks are emptied before they are
 * called.
 */
#include "core/agents/agent_runtime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <thread>
#include <utility>

#include <glib.h>

#include "core/agents/agent_command_line.h"
#include "core/agents/agent_environment.h"
#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"
#include "core/process/child_process.h"
#include "core/text/graphemes.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

constexpr std::size_t diagnosticLimit = 8000;

// Takes folders with all they hold. Errors are ignored because a file may already be gone, and the
// list is emptied so that a second call removes nothing.
void removeFiles(std::vector<fs::path>& files) {
    for (const auto& file : files) {
        std::error_code ignored;
        fs::remove_all(file, ignored);
    }
    files.clear();
}

// A pre-launched classifier is started before its run exists, so it has no folder of the run's.
bool isPooled(const AgentRequest& request) {
    return request.provider == AgentProvider::claude && request.profile == AgentProfile::classify;
}

// A new 0700 folder for one run's temporary files, outside the system's temporary folder.
fs::path makeTemporaryFolder(const std::string& runID) {
    fs::path parent = library_paths::privateRuntime() / "Tasks";
    private_files::createFolder(parent);
    fs::path folder = parent / runID;
    // mkdir fails when the name exists, so a run never takes over a folder made earlier; the mode
    // closes it to other users from the start.
    if (::mkdir(folder.c_str(), 0700) != 0) throw FileError(errno, folder);
    return folder;
}

void callOnce(std::function<void()>& callback) {
    if (!callback) return;
    // The member is emptied before the call, so a callback that ends up here again, through cancel
    // for example, finds nothing to call.
    auto call = std::move(callback);
    callback = nullptr;
    call();
}

std::optional<std::string> environmentValue(const AgentRuntime::Environment& environment, const std::string& name) {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
}

// Codex takes the folders it may read as TOML text, which is UTF-8 only: a folder named by other
// bytes would be passed as another name, and another folder granted.
void refuseNonUTF8Folder(const fs::path& folder) {
    std::error_code error;
    fs::path real = fs::canonical(folder, error);
    // Both the name as given and the path with links resolved must be UTF-8, since a plain name
    // can link into a folder that isn't. When the path can't be resolved, the given name alone
    // decides.
    if (g_utf8_validate(folder.c_str(), -1, nullptr) && (error || g_utf8_validate(real.c_str(), -1, nullptr))) return;
    gchar* shown = g_filename_display_basename(folder.c_str());
    std::string name = shown;
    g_free(shown);
    throw AgentRuntimeError("Codex can’t work in the " + name +
                            " folder because the name of that folder, or of a folder it is in, is not UTF-8 text. "
                            "Rename it, or use Claude for this project.");
}

// Test runs never start the developer's own login shell, only a stand-in inside the test home.
bool mayStartLoginShell(const AgentRuntime::Environment& environment, const fs::path& home) {
    if (!library_paths::isTestRun()) return true;
    auto shell = environmentValue(environment, "SHELL");
    // The slash keeps out neighbours: with the home /tmp/a, a shell at /tmp/ab/sh does not match.
    // Without SHELL the answer is no.
    return shell && !home.empty() && shell->rfind(home.string() + "/", 0) == 0;
}

}  // namespace

// ---- Creation and discovery ----

AgentRuntime::AgentRuntime(std::optional<std::vector<CLIInstallation>> installations, std::optional<ModelCatalog> given,
                           Environment environment, fs::path home, Discovery discovery)
    : discoversInstallations_(!installations), baseEnvironment_(std::move(environment)), home_(std::move(home)) {
    // Test runs leave claudeSandbox as declared; otherwise it is set, and a missing bubblewrap
    // makes validate refuse Claude.
    if (!library_paths::isTestRun()) claudeSandbox = claude_sandbox::bubblewrap;
    if (given) catalog.set(std::move(*given));
    auto configured = environmentValue(baseEnvironment_, "CODEX_HOME");
    codexHome_ = configured ? fs::path(*configured) : home_ / ".codex";
    std::map<AgentProvider, AgentProviderStatus> statuses;
    // Each provider in allAgentProviders gets an entry before anything is found, so that an absent
    // tool still has a status with a message to show.
    for (AgentProvider provider : allAgentProviders) statuses[provider].provider = provider;
    if (installations) {
        for (const auto& installation : *installations) {
            auto& status = statuses[installation.provider];
            status.candidates.push_back(installation);
            status.installation = cli_installations::preferred(status.candidates);
        }
    }
    providers.set(std::move(statuses));
    // A caller that gave the installations, even an empty list, gets no search, and
    // refreshAuthentication then checks just those.
    if (!discoversInstallations_) return;
    if (discovery == Discovery::atOnce) {
        startDiscovery();
        return;
    }
    // Nothing is searching yet, but discovering_ is set already: whenDiscovered then queues its
    // callers and validate answers that the tools are still being found, until beginDiscovery
    // starts the work.
    discoveryWaits_ = true;
    discovering_ = true;
    isCheckingInstallations.set(true);
}

void AgentRuntime::beginDiscovery() {
    // exchange clears the flag while reading it, so a second call does not start a second search.
    if (!std::exchange(discoveryWaits_, false)) return;
    startDiscovery();
}

// Posted work and process callbacks can outlive the runtime; ending life_ makes their checks stop
// them before they touch it.
AgentRuntime::~AgentRuntime() { life_.end(); }

std::map<AgentProvider, std::string> AgentRuntime::modelEndpoints(const fs::path& codexSystemConfig) const {
    std::map<AgentProvider, std::string> endpoints{
        {AgentProvider::claude,
         environmentValue(baseEnvironment_, "ANTHROPIC_BASE_URL").value_or("https://api.anthropic.com")}};
    std::ifstream config(codexSystemConfig);
    std::string line;
    std::optional<std::string> codex;
    static const std::regex baseURL(R"re(^\s*base_url\s*=\s*"([^"]+)"\s*(#.*)?$)re");
    // The first line that matches wins. The pattern must cover the whole line, so a commented-out
    // setting is not taken, while a comment after the value is allowed. A file that can't be
    // opened gives no lines and leaves the default.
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
    // The thread works on copies of the members and uses the runtime again just in the posted
    // closure, on the main loop, because the runtime may be destroyed meanwhile.
    std::thread([this, alive, login = loginPath_, environment = baseEnvironment_, home = home_, codexHome = codexHome_] {
        auto loginPath = login;
        // A search path found by an earlier search is reused; the shell is asked again only if
        // none is known.
        if (!loginPath && mayStartLoginShell(environment, home)) loginPath = cli_installations::loginShellPath(environment, home, 3);
        std::map<AgentProvider, Environment> probeEnvironments;
        for (AgentProvider provider : allAgentProviders) {
            probeEnvironments[provider] =
                agent_environment::child(provider, environment, home.string(), std::nullopt, std::nullopt, loginPath);
        }
        auto searchPath = environmentValue(environment, "PATH");
        std::map<AgentProvider, std::vector<CLIInstallation>> found;
        std::vector<std::thread> tools;
        // Makes the entries before the threads start. Each thread then looks up an existing entry
        // and writes its own vector; inserting from several threads at once would be a data race
        // on the map.
        for (AgentProvider provider : allAgentProviders) found[provider];
        for (AgentProvider provider : allAgentProviders) {
            tools.emplace_back([&, provider] {
                found[provider] = cli_installations::discover(
                    provider, cli_installations::candidates(provider, home, searchPath, loginPath),
                    probeEnvironments.at(provider), 10);
            });
        }
        ModelCatalog loaded = ModelCatalog::load(codexHome);
        bool node =
            cli_installations::hasNode18(home, searchPath, loginPath, probeEnvironments.at(AgentProvider::codex), 10);
        // The threads hold references to locals of this closure, so they must end before found is
        // moved or the closure returns.
        for (auto& tool : tools) tool.join();
        main_loop::post(alive.guard([this, loginPath, node, found = std::move(found), loaded = std::move(loaded)] {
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
            // The flag is already off and the list is moved out, so a waiter that calls
            // whenDiscovered is posted instead of being added to the list under this loop.
            auto waiters = std::move(discoveryWaiters_);
            discoveryWaiters_.clear();
            for (auto& waiter : waiters) waiter();
        }));
    }).detach();
}

void AgentRuntime::whenDiscovered(std::function<void()> next) {
    if (discovering_) {
        discoveryWaiters_.push_back(std::move(next));
        return;
    }
    // Posted even when there is nothing to wait for, so the caller gets control back before next
    // runs; completion, for example, can return its handle first.
    main_loop::post(life_.guard([next = std::move(next)] { next(); }));
}

void AgentRuntime::refreshAuthentication(std::function<void()> done) {
    auto alive = life_.watch();
    auto check = alive.guard([this, alive, done = std::move(done)] {
        // Counts the tools still to answer; shared because the answers come after this closure has
        // returned. The last one brings it to zero and calls done.
        auto pending = std::make_shared<int>(0);
        auto allAnswered = [this, done] {
            classifierPool.discard();
            if (done) done();
        };
        auto answered =
            alive.guard([this, pending, allAnswered](AgentProvider provider, const AgentAuthentication& answer) {
                if (providers().count(provider)) {
                    providers.update([&](auto& statuses) { statuses[provider].authentication = answer; });
                }
                if (--*pending == 0) allAnswered();
            });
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
                probeAuthentication(provider, executable,
                                    childEnvironment(AgentProvider::codex, std::nullopt, executable),
                                    [answered](AgentAuthentication answer) { answered(AgentProvider::codex, answer); });
                continue;
            }
            // Asked first as a subscription sign-in would run, without the key variables; when the
            // answer means tasks keep them, asked again with them, so it tells what a task will meet.
            auto first =
                childEnvironment(AgentProvider::claude, std::string(agent_environment::subscriptionMethod), executable);
            probeAuthentication(
                provider, executable, first,
                alive.guard([this, executable, first, answered](AgentAuthentication answer) {
                    auto taskEnvironment = childEnvironment(AgentProvider::claude, answer.method, executable);
                    // With no key variables to remove, or with the method claude.ai, both
                    // environments are equal and the first answer stands. Otherwise the second
                    // answer replaces it; either way answered is called once, so the count stays
                    // right.
                    if (taskEnvironment == first) return answered(AgentProvider::claude, answer);
                    probeAuthentication(
                        AgentProvider::claude, executable, taskEnvironment,
                        [answered](AgentAuthentication again) { answered(AgentProvider::claude, again); });
                }));
        }
        // With no tool installed no probe was started, and nothing else would call done.
        if (*pending == 0) allAnswered();
    });
    if (!discoversInstallations_) {
        check();
        return;
    }
    // A search already under way, or one still waiting for beginDiscovery, is joined rather than
    // started twice; the check then probes the executables it found.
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
    ChildProcess::capture(executable, arguments, environment, std::nullopt, 10,
                          life_.guard([provider, done = std::move(done)](ChildProcess::CaptureResult result) {
                              // signedIn starts absent and stays so when the command can't run or
                              // times out, so the tool is not ready but its message says why.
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
                          }));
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
    // The version passed on is Codex's even when the choice is for Claude; it is absent when Codex
    // is not installed.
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
        // The method matters for Claude alone, where it decides whether the key variables are
        // kept; before the first answer it is absent.
        if (provider == AgentProvider::claude && entry->second.authentication) method = entry->second.authentication->method;
        if (entry->second.installation) executable = entry->second.installation->url;
    }
    return childEnvironment(provider, method, executable);
}

AgentRuntime::Environment AgentRuntime::childEnvironment(AgentProvider provider,
                                                         const std::optional<std::string>& claudeAuthMethod,
                                                         const std::optional<fs::path>& executable) const {
    auto named = passedVariables_.find(provider);
    return agent_environment::child(provider, baseEnvironment_, home_.string(), claudeAuthMethod, executable,
                                    loginPath_,
                                    named == passedVariables_.end() ? std::vector<std::string>{} : named->second);
}

void AgentRuntime::passVariables(AgentProvider provider, std::vector<std::string> names) {
    // An unchanged list leaves the prepared classifiers alone. A changed one discards them, since
    // a process keeps the environment it was started with.
    if (passedVariables_[provider] == names) return;
    passedVariables_[provider] = std::move(names);
    classifierPool.discard();
}

// ---- Starting runs ----

CLIInstallation AgentRuntime::validate(const AgentRequest& request) const {
    // The checks go from the request to the tool, then the folder and the session, and the first
    // that fails throws the sentence the user sees. No run, file or process exists by then, so a
    // refusal leaves nothing to undo.
    if (unicode::trimmedASCII(request.prompt).empty()) throw AgentRuntimeError("Enter a prompt first.");
    std::string name = displayName(request.provider);
    auto entry = providers().find(request.provider);
    if (entry != providers().end() && entry->second.installation) {
        const CLIInstallation& installation = *entry->second.installation;
        if (auto problem = cli_installations::versionProblem(installation)) throw AgentRuntimeError(*problem);
        std::error_code error;
        if (request.provider == AgentProvider::claude && claudeSandbox && access(claudeSandbox->c_str(), X_OK) != 0) {
            throw AgentRuntimeError(
                "Vesk keeps Claude Code to its project with bubblewrap, which is not installed. "
                "Install the bubblewrap package, then send again.");
        }
        if (!fs::is_directory(request.workingDirectory, error)) {
            throw AgentRuntimeError("The " + request.workingDirectory.filename().string() +
                                    " folder isn\u2019t where it was. Choose another project, or add the folder again.");
        }
        if (request.provider == AgentProvider::codex) refuseNonUTF8Folder(request.workingDirectory);
        if (!request.sessionID) return installation;
        auto uuid = normalizedUUID(*request.sessionID);
        // A UUID in its usual hyphenated form has 36 characters; the length test also refuses
        // other spellings, such as 32 digits without hyphens.
        if (!uuid || request.sessionID->size() != 36) {
            throw AgentRuntimeError("This session does not have a valid resumable identifier.");
        }
        for (const auto& run : runs()) {
            // Two processes must not continue one session at once; a finished run with the same
            // identifier does not stand in the way.
            if (run->status() == AgentRunStatus::running && run->provider == request.provider &&
                run->sessionID() == request.sessionID) {
                throw AgentRuntimeError("This session already has a running task in Vesk.");
            }
        }
        return installation;
    }
    // Reached without a known installation. During a search that may still change, so the advice
    // to install is held back.
    if (discovering_) throw AgentRuntimeError("Vesk is still finding " + name + ". Send again in a moment.");
    if (entry == providers().end()) throw AgentRuntimeError("Install " + name + " first.");
    throw AgentRuntimeError(entry->second.message());
}

// Makes the run, its temporary files and its arguments, then launches. When one of these steps
// fails, the files are removed and the request's onFinish is called before the error goes on;
// launch does the same for a process that can't be started.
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
        if (!isPooled(request)) {
            run->temporaryFolder = makeTemporaryFolder(run->id);
            // Listed before the arguments are built, so a failure there removes the folder too.
            run->temporaryFiles.push_back(*run->temporaryFolder);
            request.temporaryFolder = run->temporaryFolder;
        }
        arguments = agent_command_line::arguments(request, installation.url, run->temporaryFiles, home_);
    } catch (...) {
        removeFiles(run->temporaryFiles);
        // The run copied onFinish from the request; one copy is dropped so that the callback runs
        // once.
        run->onFinish = nullptr;
        callOnce(request.onFinish);
        throw;
    }
    launch(run, request, installation, arguments);
    return run;
}

// Gives the executable, arguments, folder and environment of the process. launch and
// prewarmClassifier both build them here, so the pool is handed shapes made in the same way for
// preparing a classifier and for taking one.
ClaudeClassifierPool::Shape AgentRuntime::processShape(const AgentRequest& request, const fs::path& executable,
                                                       std::vector<std::string> arguments) const {
    Environment variables = environment(request.provider);
    if (request.temporaryFolder) {
        variables["TMPDIR"] = request.temporaryFolder->string();
        if (request.provider == AgentProvider::claude)
            variables["CLAUDE_CODE_TMPDIR"] = request.temporaryFolder->string();
    }
    if (request.provider != AgentProvider::claude || !claudeSandbox)
        return {executable, std::move(arguments), request.workingDirectory, std::move(variables)};
    // Read from the child's variables rather than the browser's, since only those reach claude.
    auto configured = variables.find("CLAUDE_CONFIG_DIR");
    std::optional<std::string> configDirectory;
    if (configured != variables.end()) configDirectory = configured->second;
    // claude's state must outlive the sandbox: a folder it would make there would be gone after the run.
    try {
        private_files::createFolder(configDirectory ? fs::path(*configDirectory) : home_ / ".claude");
    } catch (const FileError&) {}
    auto folders = claude_sandbox::folders(request, executable, home_, configDirectory);
    std::vector<std::string> wrapped = claude_sandbox::arguments(folders);
    // The sandbox program becomes the executable, so its own arguments come first, then claude's
    // path, then claude's arguments.
    wrapped.push_back(executable.string());
    wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
    return {*claudeSandbox, std::move(wrapped), request.workingDirectory, std::move(variables)};
}

void AgentRuntime::launch(const std::shared_ptr<AgentRun>& run, const AgentRequest& request,
                          const CLIInstallation& installation, const std::vector<std::string>& arguments) {
    std::string name = displayName(request.provider);
    bool pooled = isPooled(request);
    ClaudeClassifierPool::Shape shape = processShape(request, installation.url, arguments);

    std::shared_ptr<ChildProcess> process;
    std::vector<std::string> waitingLines;
    if (pooled) {
        // A prepared process may have printed lines already; they are taken along, and a
        // replacement is prepared for the next request.
        if (auto taken = classifierPool.take(shape)) {
            process = std::move(taken->process);
            waitingLines = std::move(taken->lines);
            classifierPool.prepare(shape);
        }
    }
    if (!process) {
        try {
            process = ChildProcess::launch(shape.executable, shape.arguments, shape.directory, shape.environment);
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
    // Tasks go to the front, which keeps runs newest first as keptRuns relies on; other profiles
    // stay findable by identifier for cancel.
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
    // Listening starts before the request is sent, so early output and an early exit have a
    // receiver.
    attach(run, *process, std::move(waitingLines));

    auto alive = life_.watch();
    std::weak_ptr<AgentRun> weakRun = run;
    // A failed write does not end the run: the text is kept in inputFailure, and finish uses it if
    // the tool gives no better reason. The weak pointer keeps a pending write from holding the run
    // alive.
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
    // Lines the process printed before it was taken come before any it prints later, so the
    // transcript keeps its order.
    for (const auto& line : waitingLines) consume(line, *run);
    auto alive = life_.watch();
    // The run owns the process, so a strong pointer in the process's callbacks would make a cycle.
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
    // This part applies to every ending. The caller's shared pointer keeps the run alive after it
    // leaves hiddenRuns_, and a cancelled run had onFinish called by cancel, so callOnce does
    // nothing then.
    hiddenRuns_.erase(run->id);
    run->child.reset();
    run->finishedAt.set(now());
    run->streaming = false;
    removeFiles(run->temporaryFiles);
    callOnce(run->onFinish);

    // cancel has already set the result and answered the waiting caller, so the exit status is not
    // judged.
    if (run->status() == AgentRunStatus::cancelled) {
        if (task) run->apply({AgentStreamEvent::stopped()});
    } else {
        // An exit status of 0 is not enough: without a success event, or with a failed turn or a
        // stated error, the run has failed.
        bool failed = status != 0 || !run->receivedSuccess || run->turnFailed || run->error().has_value();
        if (failed) {
            run->status.set(AgentRunStatus::failed);
            std::string tail(unicode::trimmedASCII(diagnostic));
            std::string fallback = !tail.empty() ? std::string(graphemes::suffix(tail, diagnosticLimit))
                                                 : displayName(run->provider) + " exited with code " + std::to_string(status) +
                                                       " before completing. Check sign-in and usage limits in a terminal.";
            // The first reason present wins: an error already on the run, then lastError,
            // itemError, inputFailure and last the fallback.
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
    // Comes last, when status, result and transcript are settled and the list is trimmed. For a
    // cancelled run it waits for the process to exit, while onFinish was called at the
    // cancellation.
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
    // Set before the process is told to stop, so that finish takes the cancelled branch and does
    // not report the exit as a failure.
    run->status.set(AgentRunStatus::cancelled);
    run->activity(reason ? reason->message() : "Cancellation requested");
    if (reason) run->error.set(reason->message());
    if (task) run->apply({AgentStreamEvent::stopped()});
    callOnce(run->onFinish);
    if (run->child) run->child->terminate(cancelGrace);
    // With a reason the caller gets it as an ordinary error; without one the type lets
    // isCancellation tell a cancellation from a failure.
    std::exception_ptr error = reason ? std::make_exception_ptr(*reason) : std::make_exception_ptr(AgentCancelledError());
    run->result = AgentRun::Outcome{std::nullopt, error};
    if (run->continuation) {
        auto continuation = std::move(run->continuation);
        run->continuation = nullptr;
        continuation(*run->result);
    }
}

void AgentRuntime::cancelAll() {
    // Identifiers are collected first because cancel runs callbacks that may change the lists
    // while they would be walked.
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
            // Finished runs are counted from the newest, analyses and others apart; with a limit
            // of 2, the third finished one is left out. Running ones are kept and not counted.
            if (++count > (run->isAnalysis ? keptAnalysisRuns : keptOtherRuns)) continue;
        }
        kept.push_back(run);
    }
    return kept;
}

void AgentRuntime::trimCompletedRuns() {
    auto kept = keptRuns(runs());
    // Trimming only removes, so an equal size means the same list and observers are not told.
    if (kept.size() != runs().size()) runs.set(std::move(kept));
}

// ---- One-shot completions ----

fs::path AgentRuntime::analysisFolder() { return library_paths::support() / "AgentAnalysis"; }

AgentRequest AgentRuntime::completionRequest(AgentProvider provider, AgentProfile profile, const fs::path& folder,
                                             const std::optional<std::string>& schema,
                                             const std::optional<IntelligenceChoice>& choice,
                                             std::string prompt) const {
    AgentRequest request;
    request.provider = provider;
    request.prompt = std::move(prompt);
    request.workingDirectory = folder;
    request.access = AgentAccess::readOnly;
    request.outputSchema = schema;
    request.ephemeral = true;
    // A task profile becomes classify too, so a completion never appears among the listed tasks.
    request.profile = profile == AgentProfile::explore ? AgentProfile::explore : AgentProfile::classify;
    IntelligenceChoice chosen = choice ? *choice : intelligenceChoice(provider, IntelligenceOperation::general);
    request.model = chosen.model;
    request.effort = chosen.effort;
    return request;
}

std::shared_ptr<AgentRun> AgentRuntime::startCompletion(const CompletionRequest& request) {
    fs::path folder;
    // A folder given by the caller is not created; validate refuses it if it is missing.
    if (request.workingDirectory) {
        folder = *request.workingDirectory;
    } else {
        folder = analysisFolder();
        private_files::createFolder(folder);
    }
    return start(completionRequest(request.provider, request.profile, folder, request.outputSchema, request.choice,
                                   request.prompt));
}

std::shared_ptr<CompletionCall> AgentRuntime::completion(CompletionRequest request,
                                                         std::function<void(CompletionResult)> done) {
    auto call = std::make_shared<AgentCompletionCall>(static_cast<AgentCompletionCall::Host&>(*this), life_.watch(),
                                                      std::move(request), std::move(done));
    whenDiscovered([call] { call->begin(); });
    return call;
}

// Starts a classifier ahead of need, to save the launch time when a request comes. It is a help
// and not a promise: a missing tool, an unsuitable version, a missing sandbox or arguments that
// can't be built make it return without an error.
void AgentRuntime::prewarmClassifier(const std::string& schema, const std::optional<fs::path>& workingDirectory,
                                     const std::optional<IntelligenceChoice>& choice) {
    auto entry = providers().find(AgentProvider::claude);
    if (entry == providers().end() || !entry->second.installation) return;
    const CLIInstallation& installation = *entry->second.installation;
    if (cli_installations::versionProblem(installation)) return;
    fs::path folder = workingDirectory.value_or(analysisFolder());
    try {
        private_files::createFolder(folder);
    } catch (const FileError&) {}
    // The prompt is empty because launch sends the real one through standard input when the
    // process is taken.
    AgentRequest request = completionRequest(AgentProvider::claude, AgentProfile::classify, folder, schema, choice, "");
    std::vector<fs::path> scratch;
    std::vector<std::string> arguments;
    try {
        arguments = agent_command_line::arguments(request, std::nullopt, scratch, home_);
    } catch (...) {
        return;
    }
    if (claudeSandbox && access(claudeSandbox->c_str(), X_OK) != 0) return;
    classifierPool.prepare(processShape(request, installation.url, arguments));
}

}  // namespace vesk
