/*
 * Serves a Unix socket in a private folder and hands each request to a handler on the main loop.
 * One thread polls and accepts; every admitted connection then gets a detached thread that reads a
 * line, posts it, waits for the answer and writes it back. The threads meet in Shared, whose lock
 * guards the counts, and in a ReplyBox made for each request. Construction removes leftover
 * folders, then makes, binds and restricts the socket before it listens. Stopping wakes the
 * acceptor through a pipe and joins it before the descriptors are closed.
 */
#include "web/agentbrowser/socket_server.h"

#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <mutex>
#include <map>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "web/agentbrowser/browser_failure.h"

namespace vesk::web {

// Connection threads and posted requests each hold a reference, so this outlives a server that is
// destroyed while they run. The handler and limits are set before the acceptor starts and only
// read afterwards; the two counts need the lock.
struct BackgroundSocketServer::Shared {
    Handler handler;
    Limits limits;
    std::mutex lock;
    int open = 0;
    std::map<std::string, int> requestsByToken;
};

namespace {

// Carries the serialised reply from the main loop to the connection's thread.
struct ReplyBox {
    std::mutex lock;
    std::condition_variable ready;
    std::optional<std::string> data;
};

// How long the server waits before accepting again when descriptors or memory ran out.
constexpr int kBackOffMs = 200;

void removeFolder(const fs::path& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// 1500 ms becomes 1 s and 500000 µs. A zero duration would mean no timeout at all to the socket
// options it feeds.
timeval toTimeval(std::chrono::milliseconds duration) {
    return timeval{static_cast<time_t>(duration.count() / 1000), static_cast<suseconds_t>((duration.count() % 1000) * 1000)};
}

// The request line, or nothing when the peer sent no line within the limits.
std::optional<std::string> readRequest(int fd) {
    std::string buffer;
    char piece[8192];
    while (true) {
        // Tested before each read, so the last piece may pass the limit: with exactly 1048576
        // bytes held, up to 8192 more are still taken.
        if (buffer.size() > BackgroundSocketServer::kMaxRequest) return std::nullopt;
        ssize_t got = ::recv(fd, piece, sizeof piece, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        // Earlier pieces held no line end, so only the new bytes are searched. Whatever follows
        // the line end is dropped.
        std::size_t searchFrom = buffer.size();
        buffer.append(piece, static_cast<std::size_t>(got));
        auto end = buffer.find('\n', searchFrom);
        if (end != std::string::npos) return buffer.substr(0, end);
    }
}

void writeReply(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A send may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL a peer that
        // has hung up would raise SIGPIPE, which by default ends the whole process.
        ssize_t wrote = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        written += static_cast<std::size_t>(wrote);
    }
}

constexpr const char* kBusyReply = R"({"error":"Too many browser requests are running for this task. Try again when one has finished."})"
                                   "\n";

// Counts a request under its token while it runs; `admitted` is false past the limit.
struct TokenSlot {
    BackgroundSocketServer::Shared& shared;
    std::string token;
    bool admitted = false;
    TokenSlot(BackgroundSocketServer::Shared& owner, std::string key) : shared(owner), token(std::move(key)) {
        std::lock_guard hold(shared.lock);
        int& running = shared.requestsByToken[token];
        // With seven running the eighth request is admitted; the ninth finds eight and is refused
        // without being counted.
        admitted = running < BackgroundSocketServer::kMaxRequestsPerCapability;
        if (admitted) ++running;
    }
    ~TokenSlot() {
        std::lock_guard hold(shared.lock);
        auto found = shared.requestsByToken.find(token);
        if (admitted) --found->second;
        if (found->second == 0) shared.requestsByToken.erase(found);
    }
};

// Serves one accepted connection to its end; `peer` was taken when it was accepted.
void receive(std::shared_ptr<BackgroundSocketServer::Shared> shared, int fd, ucred peer) {
    // Declared before the token slot and so destroyed after it: when the peer sees the connection
    // end, its request no longer counts under the token. It also covers every early return.
    struct Closer {
        BackgroundSocketServer::Shared& shared;
        int fd;
        ~Closer() {
            ::close(fd);
            std::lock_guard hold(shared.lock);
            --shared.open;
        }
    } closer{*shared, fd};
    // Linux can report pid 0 for a peer outside this process's PID namespace; the handler is never
    // given such a pid.
    if (peer.uid != ::getuid() || peer.pid < 1) return;

    // The timeout applies to each single recv or send. One that expires returns -1 with EAGAIN,
    // which ends the reading or writing without a retry.
    timeval timeout = toTimeval(shared->limits.io);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    auto line = readRequest(fd);
    if (!line) return;
    auto request = json::parse(*line);
    if (!request || !request->is_object()) return;
    const Json* token = json::member(*request, "token");
    // The token is only counted here, not checked; the handler receives the whole request.
    // Requests with a missing or non-string token share one count under the empty text.
    TokenSlot slot(*shared, token && token->is_string() ? token->get<std::string>() : std::string());
    if (!slot.admitted) {
        writeReply(fd, kBusyReply);
        return;
    }

    // Shared with the reply callback, which may still run after this thread has given up and
    // returned.
    auto box = std::make_shared<ReplyBox>();
    CancelToken cancelled;
    // Moving the request leaves the token pointer unusable from here on; the slot keeps its own
    // copy.
    main_loop::post([shared, request = std::move(*request), pid = peer.pid, cancelled, box] {
        shared->handler(request, pid, cancelled, [box](const Json& reply) {
            std::string bytes;
            try {
                bytes = json::dump(reply);
            } catch (const std::exception&) {
                // A reply that cannot be serialised still fills the box, so the thread does not
                // sit out the whole handler limit.
                bytes = R"({"error":"Invalid browser response"})";
            }
            std::lock_guard hold(box->lock);
            // The first answer stands; a later one is ignored.
            if (box->data) return;
            box->data = std::move(bytes);
            box->ready.notify_all();
        });
    });

    std::string reply;
    {
        std::unique_lock hold(box->lock);
        // The condition is tested before sleeping, so an answer that came before the wait began is
        // not missed. On timeout the connection closes without a reply line.
        if (!box->ready.wait_for(hold, shared->limits.handler, [&] { return box->data.has_value(); })) {
            cancelled.cancel();
            return;
        }
        reply = *box->data;
    }
    writeReply(fd, reply + "\n");
}

// Whether nothing listens on the socket at `path` any more; a missing socket counts as ended.
bool hasNoListener(const fs::path& path) {
    std::string text = path.string();
    if (text.size() > BackgroundSocketServer::kMaxSocketPath) return false;
    // Non-blocking, because connecting to a listener with a full queue would otherwise wait. It
    // then fails with EAGAIN, which does not count as ended, so a busy server keeps its folder.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.data(), text.size());
    // Counts the terminating NUL, already there because the address is zeroed: 2 + 107 + 1 = 110
    // bytes for the longest path.
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text.size() + 1);
    bool ended = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 &&
                 (errno == ECONNREFUSED || errno == ENOENT);
    ::close(fd);
    return ended;
}

// Removes the "vesk-<UUID>" folders of this user in `parent` whose server is gone: its socket is
// missing or has no listener. A folder changed within the last minute may be a server still starting.
void removeStaleFolders(const fs::path& parent) {
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.size() != 5 + 36 || !name.starts_with("vesk-") || !normalizedUUID(name.substr(5))) continue;
        struct stat folder {};
        // lstat does not follow links, so a symbolic link with a matching name is not taken for a
        // folder.
        if (::lstat(it->path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::getuid()) continue;
        // Between mkdir and listen, a starting server looks just like one that has ended.
        if (folder.st_mtime > ::time(nullptr) - 60) continue;
        if (hasNoListener(it->path() / "browser.sock")) removeFolder(it->path());
    }
}

// Where the folder goes: `parent`, else the temporary folder, else /tmp, the first whose socket
// path fits a socket address.
fs::path placeFor(const fs::path& parent) {
    auto fits = [](const fs::path& base) {
        // This UUID only stands in for the length. Separators, folder and socket names add 55
        // characters, so a base of up to 52 fits.
        return (base / ("vesk-" + newUUID()) / "browser.sock").string().size() <=
               BackgroundSocketServer::kMaxSocketPath;
    };
    for (const fs::path& base : {parent, fs::path(g_get_tmp_dir()), fs::path("/tmp")})
        if (fits(base)) return base;
    // When nothing fits, the constructor's own length check reports the failure.
    return parent;
}

}  // namespace

