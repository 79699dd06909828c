// The private socket: who may connect, what a request must carry, and how its limits hold.

#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "agent_support.h"
#include "core/base/identifiers.h"
#include "web/agentbrowser/process_tree.h"
#include "web/agentbrowser/socket_server.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using web::BackgroundBrowser;
using web::BackgroundSocketServer;

constexpr const char* kInvalid = "This browser capability is invalid or the agent task has ended.";
constexpr const char* kOtherTask = "This browser capability belongs to another agent task.";
constexpr const char* kClosed = "Browser request timed out or the connection closed.";

// A child that only sleeps: a process of this user that the tool servers do not descend from.
struct Bystander {
    // The fork happens in the initializer, so the constructor body runs in both processes. The
    // child sees 0 there and stays inside that branch, so it does not go on to run the test a
    // second time.
    pid_t pid = ::fork();
    Bystander() {
        // _exit ends the child without running the exit handlers it inherited from the test
        // process.
        if (pid == 0) {
            ::pause();
            ::_exit(0);
        }
    }
    // The wait after the kill reaps the child; without it a zombie would remain until the test
    // process ends.
    ~Bystander() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// A browser with one connection that may not interact. `browser` has to be declared before
// `connection`, whose initializer calls it.
struct Task {
    std::shared_ptr<BackgroundBrowser> browser = std::make_shared<BackgroundBrowser>();
    web::BackgroundBrowserConnection connection =
        browser->connection("Tests", std::nullopt, std::nullopt, false, testing::kToolServer);
    // Looked up on each call, so a process set later is seen. A revoked id has no entry left, so
    // anything needed afterwards is copied first.
    const BackgroundBrowser::Capability& capability() const { return browser->capabilities().at(connection.id); }
    std::vector<std::string> toolArguments() const { return {"--connection", capability().file.string()}; }
    ~Task() { browser->shutdown(); }
};

TEST(BrowserSocket, ServesOnlyTheAgentProcessAndItsDescendants) {
    Task task;
    // The tool server runs as a child of this test process and learns the socket and token from
    // the capability file named in its arguments.
    testing::ToolServerProcess tool(task.toolArguments());
    // Not armed yet: the agent's process is unknown.
    EXPECT_EQ(tool.callText("tabs"), kOtherTask);

    // The bystander and the tool server are both children of this process, hence siblings: the
    // walk up from the tool server passes this process but not the bystander.
    Bystander bystander;
    task.browser->setRootProcess(bystander.pid, task.connection.id);
    EXPECT_EQ(tool.callText("tabs"), kOtherTask);

    // This test process stands for the agent; its tool server is its child.
    task.browser->setRootProcess(::getpid(), task.connection.id);
    Json result = tool.call("tabs");
    EXPECT_EQ(result["isError"], false);
    EXPECT_EQ(result["content"][0]["text"], R"({"tabs":[]})");
    ASSERT_FALSE(task.browser->activities().empty());
    EXPECT_EQ(task.browser->activities().front().operation, "tabs");

    // Revoked: the running tool server still has the token, which no longer opens anything.
    fs::path file = task.capability().file;
    task.browser->revoke(task.connection.id);
    // The capability file goes at once with the revocation, so a tool server started later could
    // not read the token from it.
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(tool.callText("tabs"), kInvalid);
}

TEST(BrowserSocket, RefusesTokensThatAreNotExactlyRight) {
    Task task;
    // The token alone is not enough: the peer must also be the root process or below it. Without
    // this line even the right token would be answered with kOtherTask.
    task.browser->setRootProcess(::getpid(), task.connection.id);
    std::string token = task.capability().token;
    ASSERT_EQ(token.size(), 64u);
    std::string lastChanged = token;
    // The replacement differs from the old character whatever that was, and the length stays 64,
    // so the last character alone decides the refusal.
    lastChanged.back() = lastChanged.back() == 'a' ? 'b' : 'a';
    // The right token, then one wrong in its last character, one cut to 63, a number and none at
    // all. The four refusals read the same, so an answer does not tell how close the token came.
    struct Case {
        Json request;
        std::string answer;
    } cases[] = {
        {{{"token", token}, {"command", "tabs"}}, R"({"tabs":[]})"},
        {{{"token", lastChanged}, {"command", "tabs"}}, std::string(R"({"error":")") + kInvalid + "\"}"},
        {{{"token", token.substr(0, 63)}, {"command", "tabs"}}, std::string(R"({"error":")") + kInvalid + "\"}"},
        {{{"token", 42}, {"command", "tabs"}}, std::string(R"({"error":")") + kInvalid + "\"}"},
        {{{"command", "tabs"}}, std::string(R"({"error":")") + kInvalid + "\"}"},
    };
    for (const auto& c : cases) {
        // Sent straight to the socket instead of through a tool server, which allows tokens no
        // capability file holds and a comparison of the whole reply, line feed included.
        std::string reply = testing::exchange(task.browser->server()->socketPath(), c.request.dump() + "\n");
        EXPECT_EQ(reply, c.answer + "\n") << c.request.dump();
    }
}

TEST(BrowserSocket, ClosesConnectionsThatBreakTheLineRules) {
    Task task;
    task.browser->setRootProcess(::getpid(), task.connection.id);
    const std::string& socket = task.browser->server()->socketPath();
    // The token and process are both good, so what decides in this test is the form of the line. A
    // line that breaks the rules gets an empty reply, not an error object.
    std::string request = Json{{"token", task.capability().token}, {"command", "tabs"}}.dump();

    // A line of exactly 1 MiB is read; more than that without a line feed closes the connection.
    std::string padded = request.substr(0, request.size() - 1) + ",\"pad\":\"";
    // The closing brace was cut off above to append a field. With n bytes so far, 1048576 - n - 2
    // letters and the two bytes "} make exactly 1048576. The line feed sent after it does not
    // count towards the limit.
    padded += std::string(1048576 - padded.size() - 2, 'p') + "\"}";
    ASSERT_EQ(padded.size(), 1048576u);
    EXPECT_EQ(testing::exchange(socket, padded + "\n"), "{\"tabs\":[]}\n");
    EXPECT_EQ(testing::exchange(socket, std::string(1048576 + 9000, 'x')), "");

    // About 200,000 bytes, well within the 1 MiB limit, so it is the depth of the nesting that
    // gets this line refused and not its length.
    std::string deepArguments = request.substr(0, request.size() - 1) + ",\"arguments\":" + std::string(100000, '[') +
                                std::string(100000, ']') + "}\n";
    // The first two are valid JSON but not objects; then come broken JSON, an empty line and the
    // nested one.
    for (const std::string& line : {std::string("[1,2]\n"), std::string("\"text\"\n"), std::string("{broken\n"), std::string("\n"), deepArguments})
        EXPECT_EQ(testing::exchange(socket, line), "") << line.substr(0, 80);
    // Bytes after the first line are ignored.
    EXPECT_EQ(testing::exchange(socket, request + "\n{\"more\":1}\n"), "{\"tabs\":[]}\n");
}

// A connection this test holds open: sends when asked, reads until the server closes it.
struct Client {
    // SOCK_CLOEXEC keeps the descriptor out of programs started meanwhile; a copy held there would
    // keep the connection open after this client closed it.
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    explicit Client(const std::string& path, const std::string& bytes = "") {
        // Zeroed first, and the copy stops one byte short of the array, so the path stays
        // terminated whatever its length.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // A receive gives up after ten seconds, so a server that does not close fails the test
        // instead of hanging it.
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        // On a Unix socket this succeeds once the connection is queued, possibly before the server
        // has accepted it. That is why the tests wait on openConnections() or on the handler's
        // calls.
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        if (!bytes.empty()) {
            // With MSG_NOSIGNAL a peer that has already closed gives an error here rather than a
            // SIGPIPE that would end the test process.
            EXPECT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
        }
    }
    ~Client() { ::close(fd); }
    // Ends on a close (0) and equally on an error or timeout (-1), returning what had arrived by
    // then.
    std::string readAll() {
        std::string received;
        char piece[4096];
        ssize_t got;
        while ((got = ::recv(fd, piece, sizeof piece, 0)) > 0) received.append(piece, static_cast<std::size_t>(got));
        return received;
    }
};

TEST(BrowserSocket, LimitsRequestsPerTaskAndConnectionsInAll) {
    testing::TempFolder place;
    // Keeping a reply unanswered keeps its request running, which is how the test fills the
    // places. Declared before the server, so it outlives the handler that refers to it.
    std::vector<std::pair<std::string, BackgroundSocketServer::Reply>> held;
    BackgroundSocketServer server(place.path(), [&](const Json& request, pid_t, CancelToken, BackgroundSocketServer::Reply reply) {
        held.emplace_back(json::string(request, "token"), std::move(reply));
    });
    const std::string& path = server.socketPath();
    const int perTask = BackgroundSocketServer::kMaxRequestsPerCapability;

    // One task's requests beyond its share are refused at once; another task's still run.
    std::vector<std::unique_ptr<Client>> running;
    for (int i = 0; i < perTask; ++i) running.push_back(std::make_unique<Client>(path, "{\"token\":\"a\"}\n"));
    // All places must be taken before the next request goes out, or that one could be handed on
    // instead of refused.
    ASSERT_TRUE(testing::runUntil([&] { return int(held.size()) == perTask; }));
    EXPECT_EQ(testing::exchange(path, "{\"token\":\"a\"}\n"),
              "{\"error\":\"Too many browser requests are running for this task. Try again when one has finished.\"}\n");
    auto other = std::make_unique<Client>(path, "{\"token\":\"b\"}\n");
    // Exactly one more call, and it is for "b": the refused request did not reach the handler.
    ASSERT_TRUE(testing::runUntil([&] { return int(held.size()) == perTask + 1; }));
    EXPECT_EQ(held.back().first, "b");
    // Each answer carries its own request's token, so a reply sent down the wrong task's
    // connection could be noticed.
    for (auto& [token, reply] : held) reply(Json{{"ok", token}});
    EXPECT_EQ(running.front()->readAll(), "{\"ok\":\"a\"}\n");
    running.clear();
    other.reset();
    // The next part counts connections exactly, so it has to start from none. `held` is emptied
    // too, as its size is used again.
    ASSERT_TRUE(testing::runUntil([&] { return server.openConnections() == 0; }));
    held.clear();

    // Connections past the limit in all are closed unread, idle ones included; a freed place serves again.
    std::vector<std::unique_ptr<Client>> idle;
    for (int i = 0; i < BackgroundSocketServer::kMaxConnections; ++i) idle.push_back(std::make_unique<Client>(path));
    ASSERT_TRUE(testing::runUntil([&] { return server.openConnections() == BackgroundSocketServer::kMaxConnections; }));
    EXPECT_EQ(testing::exchange(path, "{\"token\":\"c\"}\n"), "");
    // That nothing happens cannot be waited for, so a late handler call gets 100 ms to show
    // itself.
    testing::spin(100);
    EXPECT_TRUE(held.empty());
    // Destroying the client closes its descriptor. The server has to notice this before `next`
    // connects, otherwise `next` would be one too many and be closed as well.
    idle.pop_back();
    ASSERT_TRUE(testing::runUntil([&] { return server.openConnections() == BackgroundSocketServer::kMaxConnections - 1; }));
    Client next(path, "{\"token\":\"c\"}\n");
    ASSERT_TRUE(testing::runUntil([&] { return held.size() == 1; }));
    held.front().second(Json::object());
    EXPECT_EQ(next.readAll(), "{}\n");
}

TEST(BrowserSocket, RemovesTheFoldersOfServersThatEndedWithoutStopping) {
    testing::TempFolder place;
    // Sets the access and modification times two minutes back, past the one minute that protects a
    // new folder.
    auto age = [](const fs::path& path) {
        timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 120;
        times[1] = times[0];
        utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    };
    // A server killed while it ran leaves its socket behind with nobody listening.
    auto crashed = [&](bool old) {
        fs::path folder = place.path() / ("vesk-" + newUUID());
        fs::create_directory(folder);
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (folder / "browser.sock").c_str(), sizeof address.sun_path - 1);
        // bind creates the socket file. Without a listen, and with the descriptor closed right
        // after, the file stays but connecting to it is refused, as after a crash.
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        testing::writeFile(folder / (newUUID() + ".json"), "{}");
        // This has to come last, since adding the socket or the file to the folder renews its
        // modification time.
        if (old) age(folder);
        return folder;
    };
    fs::path ended = crashed(true);
    fs::path justStarted = crashed(false);
    fs::path withoutSocket = place.path() / ("vesk-" + newUUID());
    fs::create_directory(withoutSocket);
    age(withoutSocket);
    // It shares the prefix, but no UUID follows, so it must survive although it is old and has no
    // socket.
    fs::path notOurs = place.path() / "vesk-notes";
    fs::create_directory(notOurs);
    age(notOurs);
    auto handler = [](const Json&, pid_t, CancelToken, BackgroundSocketServer::Reply reply) { reply(Json::object()); };
    BackgroundSocketServer running(place.path(), handler);
    // Aged as well, so that it is the listening socket and not a recent change that keeps this
    // folder.
    age(running.directory());

