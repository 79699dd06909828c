#include "agent_support.h"

#include <atomic>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::testing {
namespace {

std::string formPage() {
    return R"(<!doctype html><html><head><title>Form page</title></head><body>
<h1>Hello agents</h1>
<a href="/second">Second page</a>
<button id="press" onclick="document.getElementById('out').textContent = 'clicked'">Press</button>
<input id="name" type="text" placeholder="Your name">
<input type="password" name="secret">
<input type="checkbox" name="agree">
<input type="hidden" name="invisible-field">
<input type="file" name="upload">
<input type="text" name="locked" value="fixed" readonly>
<div contenteditable="true" aria-label="Notes"></div>
<div style="display:none"><a href="/nowhere">Not laid out</a></div>
<span style="visibility:hidden"><button>Ghost</button></span>
<a href="/second" target="_blank">Elsewhere</a>
<p id="out"></p>
<p id="confirmed"></p>
<script>
  const out = document.getElementById('out');
  document.getElementById('name').addEventListener('input', (e) => { out.textContent = 'typed:' + e.target.value; });
  document.querySelector('[contenteditable]').addEventListener('input', (e) => { out.textContent = 'noted:' + e.target.textContent; });
  alert('hello');
  document.getElementById('confirmed').textContent = 'confirmed:' + confirm('sure?');
</script>
</body></html>)";
}

std::string manyLinks() {
    std::string page = "<!doctype html><html><head><title>Many links</title></head><body>";
    for (int i = 1; i <= 250; ++i) page += "<a href=\"/second?" + std::to_string(i) + "\">Link " + std::to_string(i) + "</a> ";
    return page + "</body></html>";
}

void respond(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer) {
    std::string route = path;
    auto* headers = soup_server_message_get_response_headers(message);
    auto html = [&](const std::string& body) {
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY, body.data(), body.size());
    };
    if (route == "/hang") {
        // Headers and part of the page, then nothing: the load never finishes.
        soup_server_message_set_status(message, 200, nullptr);
        soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
        soup_message_headers_set_content_type(headers, "text/html", nullptr);
        auto* body = soup_server_message_get_response_body(message);
        soup_message_body_append(body, SOUP_MEMORY_STATIC, "<html><body>still loading", 25);
        return;
    }
    if (route == "/stall") {
        // No answer at all: the load stays provisional.
        soup_server_message_pause(message);
        return;
    }
    if (route == "/attachment") {
        soup_message_headers_append(headers, "Content-Disposition", "ATTACHMENT; filename=\"report.txt\"");
        soup_server_message_set_status(message, 200, nullptr);
        soup_server_message_set_response(message, "text/plain", SOUP_MEMORY_STATIC, "report", 6);
        return;
    }
    if (route == "/set-cookie") {
        soup_message_headers_append(headers, "Set-Cookie", "task=remembered; Path=/");
        return html("<title>Cookie set</title>set");
    }
    if (route == "/cookie") {
        const char* cookie = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Cookie");
        return html(std::string("<title>Cookie</title>cookie:") + (cookie ? cookie : "none"));
    }
    if (route == "/members") {
        soup_message_headers_append(headers, "WWW-Authenticate", "Basic realm=\"members\"");
        soup_server_message_set_status(message, 401, nullptr);
        std::string body = "<!doctype html><title>Members only</title><p>Sign in first.</p>";
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_COPY, body.data(), body.size());
        return;
    }
    if (route == "/colour")
        return html("<!doctype html><title>Colour</title><input type=\"color\" aria-label=\"Ink\">"
                    "<button onclick=\"print()\">Print</button>");
    if (route == "/form") return html(formPage());
    if (route == "/leave")
        return html("<!doctype html><title>Unsaved draft</title><input type=\"text\" placeholder=\"Draft\"><script>"
                    "addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = ''; });</script>");
    if (route == "/many") return html(manyLinks());
    if (route == "/second") return html("<!doctype html><title>Second page</title><p>The second page.</p><a href=\"/form\">Back</a>");
    soup_server_message_set_status(message, 404, nullptr);
}

}  // namespace

LocalPages::LocalPages() {
    server_ = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server_, nullptr, respond, nullptr, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
        return;
    }
    GSList* uris = soup_server_get_uris(server_);
    port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

LocalPages::~LocalPages() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

std::string LocalPages::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

ToolServerProcess::ToolServerProcess(std::vector<std::string> arguments, std::vector<std::string> prefix) {
    int input[2], output[2];
    EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
    std::vector<std::string> command = prefix;
    command.push_back(kToolServer.string());
    command.insert(command.end(), arguments.begin(), arguments.end());
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(input[0], STDIN_FILENO);
        ::dup2(output[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (auto& part : command) argv.push_back(part.data());
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    in_ = input[1];
    out_ = output[0];
    ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
}

ToolServerProcess::~ToolServerProcess() {
    ::close(in_);
    ::close(out_);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

Json ToolServerProcess::request(const Json& message, int timeoutMs) {
    std::string line = message.dump() + "\n";
    EXPECT_EQ(::write(in_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    std::optional<std::string> reply;
    runUntil(
        [&] {
            char piece[65536];
            ssize_t got;
            while ((got = ::read(out_, piece, sizeof piece)) > 0) buffer_.append(piece, static_cast<std::size_t>(got));
            auto end = buffer_.find('\n');
            if (end == std::string::npos) return false;
            reply = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return true;
        },
        timeoutMs);
    if (!reply) return Json();
    return Json::parse(*reply);
}

Json ToolServerProcess::call(const std::string& tool, Json arguments) {
    return request({{"jsonrpc", "2.0"}, {"id", nextID_++}, {"method", "tools/call"}, {"params", {{"name", tool}, {"arguments", arguments}}}})["result"];
}

std::string ToolServerProcess::callText(const std::string& tool, Json arguments) {
    Json result = call(tool, std::move(arguments));
    if (!result.is_object()) return "(no reply)";
    return result["content"][0]["text"];
}

std::string exchange(const std::string& socketPath, const std::string& bytes, int timeoutMs) {
    std::atomic<bool> done{false};
    std::string received;
    std::thread client([&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            std::size_t sent = 0;
            while (sent < bytes.size()) {
                ssize_t wrote = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
                if (wrote <= 0) break;
                sent += static_cast<std::size_t>(wrote);
            }
            char piece[8192];
            ssize_t got;
            while ((got = ::recv(fd, piece, sizeof piece, 0)) > 0) received.append(piece, static_cast<std::size_t>(got));
        }
        ::close(fd);
        done = true;
    });
    runUntil([&] { return done.load(); }, timeoutMs);
    client.join();
    return received;
}

Json handleRequest(web::BackgroundBrowser& browser, const Json& request, pid_t peer, int timeoutMs) {
    std::optional<Json> reply;
    browser.handle(request, peer, CancelToken{}, [&](const Json& answer) { reply = answer; });
    runUntil([&] { return reply.has_value(); }, timeoutMs);
    return reply.value_or(Json("(no reply)"));
}

}  // namespace vesk::testing