bool secureEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    // Differences are gathered instead of returning at the first, so the running time does not
    // show where the texts part.
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return difference == 0;
}

BackgroundSocketServer::BackgroundSocketServer(const fs::path& parent, Handler handler, Limits limits)
    : shared_(std::make_shared<Shared>()) {
    shared_->handler = std::move(handler);
    shared_->limits = limits;
    removeStaleFolders(parent);
    fs::path place = placeFor(parent);
    if (place != parent) removeStaleFolders(place);
    directory_ = place / ("vesk-" + newUUID());
    socketPath_ = (directory_ / "browser.sock").string();
    // mkdir fails on an existing path, so the folder is always newly made, with its mode set from
    // the start.
    if (::mkdir(directory_.c_str(), 0700) != 0) throw BackgroundBrowserFailure("Could not create the private browser folder.");

    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) {
        removeFolder(directory_);
        throw BackgroundBrowserFailure("Could not create the browser socket.");
    }
    // The destructor does not run when a constructor throws, so each failure after the socket
    // exists has to clean up here. It always throws, so callers need no return after it.
    auto fail = [this] {
        ::close(listener_);
        listener_ = -1;
        removeFolder(directory_);
        throw BackgroundBrowserFailure("Could not bind the private browser socket.");
    };
    if (socketPath_.size() > kMaxSocketPath) fail();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
    auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath_.size() + 1);
    if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), length) != 0) fail();
    // Nobody can connect before listen, so the socket's mode is in place before the first
    // connection.
    if (::chmod(socketPath_.c_str(), 0600) != 0 || ::listen(listener_, 8) != 0) fail();
    if (::pipe2(wake_, O_CLOEXEC) != 0) fail();
    ::fcntl(listener_, F_SETFL, ::fcntl(listener_, F_GETFL) | O_NONBLOCK);
    // Started last, since the loop uses the listener and the wake pipe without a lock.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