    // The cleaning is done by the time the constructor returns: the checks below follow without
    // waiting.
    BackgroundSocketServer started(place.path(), handler);
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_FALSE(fs::exists(withoutSocket));
    EXPECT_TRUE(fs::exists(justStarted)) << "a folder changed within the last minute may be a server starting";
    EXPECT_TRUE(fs::exists(notOurs));
    EXPECT_TRUE(fs::exists(running.socketPath()));
    EXPECT_EQ(testing::exchange(running.socketPath(), "{\"token\":\"t\"}\n"), "{}\n");
}

TEST(BrowserSocket, APeerOfAnotherUserGetsNothing) {
    if (::getuid() != 0) GTEST_SKIP() << "switching to another user needs root";
    // A folder the other user can reach: the test support folder is private.
    char* made = g_dir_make_tmp("vesk-other-user-XXXXXX", nullptr);
    // The name is null when no folder could be made; otherwise it is an allocated string, copied
    // into the path and then freed.
    ASSERT_NE(made, nullptr);
    fs::path place = made;
    g_free(made);
    // Removes the folder also when an assert leaves the test early. Being declared before the
    // server, it runs after the server has been destroyed.
    struct Remover {
        fs::path path;
        ~Remover() { fs::remove_all(path); }
    } remover{place};
    std::vector<int> calls;
    BackgroundSocketServer server(place, [&](const Json&, pid_t peer, CancelToken, BackgroundSocketServer::Reply reply) {
        calls.push_back(peer);
        reply(Json{{"tabs", Json::array()}});
    });
    // The other user gets a copy of the tool server and a capability file of its own.
    fs::path theirs = place / "nobody";
    fs::create_directories(theirs);
    fs::copy_file(testing::kToolServer, theirs / "vesk-browser-mcp");
    testing::writeFile(theirs / "capability.json",
                       Json{{"socket", server.socketPath()}, {"token", "t"}}.dump(), fs::perms(0600));
    // The capability file has mode 0600, so it must belong to the user that runuser switches to;
    // otherwise the tool server could not read it and would fail before it reached the socket.
    ASSERT_EQ(::chown((theirs / "capability.json").c_str(), 65534, 65534), 0);
    // The temporary folder is made with mode 0700. Others need to pass through both levels to
    // reach the copied program.
    for (const fs::path& folder : {place, theirs}) ::chmod(folder.c_str(), 0755);

    auto askAsNobody = [&] {
        std::string script = "printf '%s\\n' '{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"tabs\"}}' | "
                             "runuser -u nobody -- " + (theirs / "vesk-browser-mcp").string() + " --connection " +
                             (theirs / "capability.json").string();
        char* output = nullptr;
        // G_SPAWN_DEFAULT does not search PATH, so the shell is named by its full path; the list
        // has to end in null.
        const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
        EXPECT_TRUE(g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &output,
                                 nullptr, nullptr, nullptr));
        // `output` stays null when the shell could not be started, and a string must not be built
        // from null.
        std::string text = output ? output : "";
        g_free(output);
        return text;
    };

    // As made, the folder keeps everyone else out.
    std::string first = askAsNobody();
    EXPECT_NE(first.find("Vesk is closed or this browser session has ended."), std::string::npos) << first;
    // Even with the folder and socket opened up, the peer check refuses before reading anything.
    ::chmod(server.directory().c_str(), 0711);
    ::chmod(server.socketPath().c_str(), 0666);
    // The connection is closed unread: the tool server sees it while sending or while waiting.
    std::string second = askAsNobody();
    // Both texts are accepted because timing decides whether the tool server is still sending or
    // already waiting when the close reaches it.
    bool closedUnanswered = second.find(kClosed) != std::string::npos ||
                            second.find("Could not send the browser request.") != std::string::npos;
    EXPECT_TRUE(closedUnanswered) << second;
    // The spawn above blocks this thread. A handler call waiting for it could run from here on, so
    // it gets 200 ms before the list is checked.
    testing::spin(200);
    EXPECT_TRUE(calls.empty());
}

