#include "core/changes/git_process.h"

#include "core/gittool/git_tool.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <pthread.h>
#include <unistd.h>

namespace vesk::git_process {
namespace {

constexpr std::size_t kDiagnosticTail = 64000;

std::string trimmed(std::string text) {
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    return text.substr(start);
}

struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    static void close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    ~Pipe() {
        close(read);
        close(write);
    }
};

void stopGroup(pid_t pid) {
    ::kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        ::usleep(10000);
    }
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A child that exits before reading all its input must give EPIPE here, not kill the browser.
ssize_t writeWithoutSignal(int fd, const char* data, std::size_t size) {
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    ssize_t n = ::write(fd, data, size);
    int error = errno;
    if (n < 0 && error == EPIPE) {
        timespec zero{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &zero) > 0) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return n;
}

}  // namespace

std::optional<Output> run(const fs::path& git, const std::vector<std::string>& arguments, const fs::path& folder,
                          const Options& options) {
    // No program the repository names may run: fsmonitor is off and hooks (post-index-change)
    // are looked for where none can be.
    std::vector<std::string> argv{git.string(), "-C", folder.string(), "-c", "core.quotepath=off",
                                  "-c", "log.showSignature=false", "-c", "core.fsmonitor=false",
                                  "-c", "core.hooksPath=/dev/null"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env;
    for (const auto& [name, value] : GitTool::environment()) env.push_back(name + "=" + value);
    if (options.index) env.push_back("GIT_INDEX_FILE=" + options.index->string());

    std::vector<char*> argvPointers, envPointers;
    for (auto& text : argv) argvPointers.push_back(text.data());
    argvPointers.push_back(nullptr);
    for (auto& text : env) envPointers.push_back(text.data());
    envPointers.push_back(nullptr);

    Pipe input, output, errors;
    if (!input.open() || !output.open() || !errors.open()) return std::nullopt;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read, 0);
    posix_spawn_file_actions_adddup2(&actions, output.write, 1);
    posix_spawn_file_actions_adddup2(&actions, errors.write, 2);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    Pipe::close(input.read);
    Pipe::close(output.write);
    Pipe::close(errors.write);
    if (spawned != 0) return std::nullopt;

    ::fcntl(input.write, F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    if (options.input.empty()) Pipe::close(input.write);

    Output result;
    std::string diagnostic;
    auto deadline = std::chrono::steady_clock::now() + options.timeout;
    char buffer[65536];
    while (output.read >= 0 || errors.read >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            stopGroup(pid);
            return std::nullopt;
        }
        pollfd fds[3];
        int count = 0;
        if (output.read >= 0) fds[count++] = {output.read, POLLIN, 0};
        if (errors.read >= 0) fds[count++] = {errors.read, POLLIN, 0};
        if (input.write >= 0) fds[count++] = {input.write, POLLOUT, 0};
        int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < count; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == input.write) {
                ssize_t n = writeWithoutSignal(input.write, options.input.data() + written, options.input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == options.input.size())
                    Pipe::close(input.write);
                continue;
            }
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            bool isOutput = fds[i].fd == output.read;
            if (n <= 0) {
                Pipe::close(isOutput ? output.read : errors.read);
                continue;
            }
            if (isOutput) {
                result.text.append(buffer, static_cast<std::size_t>(n));
            } else {
                diagnostic.append(buffer, static_cast<std::size_t>(n));
                if (diagnostic.size() > 2 * kDiagnosticTail) diagnostic.erase(0, diagnostic.size() - kDiagnosticTail);
            }
        }
    }
    Pipe::close(input.write);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (diagnostic.size() > kDiagnosticTail) diagnostic.erase(0, diagnostic.size() - kDiagnosticTail);
    result.diagnostic = trimmed(std::move(diagnostic));
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return result;
}

}  // namespace vesk::git_process
