// The tool server as an agent's tool runs it: JSON-RPC lines in and out, a fake browser on the socket.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/folders.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// The suite runs the built program itself, so that target must be built before these tests.
const fs::path kToolServer = testing::buildFolder() / "src/app/vesk-browser-mcp";

// The tool server as a child process with pipes on its standard input and output.
class ToolServer {
public:
    // The arguments are taken by value because execv wants writable character pointers, and these
    // strings must stay in place until it runs.
    explicit ToolServer(std::vector<std::string> arguments) {
        // Close-on-exec keeps these ends out of other children: a second server holding a copy of
        // the input's write end would stop the first from seeing its input close. The copies dup2
        // makes on the standard streams lose the flag and survive.
        int input[2], output[2];
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            // Runs in the child. The list starts with the program's path and ends with a null
            // pointer; should execv fail, the child leaves with status 127 without running the
            // test's own exit handlers.
            std::vector<char*> argv{const_cast<char*>(kToolServer.c_str())};
            for (auto& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        // With the child's ends closed on this side, a read meets end of file once the server is
        // gone instead of waiting for good.
        in_ = input[1];
        out_ = output[0];
    }
    // Kills and reaps a server still running, so none outlives its test. After exitStatus has
    // reaped it, `pid_` is -1 and no signal goes to a process that may have taken over the number.
    ~ToolServer() {
        closeInput();
        if (out_ >= 0) ::close(out_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Adds the newline that ends a message. A pipe may take part of a long line, so writing goes
    // on from where the last write stopped.
    void send(const std::string& line) {
        std::string bytes = line + "\n";
        std::size_t written = 0;
        while (written < bytes.size()) {
            ssize_t wrote = ::write(in_, bytes.data() + written, bytes.size() - written);
            ASSERT_GT(wrote, 0);
            written += static_cast<std::size_t>(wrote);
        }
    }
    void sendJson(const Json& message) { send(message.dump()); }

    // The next output line, or "" when none came within the time.
    std::string line(int timeoutMs = 10000) {
        // Looks in the buffer before the pipe, since one read may bring several lines: after
        // "a\nb\n" the first call gives "a" and the next gives "b" without reading.
        while (true) {
            auto end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string text = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return text;
            }
            pollfd watched{out_, POLLIN, 0};
            // The time counts anew for each piece read, not for the line as a whole.
            if (::poll(&watched, 1, timeoutMs) <= 0) return "";
            char piece[65536];
            ssize_t got = ::read(out_, piece, sizeof piece);
            // End of file and a read error give "" as a timeout does; a half line stays in the
            // buffer.
            if (got <= 0) return "";
            buffer_.append(piece, static_cast<std::size_t>(got));
        }
    }
    // No line gives a null value, while a line that is not JSON throws and fails the test.
    Json reply(int timeoutMs = 10000) {
        std::string text = line(timeoutMs);
        return text.empty() ? Json() : Json::parse(text);
    }
    // Takes the next line as the answer without comparing ids, so replies to earlier sends must
    // have been read first.
    Json request(const std::string& method, Json params = Json::object(), Json id = 1) {
        sendJson(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
        return reply();
    }
    // A reply without a result, or no reply, yields null here, and the caller's expectations fail
    // on it.
    Json call(const std::string& tool, Json arguments = Json::object()) {
        return request("tools/call", {{"name", tool}, {"arguments", arguments}})["result"];
    }

    // Setting the descriptor to -1 lets the destructor call this again without closing a number
    // since reused.
    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    void closeOutput() {
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }
    // The exit status, waiting up to `timeoutMs`; -1 when it did not exit.
    int exitStatus(int timeoutMs = 10000) {
        // Polls every 10 ms without blocking, so the default 10000 makes up to 1000 tries.
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The process is reaped now; the destructor must not signal or wait for it.
                pid_ = -1;
                // Death by a signal is told apart as a shell does it: SIGKILL, number 9, gives
                // 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(10000);
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// A browser stand-in: answers every request line with the bytes it is given, and keeps the requests.
class FakeBrowser {
public:
    // The socket listens before the constructor returns, so a server started afterwards can
    // connect at once. The default answer is a valid empty tab list.
    explicit FakeBrowser(std::string socketPath, std::string answer = "{\"tabs\":[]}\n")
        : path_(std::move(socketPath)), answer_(std::move(answer)) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address was zeroed, so a path of up to 107 bytes keeps its ending NUL in the
        // 108-byte field. The copy has no check of its own: callers must stay within that.
        std::memcpy(address.sun_path, path_.data(), path_.size());
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        ::listen(listener_, 8);
        // Started last, when the socket listens and the members the thread uses are all
        // constructed.
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeBrowser() {
        // The order matters: the flag first, then the shutdown that wakes a blocked accept, then
        // the join. Closing the descriptor before the join could leave the thread accepting on a
        // reused number.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
        ::unlink(path_.c_str());
    }
    // Counts for requests whose line is read after this; the lock is shared with the serving
    // thread.
    void answer(std::string bytes) {
        std::lock_guard hold(mutex_);
        answer_ = std::move(bytes);
    }
    // Hands out a copy, as the serving thread may append while the caller reads.
    std::vector<Json> requests() {
        std::lock_guard hold(mutex_);
        return requests_;
    }

private:
    std::string path_;
    std::string answer_;
    int listener_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Json> requests_;

    void serve() {
        while (!stopping_) {
            // One connection carries one request and one answer, and connections are served one
            // after another.
            int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            std::string line;
            char piece[8192];
            // A request may arrive in pieces, so reading goes on to the newline; a peer that hangs
            // up early leaves what came so far.
            while (line.find('\n') == std::string::npos) {
                ssize_t got = ::recv(fd, piece, sizeof piece, 0);
                if (got <= 0) break;
                line.append(piece, static_cast<std::size_t>(got));
            }
            std::string bytes;
            {
                std::lock_guard hold(mutex_);
                // Parsing without exceptions keeps a malformed request as a discarded value; a
                // throw on this thread would end the test program. The request is stored before
                // the answer goes out, so a caller that has its reply finds it in requests().
                requests_.push_back(Json::parse(line.substr(0, line.find('\n')), nullptr, false));
                bytes = answer_;
            }
            // An empty answer means hanging up without a word. The peer may also leave before all
            // bytes are sent, and without MSG_NOSIGNAL that would kill the test program.
            if (!bytes.empty()) ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }
};

// A temporary folder with the capability file's path and the socket's path in it. `folder` must
// stay the first member, since the other two are built from it.
struct Task {
    testing::TempFolder folder;
    fs::path capability = folder / "CAPABILITY.json";
    std::string socket = (folder / "browser.sock").string();

    Task() { ::chmod(folder.path().c_str(), 0700); }
    // Owner-only by default, which the server insists on; the file does not exist until a test
    // writes it.
    void write(const Json& content, fs::perms mode = fs::perms(0600)) const {
        testing::writeFile(capability, content.dump(), mode);
    }
    // `allow` is text, not a boolean, because the server takes a JSON object of strings.
    void writeFor(const std::string& allow) const { write({{"socket", socket}, {"token", std::string(64, 'a')}, {"allowInteraction", allow}}); }
    std::vector<std::string> arguments() const { return {"--connection", capability.string()}; }
};

// Keeps the server's order, so comparing with the lists below checks order as well as names. The
// reply must hold a result with tools: a const lookup of a missing key is not allowed.
std::vector<std::string> toolNames(const Json& listReply) {
    std::vector<std::string> names;
    for (const auto& tool : listReply["result"]["tools"]) names.push_back(tool["name"]);
    return names;
}

const std::vector<std::string> kReadingTools = {"tabs", "open", "navigate", "read", "close"};
// The two interaction tools stand before "close", not at the end.
const std::vector<std::string> kAllTools = {"tabs", "open", "navigate", "read", "click", "type", "close"};

TEST(ToolServer, WithoutAConnectionItStillAnswersButEveryCallFails) {
    ToolServer server({});
    Json initialized = server.request("initialize", {{"protocolVersion", "2025-06-18"}});
    EXPECT_EQ(initialized["result"]["serverInfo"], (Json{{"name", "vesk_browser"}, {"version", "0.1.0"}}));
    EXPECT_EQ(initialized["result"]["protocolVersion"], "2025-06-18");
    // With no capability the list falls back to the tools that do not interact.
    EXPECT_EQ(toolNames(server.request("tools/list")), kReadingTools);
    Json result = server.call("tabs");
    EXPECT_TRUE(result["isError"]);
    EXPECT_EQ(result["content"][0]["text"], "Launch this helper through a Vesk agent session.");
}

TEST(ToolServer, InteractionToolsAreListedOnlyForExactlyTrue) {
    struct Case {
        // No value leaves the key out of the file, which is a different case from "false".
        std::optional<std::string> allow;
        std::vector<std::string> tools;
    } cases[] = {{"true", kAllTools}, {"false", kReadingTools}, {"TRUE", kReadingTools}, {"yes", kReadingTools}, {std::nullopt, kReadingTools}};
    for (const auto& c : cases) {
        Task task;
        FakeBrowser browser(task.socket);
        Json content = {{"socket", task.socket}, {"token", "t"}};
        if (c.allow) content["allowInteraction"] = *c.allow;
        task.write(content);
        ToolServer server(task.arguments());
        EXPECT_EQ(toolNames(server.request("tools/list")), c.tools) << c.allow.value_or("(none)");
        // Hiding a tool from the list is not enough: calling it by name must fail too. When
        // allowed, the fake's default answer makes the call succeed.
        Json click = server.call("click", {{"tab", "x"}, {"element", "e1"}});
        if (c.tools == kReadingTools) {
            EXPECT_TRUE(click["isError"]);
            EXPECT_EQ(click["content"][0]["text"], "Unknown browser tool.");
        } else {
            EXPECT_FALSE(click["isError"]);
        }
    }
}

TEST(ToolServer, RefusesACapabilityFileThatIsNotPrivateAndOwned) {
    // The link and the copies lead to valid content, so for them the refusal can come from the
    // kind of file, its mode or its owner alone.
    Task task;
    task.writeFor("true");
    fs::path link = task.folder / "link.json";
    fs::create_symlink(task.capability, link);
    fs::path fifo = task.folder / "fifo.json";
    // Opening a fifo for reading normally waits for a writer, and none comes here: an answer in
    // time shows the server does not hang on it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::path loose = task.folder / "loose.json";
    testing::writeFile(loose, testing::readFile(task.capability), fs::perms(0644));
    fs::path group = task.folder / "group.json";
    testing::writeFile(group, testing::readFile(task.capability), fs::perms(0640));
    std::vector<fs::path> refused = {link, fifo, loose, group, task.folder / "missing.json", task.folder.path()};
    // Giving a file to another user takes root, so this case joins the list just when the suite
    // runs as root.
    if (::getuid() == 0) {
        fs::path foreign = task.folder / "foreign.json";
        testing::writeFile(foreign, testing::readFile(task.capability), fs::perms(0600));
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        refused.push_back(foreign);
    }
    for (const auto& path : refused) {
        ToolServer server({"--connection", path.string()});
        Json result = server.call("tabs");
        EXPECT_EQ(result["content"][0]["text"], "The browser capability file is missing or has unsafe permissions.") << path;
        // Interaction cannot be read from a refused file.
        EXPECT_EQ(toolNames(server.request("tools/list")), kReadingTools) << path;
    }
}

TEST(ToolServer, RefusesMalformedCapabilities) {
    // The first two fail as JSON or for a value that is not a string, the next two lack a key. The
    // last is well formed, so it passes those checks and fails at connecting.
    struct Case {
        std::string content;
        std::string text;
    } cases[] = {
        {"not json", "The browser capability file is not a JSON object of strings."},
        {R"({"socket":"/x","token":5})", "The browser capability file is not a JSON object of strings."},
        {R"({"token":"t"})", "Invalid browser capability."},
        {R"({"socket":"/tmp/none.sock"})", "Invalid browser capability."},
        {R"({"socket":"/nowhere/browser.sock","token":"t"})", "Vesk is closed or this browser session has ended."},
    };
    for (const auto& c : cases) {
        Task task;
        // Written as raw text, since Task::write takes parsed JSON and could not produce the
        // malformed case.
        testing::writeFile(task.capability, c.content, fs::perms(0600));
        ToolServer server(task.arguments());
        Json result = server.call("tabs");
        EXPECT_TRUE(result["isError"]);
        EXPECT_EQ(result["content"][0]["text"], c.text) << c.content;
    }
}

TEST(ToolServer, NegotiatesOneOfItsFourProtocolVersions) {
    // A listed version is echoed. An unlisted one, a number or none at all gets 2025-11-25.
    struct Case {
        Json requested;
        std::string answered;
    } cases[] = {{"2025-11-25", "2025-11-25"}, {"2025-06-18", "2025-06-18"}, {"2025-03-26", "2025-03-26"},
                 {"2024-11-05", "2024-11-05"}, {"2024-10-07", "2025-11-25"}, {20241105, "2025-11-25"},
                 {nullptr, "2025-11-25"}};
    ToolServer server({});
    for (const auto& c : cases) {
        // Null in the table means the parameter is left out, not sent as null.
        Json params = c.requested.is_null() ? Json::object() : Json{{"protocolVersion", c.requested}};
        Json reply = server.request("initialize", params);
        EXPECT_EQ(reply["result"]["protocolVersion"], c.answered) << c.requested;
        EXPECT_EQ(reply["result"]["capabilities"], (Json{{"tools", {{"listChanged", false}}}}));
    }
    EXPECT_EQ(server.request("ping")["result"], Json::object());
}

TEST(ToolServer, AnswersEachKindOfLineAsJsonRpcAsks) {
    ToolServer server({});
    // Sends without reading, unlike request(), so several replies can queue up and their order be
    // checked.
    auto ping = [&](int id) { server.sendJson(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "ping"}}); };
    const Json parseError = {{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32700}, {"message", "Parse error"}}}};

    // An id without a method still expects an answer, here an error carrying that id.
    server.send(R"({"jsonrpc":"2.0","id":7})");
    EXPECT_EQ(server.reply(), (Json{{"jsonrpc", "2.0"}, {"id", 7}, {"error", {{"code", -32601}, {"message", "Method not found"}}}}));
    server.send(R"({"jsonrpc":"2.0","id":"seven","method":"resources/list"})");
    EXPECT_EQ(server.reply()["id"], "seven");
    // A null id is still an id: the message is answered, where one without the key would be a
    // notification.
    server.send(R"({"jsonrpc":"2.0","id":null,"method":"ping"})");
    EXPECT_EQ(server.reply(), (Json{{"jsonrpc", "2.0"}, {"id", nullptr}, {"result", Json::object()}}));
    // 200,000 bytes of nesting, well under the line limit, so the refusal is for depth and not for
    // size.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const Json invalidRequest = {{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32600}, {"message", "Invalid Request"}}}};
    const Json tooLarge = {{"jsonrpc", "2.0"}, {"id", nullptr}, {"error", {{"code", -32600}, {"message", "Request too large"}}}};
    const std::pair<std::string, Json> refused[] = {
        {"", parseError},
        {"{not json", parseError},
        {R"({"jsonrpc":"2.0","id":)" + deep + R"(,"method":"ping"})", parseError},
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"tabs","arguments":)" + deep + "}}", parseError},
        {"42", invalidRequest},
        {R"("ping")", invalidRequest},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", invalidRequest},
        {std::string(1048577, 'x'), tooLarge},
    };
    // One server takes them all, so each right answer also shows that the line before neither
    // stopped it nor left a stray reply behind.
    for (const auto& [line, answer] : refused) {
        server.send(line);
        EXPECT_EQ(server.reply(), answer) << line.substr(0, 60);
    }

    // A notification gets no reply: the next reply is the ping's.
    ping(99);
    server.send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    ping(100);
    // A reply to the notification would stand between these two and make the second check fail.
    EXPECT_EQ(server.reply()["id"], 99);
    EXPECT_EQ(server.reply()["id"], 100);

    // Ids come back exactly as sent.
    for (const char* id : {"18446744073709551616", "18446744073709551615", "-9223372036854775809", "1e2", "0.10",
                           "7", "\"x\"", "null"}) {
        // Compared as raw text because parsing would hide a change: 18446744073709551616 does not
        // fit 64 bits and would become a floating-point number, and 1e2 could come back as 100.0.
        server.send(std::string(R"({"jsonrpc":"2.0","method":"ping","id":)") + id + "}");
        EXPECT_EQ(server.line(), std::string(R"({"id":)") + id + R"(,"jsonrpc":"2.0","result":{}})");
    }

    // A line of exactly 1,048,576 bytes is read; CR LF endings are accepted.
    std::string head = R"({"jsonrpc":"2.0","id":5,"method":"ping","pad":")";
    // The 2 leaves room for the closing quote and brace: 47 bytes of head, 1,048,527 of padding
    // and 2 make 1,048,576.
    std::string exact = head + std::string(1048576 - head.size() - 2, 'p') + "\"}";
    ASSERT_EQ(exact.size(), 1048576u);
    // send() adds the LF after this CR. The CR takes the raw line one byte past the limit, so it
    // must not be counted.
    server.send(exact + "\r");
    EXPECT_EQ(server.reply()["id"], 5);

    // Replies are compact with sorted keys.
    ping(3);
    EXPECT_EQ(server.line(), R"({"id":3,"jsonrpc":"2.0","result":{}})");
}