TEST(BrowserSocket, AnUnansweredRequestIsClosedAndCancelled) {
    testing::TempFolder place;
    std::optional<CancelToken> held;
    BackgroundSocketServer::Limits limits;
    // 300 ms in place of the default, so the test need not wait long for the limit to pass.
    limits.handler = std::chrono::milliseconds(300);
    // The handler stores the cancel token and does not call the reply.
    BackgroundSocketServer server(
        place.path(), [&](const Json&, pid_t, CancelToken cancelled, BackgroundSocketServer::Reply) { held = cancelled; },
        limits);
    EXPECT_EQ(testing::exchange(server.socketPath(), "{\"token\":\"t\"}\n"), "");
    // Shows that the request got as far as the handler, so the empty answer did not come from an
    // earlier refusal.
    ASSERT_TRUE(held.has_value());
    EXPECT_TRUE(held->isCancelled());
}

TEST(BrowserSocket, KeepsItsFolderAndSocketPrivateAndRemovesThemWhenStopped) {
    testing::TempFolder place;
    auto server = std::make_unique<BackgroundSocketServer>(
        place.path(), [](const Json&, pid_t, CancelToken, BackgroundSocketServer::Reply reply) { reply(Json::object()); });
    fs::path folder = server->directory();
    EXPECT_EQ(folder.parent_path(), place.path());
    EXPECT_EQ(folder.filename().string().substr(0, 5), "vesk-");
    // Five characters of prefix and the 36 of a UUID, the form by which a later server recognises
    // folders left behind.
    EXPECT_EQ(folder.filename().string().size(), 5u + 36u);
    EXPECT_EQ(server->socketPath(), (folder / "browser.sock").string());
    EXPECT_EQ(testing::mode(folder), 0700u);
    EXPECT_EQ(testing::mode(server->socketPath()), 0600u);
    server->stop();
    EXPECT_FALSE(fs::exists(folder));
}

