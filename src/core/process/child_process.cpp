#include "core/process/child_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include "core/base/main_loop.h"
#include "core/base/serial_queue.h"

namespace vesk {
namespace {

constexpr std::size_t kReadBuffer = 65536;
constexpr int kReadsPerWake = 16;
constexpr auto kStreamGrace = std::chrono::milliseconds(2000);

std::string systemText(int error) { return std::strerror(error); }

// Replaces invalid UTF-8 sequences with U+FFFD.
std::string validUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    const char* cursor = bytes.data();
    const char* end = cursor + bytes.size();
    while (cursor < end) {
        const gchar* invalid = nullptr;
        g_utf8_validate_len(cursor, end - cursor, &invalid);
        out.append(cursor, invalid);
        if (invalid == end) break;
        out.append("\xEF\xBF\xBD");
        cursor = invalid + 1;
    }
    return out;
}

struct Pipe {
    int read = -1;
    int write = -1;
    void close() {
        if (read >= 0) ::close(read);
        if (write >= 0) ::close(write);
        read = write = -1;
    }
};

// A null-terminated array of C strings that lives as long as the object.
class CStringArray {
public:
    explicit CStringArray(std::vector<std::string> texts) : texts_(std::move(texts)) {
        for (auto& text : texts_) pointers_.push_back(text.data());
        pointers_.push_back(nullptr);
    }
    char* const* get() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

ChildProcess::Exit exitFromStatus(int status, const std::string& diagnostic);

}  // namespace

ChildProcess::Executor ChildProcess::mainQueue() {
    return [](std::function<void()> job) { main_loop::post(std::move(job)); };
}

ChildProcess::ChildProcess(pid_t pid, std::filesystem::path executable, Executor callbackQueue, int stdinFd,
                           bool rawOutput)
    : pid_(pid), executable_(std::move(executable)), callbackQueue_(std::move(callbackQueue)),
      rawOutput_(rawOutput), stdinDescriptor_(stdinFd) {}

ChildProcess::~ChildProcess() {
    if (reader_.joinable()) reader_.detach();
    if (wakeReader_ >= 0) ::close(wakeReader_);
}

std::shared_ptr<ChildProcess> ChildProcess::launch(const std::filesystem::path& executable,
                                                   const std::vector<std::string>& arguments,
                                                   const std::optional<std::filesystem::path>& directory,
                                                   const Environment& environment, Executor callbackQueue,
                                                   bool rawOutput) {
    Pipe input, output, error;
    for (Pipe* pipe : {&input, &output, &error}) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            int code = errno;
            input.close();
            output.close();
            error.close();
            throw ChildProcessError("Could not create a pipe: " + systemText(code));
        }
        pipe->read = fds[0];
        pipe->write = fds[1];
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read, 0);
    posix_spawn_file_actions_adddup2(&actions, output.write, 1);
    posix_spawn_file_actions_adddup2(&actions, error.write, 2);
    // Only 0, 1 and 2 reach the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (directory) posix_spawn_file_actions_addchdir_np(&actions, directory->c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults, mask;
    sigfillset(&defaults);
    sigdelset(&defaults, SIGKILL);
    sigdelset(&defaults, SIGSTOP);
    sigemptyset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &mask);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> argv{executable.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp;
    for (const auto& [key, value] : environment) envp.push_back(key + "=" + value);
    CStringArray argvArray(std::move(argv)), envpArray(std::move(envp));

    pid_t pid = 0;
    int spawnError = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argvArray.get(), envpArray.get());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    ::close(input.read);
    ::close(output.write);
    ::close(error.write);
    if (spawnError != 0) {
        ::close(input.write);
        ::close(output.read);
        ::close(error.read);
        throw ChildProcessError("Could not launch " + executable.filename().string() + ": " + systemText(spawnError));
    }

    std::shared_ptr<ChildProcess> child(new ChildProcess(pid, executable, std::move(callbackQueue), input.write, rawOutput));
    child->startReading(output.read, error.read);
    child->startWaiting();
    return child;
}