TEST(ToolServer, RelaysCallsAndReportsWhatTheBrowserAnswers) {
    Task task;
    task.writeFor("true");
    FakeBrowser browser(task.socket);
    ToolServer server(task.arguments());

    // Each answer is the raw bytes on the socket. The newline ends a reply: bytes after it are
    // ignored, and the last case is whole JSON but counts as cut off without one. An "error" that
    // is not a string passes as an ordinary result.
    struct Case {
        std::string answer;
        bool isError;
        std::string text;
    } cases[] = {
        {"{\"url\":\"https://a.test/\",\"tab\":\"T\"}\n", false, R"({"tab":"T","url":"https://a.test/"})"},
        {"{\"tabs\":[]}\nextra bytes", false, R"({"tabs":[]})"},
        {"{\"error\":\"Another operation is running in this tab. Try again when it finishes.\"}\n", true,
         "Another operation is running in this tab. Try again when it finishes."},
        {"{\"error\":5}\n", false, R"({"error":5})"},
        {"[]\n", true, "Invalid browser response."},
        {"nonsense\n", true, "The browser's reply is not valid JSON."},
        {"", true, "Browser request timed out or the connection closed."},
        {"{\"tabs\":[]}", true, "Browser request timed out or the connection closed."},
    };
    for (const auto& c : cases) {
        // Set before the call, as the fake reads it while serving. The fake hangs up after each
        // answer, so every call needs a new connection.
        browser.answer(c.answer);
        Json result = server.call("read", {{"tab", "T"}});
        EXPECT_EQ(result["isError"], c.isError) << c.answer;
        EXPECT_EQ(result["content"][0]["text"], c.text) << c.answer;
        EXPECT_EQ(result["content"][0]["type"], "text");
    }

    // The request carries the token, the tool as command and its arguments; a non-object becomes {}.
    browser.answer("{}\n");
    server.request("tools/call", {{"name", "open"}, {"arguments", Json::array({1, 2})}});
    // The reply has been read by now, so the request is already stored and is the last one.
    Json sent = browser.requests().back();
    EXPECT_EQ(sent, (Json{{"token", std::string(64, 'a')}, {"command", "open"}, {"arguments", Json::object()}}));
    EXPECT_EQ(server.call("fly")["content"][0]["text"], "Unknown browser tool.");
    // A name that is not a string is treated as an unknown tool, not as a malformed request.
    EXPECT_EQ(server.request("tools/call", {{"name", 5}})["result"]["content"][0]["text"], "Unknown browser tool.");
}

TEST(ToolServer, GivesUpOnAReplyOverTheSizeLimit) {
    Task task;
    task.writeFor("false");
    // 1,068,576 spaces without a newline: the limit is passed before any reply ends, and the
    // server may hang up while the fake is still sending.
    FakeBrowser browser(task.socket, std::string(1048576 + 20000, ' '));
    ToolServer server(task.arguments());
    EXPECT_EQ(server.call("tabs")["content"][0]["text"], "Browser response exceeded the size limit.");
}

TEST(ToolServer, AcceptsSocketPathsUpToTheLinuxLimit) {
    testing::TempFolder base;
    // 107 bytes is the longest path a Linux socket address holds with its terminating NUL.
    auto pathOfLength = [&](std::size_t length) {
        // Adds 41-byte levels while they fit and fills the rest with the file name. From a 20-byte
        // base, length 107 gives folders of 61 and then 102 bytes, and a name of 4: 102 + 1 + 4 =
        // 107.
        fs::path folder = base.path();
        while (folder.string().size() + 1 + 40 < length) folder /= std::string(40, 'd');
        fs::create_directories(folder);
        std::string name(length - folder.string().size() - 1, 's');
        return (folder / name).string();
    };
    std::string longest = pathOfLength(107);
    ASSERT_EQ(longest.size(), 107u);
    {
        FakeBrowser browser(longest);
        Task task;
        task.write({{"socket", longest}, {"token", "t"}});
        ToolServer server(task.arguments());
        EXPECT_EQ(server.call("tabs")["isError"], false);
    }
    Task task;
    // Nothing listens on this path, yet the answer is about the capability and not a closed
    // session: the length is refused before any connecting.
    task.write({{"socket", pathOfLength(108)}, {"token", "t"}});
    ToolServer server(task.arguments());
    EXPECT_EQ(server.call("tabs")["content"][0]["text"], "Invalid browser capability.");
}

TEST(ToolServer, ExitsQuietlyWhenItsInputOrOutputCloses) {
    {
        ToolServer server({});
        // End of input is the normal way to stop, so the status is 0.
        server.closeInput();
        EXPECT_EQ(server.exitStatus(), 0);
    }
    ToolServer server({});
    server.closeOutput();
    // The server meets the closed pipe when it writes a reply, so it needs a request to answer.
    // Death by SIGPIPE, number 13, would show as 141 instead of 0.
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    EXPECT_EQ(server.exitStatus(), 0);
}

}  // namespace
}  // namespace vesk
