#pragma once
// Vesk run as a real process under the test's display, and a loopback page server for it.

#include <csignal>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gio/gio.h>
#include <glib.h>

#include "support/folders.h"
#include "support/testing.h"

namespace vesk::testing {

namespace fs = std::filesystem;

// A plain HTTP server on the loopback interface that answers every request with one page.
class PageServer {
public:
    PageServer() : service_(g_socket_service_new()) {
        port_ = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service_), nullptr, nullptr);
        g_signal_connect(service_, "incoming", G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*,
                                                              gpointer) -> gboolean {
                             char request[4096];
                             g_input_stream_read(g_io_stream_get_input_stream(G_IO_STREAM(connection)), request,
                                                 sizeof request, nullptr, nullptr);
                             const char* reply =
                                 "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n"
                                 "<title>Served</title>served";
                             g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(connection)), reply,
                                                       strlen(reply), nullptr, nullptr, nullptr);
                             g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
                             return TRUE;
                         }),
                         nullptr);
        g_socket_service_start(service_);
    }
    ~PageServer() {
        g_socket_service_stop(service_);
        g_socket_listener_close(G_SOCKET_LISTENER(service_));
        g_object_unref(service_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    GSocketService* service_;
    guint16 port_ = 0;
};

// What a shell command prints, without its trailing line feeds and spaces.
inline std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        ::pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

const std::string kVesk = testing::buildFolder().string() + "/src/app/vesk";

// Vesk started as its own process, with its data and settings in a temporary folder.
class VeskProcesses : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path support = folder / "data" / "Vesk-unbundled";
    fs::path preferencesFile = folder / "config" / "Vesk-unbundled" / "preferences.json";
    // Whether the walk-through counts as done before the first launch; its own tests start fresh.
    bool onboardingDone = true;
    // "NAME=value" entries that replace the test's own.
    std::vector<std::string> extraEnvironment;
    std::vector<GPid> started;

    void TearDown() override {
        for (GPid pid : started) {
            if (::kill(pid, 0) == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    std::vector<std::string> environment() const {
        std::vector<std::string> env;
        std::vector<std::string> own = extraEnvironment;
        own.push_back("XDG_DATA_HOME=" + (folder / "data").string());
        own.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
        auto replaced = [&own](const std::string& entry) {
            for (const auto& each : own) {
                if (entry.rfind(each.substr(0, each.find('=') + 1), 0) == 0) return true;
            }
            return false;
        };
        for (char** each = g_get_environ(); each && *each; ++each) {
            if (!replaced(*each)) env.push_back(*each);
        }
        env.insert(env.end(), own.begin(), own.end());
        return env;
    }

    GPid start(const std::vector<std::string>& arguments) {
        if (onboardingDone && !fs::exists(preferencesFile)) writeFile(preferencesFile, "{\"VeskOnboardingCompleted\": 1}");
        std::string command = "exec \"$0\" \"$@\" >>" + (folder / "vesk.log").string() + " 2>&1";
        std::vector<std::string> argv = {"/bin/sh", "-c", command, kVesk};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> args;
        for (auto& each : argv) args.push_back(const_cast<char*>(each.c_str()));
        args.push_back(nullptr);
        auto envStrings = environment();
        std::vector<char*> env;
        for (auto& each : envStrings) env.push_back(const_cast<char*>(each.c_str()));
        env.push_back(nullptr);
        GPid pid = 0;
        GError* error = nullptr;
        g_spawn_async(nullptr, args.data(), env.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error);
        EXPECT_EQ(error, nullptr) << (error ? error->message : "");
        if (error) g_error_free(error);
        started.push_back(pid);
        return pid;
    }

    static std::optional<int> waitFor(GPid pid, int timeoutMs) {
        int status = 0;
        for (int waited = 0; waited < timeoutMs; waited += 50) {
            // A death by a signal reads as a shell gives it, 128 + the signal: 143 for SIGTERM, 139 for SIGSEGV.
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            g_usleep(50000);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    }

    std::string session() const { return readFile(support / "session.json"); }
};

}  // namespace vesk::testing