void ChildProcess::startReading(int stdoutFd, int stderrFd) {
    setNonBlocking(stdoutFd);
    setNonBlocking(stderrFd);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) wake[0] = wake[1] = -1;
    wakeReader_ = wake[1];
    reader_ = std::thread([this, stdoutFd, stderrFd, wakeFd = wake[0]] { readLoop(stdoutFd, stderrFd, wakeFd); });
    std::string name = "Vesk.child." + std::to_string(pid_);
    pthread_setname_np(reader_.native_handle(), name.substr(0, 15).c_str());
}

void ChildProcess::readLoop(int stdoutFd, int stderrFd, int wakeFd) {
    std::vector<char> outBuffer(kReadBuffer), errBuffer(kReadBuffer);
    int fds[2] = {stdoutFd, stderrFd};
    while (fds[0] >= 0 || fds[1] >= 0) {
        pollfd polls[3] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(polls, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (polls[2].revents) break;
        for (int stream = 0; stream < 2; ++stream) {
            if (fds[stream] < 0 || !polls[stream].revents) continue;
            auto& buffer = stream == 0 ? outBuffer : errBuffer;
            bool ended = false;
            for (int attempt = 0; attempt < kReadsPerWake; ++attempt) {
                ssize_t got = ::read(fds[stream], buffer.data(), buffer.size());
                if (got > 0) {
                    if (stream == 0) receiveOutput(buffer.data(), static_cast<std::size_t>(got));
                    else receiveDiagnostic(buffer.data(), static_cast<std::size_t>(got));
                    continue;
                }
                if (got < 0 && errno == EINTR) continue;
                if (got < 0 && errno == EAGAIN) break;
                ended = true;  // end of stream, or a failure that ends it
                break;
            }
            if (ended) {
                ::close(fds[stream]);
                fds[stream] = -1;
                if (stream == 0) finishPartialLine();
            }
        }
    }
    // Forced stop: close what is still open; the unterminated last line still counts.
    if (fds[0] >= 0) {
        ::close(fds[0]);
        finishPartialLine();
    }
    if (fds[1] >= 0) ::close(fds[1]);
    if (wakeFd >= 0) ::close(wakeFd);
    {
        std::lock_guard guard(lock_);
        streamsDone_ = true;
    }
    streamsFinished_.notify_all();
}

void ChildProcess::receiveOutput(const char* bytes, std::size_t count) {
    if (rawOutput_) {
        {
            std::lock_guard guard(lock_);
            pendingLines_.emplace_back(bytes, count);
        }
        scheduleDelivery();
        return;
    }
    bool kept = false;
    {
        std::lock_guard guard(lock_);
        partialLine_.append(bytes, count);
        std::size_t start = 0;
        for (std::size_t newline; (newline = partialLine_.find('\n', start)) != std::string::npos; start = newline + 1) {
            if (newline > start) {
                pendingLines_.emplace_back(partialLine_, start, newline - start);
                kept = true;
            }
        }
        partialLine_.erase(0, start);
    }
    if (kept) scheduleDelivery();
}

void ChildProcess::receiveDiagnostic(const char* bytes, std::size_t count) {
    std::lock_guard guard(lock_);
    stderrTail_.append(bytes, count);
    if (stderrTail_.size() > kStderrTailBytes) stderrTail_.erase(0, stderrTail_.size() - kStderrTailBytes);
}

void ChildProcess::finishPartialLine() {
    std::lock_guard guard(lock_);
    if (partialLine_.empty()) return;
    pendingLines_.push_back(std::move(partialLine_));
    partialLine_.clear();
}

void ChildProcess::scheduleDelivery() {
    {
        std::lock_guard guard(lock_);
        if (deliveryScheduled_) return;
        deliveryScheduled_ = true;
    }
    callbackQueue_([self = shared_from_this()] {
        Lines batch;
        {
            std::lock_guard guard(self->lock_);
            self->deliveryScheduled_ = false;
            if (!self->onLines_) return;
            batch.swap(self->pendingLines_);
        }
        if (!batch.empty()) self->onLines_(std::move(batch));
    });
}

namespace {
ChildProcess::Exit exitFromStatus(int status, const std::string& diagnostic) {
    ChildProcess::Exit exit;
    int signal = status & 0x7F;
    if (signal == 0) {
        exit.status = (status >> 8) & 0xFF;
    } else {
        exit.status = signal + 128;
        exit.signal = signal;
    }
    exit.diagnostic = validUtf8(diagnostic);
    return exit;
}
}  // namespace

void ChildProcess::startWaiting() {
    std::thread waiter([self = shared_from_this()] {
        int status = 0;
        while (::waitpid(self->pid_, &status, 0) < 0) {
            if (errno != EINTR) {
                status = 0;
                break;
            }
        }
        std::unique_lock guard(self->lock_);
        self->reaped_ = true;
        // A process the child started may still hold the pipes open.
        if (!self->streamsFinished_.wait_for(guard, kStreamGrace, [&] { return self->streamsDone_; })) {
            char stop = 1;
            if (::write(self->wakeReader_, &stop, 1) < 0) { /* the reader ends anyway when the pipes close */ }
            self->streamsFinished_.wait(guard, [&] { return self->streamsDone_; });
        }
        self->finalExit_ = exitFromStatus(status, self->stderrTail_);
        guard.unlock();
        self->reader_.join();
        self->closeInput();
        self->callbackQueue_([self] { self->deliverExit(); });
    });
    std::string name = "Vesk child " + std::to_string(pid_);
    pthread_setname_np(waiter.native_handle(), name.substr(0, 15).c_str());
    waiter.detach();
}

void ChildProcess::deliverExit() {
    if (exitDelivered_ || !onExit_) return;
    Lines lines;
    std::optional<Exit> exit;
    {
        std::lock_guard guard(lock_);
        lines.swap(pendingLines_);
        exit = finalExit_;
    }
    if (!exit) return;
    exitDelivered_ = true;
    if (!lines.empty() && onLines_) onLines_(std::move(lines));
    auto onExit = std::move(onExit_);
    onExit(*exit);
    onLines_ = nullptr;
    onExit_ = nullptr;
}

void ChildProcess::attach(std::function<void(Lines)> onLines, std::function<void(const Exit&)> onExit) {
    onLines_ = std::move(onLines);
    onExit_ = std::move(onExit);
    bool linesPending, exitKnown;
    {
        std::lock_guard guard(lock_);
        linesPending = !pendingLines_.empty();
        exitKnown = finalExit_.has_value();
    }
    if (linesPending) scheduleDelivery();
    if (exitKnown) callbackQueue_([self = shared_from_this()] { self->deliverExit(); });
}

SerialQueue& ChildProcess::writer() {
    std::lock_guard guard(lock_);
    if (!writer_) writer_ = std::make_unique<SerialQueue>("Vesk.child." + std::to_string(pid_) + ".stdin");
    return *writer_;
}

void ChildProcess::send(std::string bytes, bool closeAfter, std::function<void(std::optional<int>)> completion) {
    writer().async([this, bytes = std::move(bytes), closeAfter, completion = std::move(completion),
                    queue = callbackQueue_] {
        // A write to a closed pipe must fail with EPIPE, not raise SIGPIPE.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

        int fd;
        {
            std::lock_guard guard(lock_);
            fd = stdinDescriptor_;
        }
        std::optional<int> error;
        if (fd < 0) {
            error = EBADF;
        } else {
            std::string_view rest = bytes;
            while (!rest.empty()) {
                ssize_t written = ::write(fd, rest.data(), rest.size());
                if (written >= 0) {
                    rest.remove_prefix(static_cast<std::size_t>(written));
                } else if (errno != EINTR) {
                    error = errno;
                    break;
                }
            }
            if (error == EPIPE) {
                timespec zero{0, 0};
                sigtimedwait(&pipeSignal, nullptr, &zero);
            }
        }
        if (closeAfter || error) closeInputNow();
        if (completion) queue([completion, error] { completion(error); });
    });
}

void ChildProcess::closeInputNow() {
    int fd;
    {
        std::lock_guard guard(lock_);
        fd = stdinDescriptor_;
        stdinDescriptor_ = -1;
    }
    if (fd >= 0) ::close(fd);
}

void ChildProcess::closeInput() {
    bool hasWriter;
    {
        std::lock_guard guard(lock_);
        hasWriter = writer_ != nullptr;
    }
    // Without a writer nothing is queued, so closing at once keeps the order.
    if (hasWriter) writer().async([this] { closeInputNow(); });
    else closeInputNow();
}

void ChildProcess::terminate(double graceSeconds) {
    bool reaped;
    {
        std::lock_guard guard(lock_);
        reaped = reaped_;
    }
    if (::kill(-pid_, SIGTERM) != 0 && !reaped) ::kill(pid_, SIGTERM);
    pid_t group = pid_;
    std::thread([group, graceSeconds] {
        std::this_thread::sleep_for(std::chrono::duration<double>(graceSeconds));
        if (::kill(-group, 0) == 0) ::kill(-group, SIGKILL);
    }).detach();
}

ChildProcess::CaptureResult ChildProcess::captureSync(const std::filesystem::path& executable,
                                                      const std::vector<std::string>& arguments,
                                                      const Environment& environment,
                                                      const std::optional<std::filesystem::path>& directory,
                                                      double timeoutSeconds, const CaptureOptions& options) {
    auto queue = std::make_shared<SerialQueue>("Vesk.child.capture");
    Executor onQueue = [queue = std::weak_ptr<SerialQueue>(queue)](std::function<void()> job) {
        if (auto alive = queue.lock()) alive->async(std::move(job));
    };
    struct State {
        std::mutex mutex;
        std::condition_variable exited;
        std::optional<Exit> exit;
        Lines lines;
    };
    auto state = std::make_shared<State>();
    std::shared_ptr<ChildProcess> child;
    try {
        child = launch(executable, arguments, directory, environment, onQueue, options.rawOutput);
    } catch (const ChildProcessError& error) {
        return error;
    }
    if (options.input) child->send(*options.input, true);
    else child->closeInput();
    queue->async([child, state] {
        child->attach(
            [state](Lines lines) {
                std::lock_guard guard(state->mutex);
                for (auto& line : lines) state->lines.push_back(std::move(line));
            },
            [state](const Exit& exit) {
                {
                    std::lock_guard guard(state->mutex);
                    state->exit = exit;
                }
                state->exited.notify_all();
            });
    });

    Capture capture;
    std::unique_lock guard(state->mutex);
    auto limit = std::chrono::duration<double>(timeoutSeconds);
    if (!state->exited.wait_for(guard, limit, [&] { return state->exit.has_value(); })) {
        capture.timedOut = true;
        child->terminate(1.0);
        state->exited.wait(guard, [&] { return state->exit.has_value(); });
    }
    capture.exit = *state->exit;
    for (std::size_t i = 0; i < state->lines.size(); ++i) {
        if (options.rawOutput) {
            capture.output += state->lines[i];
            continue;
        }
        if (i) capture.output.push_back('\n');
        capture.output += validUtf8(state->lines[i]);
    }
    guard.unlock();
    child.reset();
    queue->flush();
    return capture;
}

void ChildProcess::capture(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                           const Environment& environment, const std::optional<std::filesystem::path>& directory,
                           double timeoutSeconds, std::function<void(CaptureResult)> done) {
    std::thread([=, done = std::move(done)]() mutable {
        auto result = std::make_shared<CaptureResult>(
            captureSync(executable, arguments, environment, directory, timeoutSeconds));
        main_loop::post([done = std::move(done), result] { done(std::move(*result)); });
    }).detach();
}

}  // namespace vesk