TEST(BrowserSocket, AFolderTooDeepForASocketAddressStillServesTheTaskTools) {
    // As under a 200-byte home folder without a runtime folder.
    testing::TempFolder place;
    // Each round adds the seven characters of "/deeper". A server folder and socket name would add
    // 55 more, giving at least 255 bytes, while a Unix socket address on Linux holds 108.
    fs::path deep = place.path();
    while (deep.string().size() < 200) deep /= "deeper";
    fs::create_directories(deep);
    auto server = std::make_unique<BackgroundSocketServer>(deep, [](const Json& request, pid_t, CancelToken,
                                                                    BackgroundSocketServer::Reply reply) {
        reply(request.value("command", "") == "tabs" ? Json{{"tabs", Json::array()}} : Json{{"error", "unexpected"}});
    });
    // The server chose another place and left nothing in the folder it was given. The checks that
    // follow hold that place to the same private modes.
    EXPECT_TRUE(fs::is_empty(deep));
    EXPECT_LE(server->socketPath().size(), BackgroundSocketServer::kMaxSocketPath);
    EXPECT_EQ(testing::mode(server->directory()), 0700u);
    EXPECT_EQ(testing::mode(server->socketPath()), 0600u);

    // Written by hand, as no browser is involved here. The token can be any text because this
    // handler does not look at it.
    fs::path capability = server->directory() / "task.json";
    testing::writeFile(
        capability,
        Json{{"socket", server->socketPath()}, {"token", std::string(64, 'a')}, {"allowInteraction", "false"}}.dump(),
        fs::perms(0600));
    {
        testing::ToolServerProcess tool({"--connection", capability.string()});
        EXPECT_EQ(tool.callText("tabs"), R"({"tabs":[]})");
    }
    // Copied before stop(), which has to remove the folder at the other place too.
    fs::path folder = server->directory();
    server->stop();
    EXPECT_FALSE(fs::exists(folder));
}