BackgroundSocketServer::~BackgroundSocketServer() { stop(); }

int BackgroundSocketServer::openConnections() const {
    std::lock_guard hold(shared_->lock);
    return shared_->open;
}

void BackgroundSocketServer::acceptLoop() {
    int pause = -1;  // milliseconds to wait before accepting again; -1 waits for a connection
    while (true) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        // While out of descriptors the pending connection stays readable: wait on the wake pipe alone.
        int ready = pause < 0 ? ::poll(watched, 2, -1) : ::poll(&watched[1], 1, pause);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before accepting, so a stop wins over connections still waiting.
        if (watched[1].revents) return;
        pause = -1;
        // Drains the queue until accept fails, normally with EAGAIN. A blocking listener would
        // hang here and stop() would never finish its join.
        while (true) {
            // Accepted connections block; the listening socket does not.
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) pause = kBackOffMs;
                break;
            }
            serve(fd);
        }
    }
}

void BackgroundSocketServer::serve(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) {
        ::close(fd);
        return;
    }
    {
        // Counted on the accepting thread, before the new thread exists, so a burst cannot slip
        // past the limit: the 33rd open connection is closed unanswered.
        std::lock_guard hold(shared_->lock);
        if (shared_->open >= kMaxConnections) {
            ::close(fd);
            return;
        }
        ++shared_->open;
    }
    try {
        std::thread(receive, shared_, fd, peer).detach();
    } catch (const std::system_error&) {
        // No thread could be made: the connection is closed and the server goes on.
        ::close(fd);
        // The new thread would have lowered the count at its end; as it never started, that is
        // done here.
        std::lock_guard hold(shared_->lock);
        --shared_->open;
    }
}

void BackgroundSocketServer::stop() {
    if (listener_ < 0) return;
    char wake = 1;
    while (::write(wake_[1], &wake, 1) < 0 && errno == EINTR) {}
    // Joined before closing, or the loop could poll descriptor numbers already reused elsewhere.
    // Connections in progress are not waited for.
    if (acceptor_.joinable()) acceptor_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
    // Makes a second call return at once, such as the destructor's after an explicit stop.
    listener_ = -1;
    removeFolder(directory_);
}

}  // namespace vesk::web
