#pragma once
// The one way the browser starts another program: spawned directly (no shell, no PATH search) into a
// process group of its own with exactly the given environment; standard output is delivered as lines,
// then the exit, once, on the caller's queue.

#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace vesk {

class SerialQueue;

// A launch failure; the message is user-readable.
class ChildProcessError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    std::string message() const { return what(); }
};

class ChildProcess : public std::enable_shared_from_this<ChildProcess> {
public:
    struct Exit {
        int status = 0;                // exit code, or 128 + signal
        std::optional<int> signal;     // the signal that ended the child
        std::string diagnostic;        // the standard-error tail as UTF-8
        bool operator==(const Exit&) const = default;
    };

    struct Capture {
        Exit exit;
        std::string output;  // every stdout line, joined with "\n"; the untouched bytes in raw mode
        bool timedOut = false;
    };

    struct CaptureOptions {
        std::optional<std::string> input;  // written to standard input, which is then closed
        bool rawOutput = false;            // keep standard output as bytes, not lines
    };
    using CaptureResult = std::variant<Capture, ChildProcessError>;

    using Lines = std::vector<std::string>;
    using Environment = std::map<std::string, std::string>;
    // Runs a job on the serial queue that receives every callback.
    using Executor = std::function<void(std::function<void()>)>;

    static constexpr std::size_t kStderrTailBytes = 64000;

    // Callbacks on the main loop.
    static Executor mainQueue();

    // Starts the program; reading and waiting have begun when this returns. Throws ChildProcessError.
    static std::shared_ptr<ChildProcess> launch(const std::filesystem::path& executable,
                                                const std::vector<std::string>& arguments,
                                                const std::optional<std::filesystem::path>& directory,
                                                const Environment& environment, Executor callbackQueue = mainQueue(),
                                                bool rawOutput = false);

    // Runs one program to completion under a time limit, blocking the calling thread (never the main one).
    static CaptureResult captureSync(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                     const Environment& environment,
                                     const std::optional<std::filesystem::path>& directory, double timeoutSeconds,
                                     const CaptureOptions& options);
    static CaptureResult captureSync(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                     const Environment& environment,
                                     const std::optional<std::filesystem::path>& directory, double timeoutSeconds) {
        return captureSync(executable, arguments, environment, directory, timeoutSeconds, CaptureOptions{});
    }

    // The same without blocking; `done` runs on the main loop.
    static void capture(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                        const Environment& environment, const std::optional<std::filesystem::path>& directory,
                        double timeoutSeconds, std::function<void(CaptureResult)> done);

    ~ChildProcess();

    // Installs both callbacks and delivers what has collected (lines, or byte chunks in raw mode).
    // Call on the callback queue.
    void attach(std::function<void(Lines)> onLines, std::function<void(const Exit&)> onExit);

    // Writes to standard input in submission order; the completion gets an error number or nothing.
    void send(std::string bytes, bool closeAfter, std::function<void(std::optional<int>)> completion = {});
    void closeInput();

    // SIGTERM to the group now, SIGKILL after `grace` seconds if any member is still alive.
    void terminate(double graceSeconds);

    pid_t pid() const { return pid_; }
    const std::filesystem::path& executable() const { return executable_; }

private:
    ChildProcess(pid_t pid, std::filesystem::path executable, Executor callbackQueue, int stdinFd, bool rawOutput);

    void startReading(int stdoutFd, int stderrFd);
    void startWaiting();
    void readLoop(int stdoutFd, int stderrFd, int wakeFd);
    void receiveOutput(const char* bytes, std::size_t count);
    void receiveDiagnostic(const char* bytes, std::size_t count);
    void finishPartialLine();
    void scheduleDelivery();
    void deliverExit();
    SerialQueue& writer();
    void closeInputNow();

    const pid_t pid_;
    const std::filesystem::path executable_;
    const Executor callbackQueue_;
    const bool rawOutput_;  // deliver stdout as chunks of bytes instead of lines

    std::mutex lock_;
    int stdinDescriptor_;                 // locked
    std::string partialLine_;             // locked
    Lines pendingLines_;                  // locked
    bool deliveryScheduled_ = false;      // locked
    std::string stderrTail_;              // locked
    std::optional<Exit> finalExit_;       // locked
    bool reaped_ = false;                 // locked
    bool streamsDone_ = false;            // locked
    std::condition_variable streamsFinished_;

    // Used on the callback queue only.
    bool exitDelivered_ = false;
    std::function<void(Lines)> onLines_;
    std::function<void(const Exit&)> onExit_;

    std::thread reader_;
    int wakeReader_ = -1;  // write end: forces the reader to stop
    std::unique_ptr<SerialQueue> writer_;  // created on first send; declared last, destroyed first
};

}  // namespace vesk