TEST(ProcessTree, FollowsParentsUpTo63Generations) {
    // Process 1000 + n is n generations below process 1000.
    auto parent = [](pid_t pid) -> std::optional<pid_t> { return pid > 1000 ? pid - 1 : 1; };
    struct Case {
        pid_t process;
        pid_t root;
        // 1063 reaches 1000 in exactly 63 steps, while 1064 would need a 64th. A process counts as
        // its own descendant, and root 1 is refused although the chain from 1010 ends there.
        bool descends;
    } cases[] = {{1000, 1000, true}, {1001, 1000, true}, {1063, 1000, true}, {1064, 1000, false},
                 {999, 1000, false}, {1010, 1, false}, {1, 1000, false}, {1005, 1003, true}};
    for (const auto& c : cases)
        EXPECT_EQ(web::process_tree::isDescendant(c.process, c.root, parent), c.descends) << c.process << " of " << c.root;
    // An unknown parent ends the walk with a no, and a process that names itself as parent must
    // not keep it going forever.
    EXPECT_FALSE(web::process_tree::isDescendant(1005, 1000, [](pid_t) { return std::nullopt; }));
    EXPECT_FALSE(web::process_tree::isDescendant(1005, 1000, [](pid_t pid) { return pid; }));

    // From here the real process table is asked, with a child whose parent is known to be this
    // process.
    Bystander child;
    EXPECT_EQ(web::process_tree::parentOf(child.pid), ::getpid());
    EXPECT_TRUE(web::process_tree::isDescendant(child.pid, ::getpid()));
    EXPECT_FALSE(web::process_tree::isDescendant(::getpid(), child.pid));
}

}  // namespace
}  // namespace vesk
