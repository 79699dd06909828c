#include <csignal>
#include <sys/wait.h>

#include <glib.h>

#include "core/base/json.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::runUntil;
using testing::TempFolder;
using testing::writeFile;
namespace fs = std::filesystem;

const std::string kVesk = std::string(VESK_BUILD_DIR) + "/src/app/vesk";

class OneInstance : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path support = folder / "data" / "Vesk-unbundled";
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
        for (char** each = g_get_environ(); each && *each; ++each) {
            std::string entry = *each;
            if (entry.rfind("XDG_DATA_HOME=", 0) == 0 || entry.rfind("XDG_CONFIG_HOME=", 0) == 0) continue;
            env.push_back(entry);
        }
        env.push_back("XDG_DATA_HOME=" + (folder / "data").string());
        env.push_back("XDG_CONFIG_HOME=" + (folder / "config").string());
        return env;
    }

    GPid start(const std::vector<std::string>& arguments) {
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
            if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            g_usleep(50000);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return std::nullopt;
    }

    std::string session() const { return readFile(support / "session.json"); }
};

TEST_F(OneInstance, AddressesGivenToASecondStartOpenInTheRunningInstancesFrontWindow) {
    auto page = folder / "page.html";
    writeFile(page, "<title>Handed over</title>");
    GPid first = start({});
    ASSERT_TRUE(runUntil([&] { return fs::exists(support / "running.json"); }, 30000)) << "the first instance started";

    EXPECT_EQ(waitFor(start({page.string()}), 30000), 0) << "the second start hands over and ends";
    EXPECT_EQ(waitFor(start({"https://127.0.0.1:9/handed"}), 30000), 0);
    ASSERT_TRUE(runUntil([&] {
        std::string text = session();
        return text.find("page.html") != std::string::npos && text.find("127.0.0.1:9/handed") != std::string::npos;
    }, 30000)) << session();

    ::kill(first, SIGTERM);
    EXPECT_EQ(waitFor(first, 30000), 0) << "a terminated instance quits cleanly";
    EXPECT_FALSE(fs::exists(support / "running.json"));
    Json saved = Json::parse(session());
    ASSERT_EQ(saved["windows"].size(), 1u) << "both opened in the one front window: " << saved.dump();
    EXPECT_EQ(saved["windows"][0]["tabs"].size(), 2u) << saved.dump();
}

TEST_F(OneInstance, AKilledInstanceLeavesItsMarkerForTheNextLaunch) {
    GPid first = start({});
    ASSERT_TRUE(runUntil([&] { return fs::exists(support / "running.json"); }, 30000));
    ::kill(first, SIGKILL);
    waitFor(first, 10000);
    EXPECT_TRUE(fs::exists(support / "running.json"));
}

}  // namespace
}  // namespace vesk
