// The device-owner check against Debian's polkitd, on a system bus the test starts, made by an
// ordinary user: polkit trusts root, so a check made as root would show nothing.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <polkit/polkit.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/passwords/device_owner.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> polkitdProgram() {
    for (const char* path : {"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd", "/usr/libexec/polkit-1/polkitd"}) {
        if (::access(path, X_OK) == 0) return path;
    }
    return std::nullopt;
}

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

Finished run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    char** envp = g_get_environ();
    for (const auto& entry : env) {
        auto equals = entry.find('=');
        envp = g_environ_setenv(envp, entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), TRUE);
    }
    Finished result;
    gchar* out = nullptr;
    gchar* err = nullptr;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, args.data(), envp, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err, &result.status, &error)) {
        result.err = error->message;
        g_error_free(error);
    }
    result.out = out ? out : "";
    if (err) result.err += err;
    g_free(out);
    g_free(err);
    g_strfreev(envp);
    while (!result.out.empty() && result.out.back() == '\n') result.out.pop_back();
    return result;
}

// Whether polkitd can be given folders of the test's own (a mount namespace needs root's rights).
bool ownNamespace() {
    static bool possible = ::geteuid() == 0 && run({"unshare", "--mount", "true"}).status == 0;
    return possible;
}

class RealPolkit : public ::testing::Test {
protected:
    void SetUp() override {
        auto program = polkitdProgram();
        ASSERT_TRUE(program) << "polkitd is not installed: run scripts/setup.";
        polkitdPath_ = *program;
        static int serial = 0;
        auto config = folder / "system-bus.conf";
        std::ofstream(config) << "<busconfig><type>system</type><listen>unix:abstract=vesk-polkit-test-" << ::getpid() << "-"
                              << ++serial << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                              << "<allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                              << "<allow receive_sender=\"*\"/></policy></busconfig>\n";
        Finished bus = run({"dbus-daemon", "--config-file=" + config.string(), "--fork", "--print-address=1", "--print-pid=1"});
        ASSERT_EQ(bus.status, 0) << bus.err;
        auto newline = bus.out.find('\n');
        address = bus.out.substr(0, newline);
        busPid_ = std::stoi(bus.out.substr(newline + 1));
    }

    void TearDown() override {
        stopPolkitd();
        if (busPid_ > 0) ::kill(busPid_, SIGTERM);
    }

    // Starts polkitd on the bus. With `rules` (a rules file's text) or without our action, it runs
    // in a mount namespace whose actions and rules folders are the test's own.
    void startPolkitd(std::optional<std::string> rules = std::nullopt, bool actionInstalled = true) {
        std::vector<std::string> argv;
        if (rules || !actionInstalled) {
            auto actions = folder / "actions", own = folder / "rules", none = folder / "no-rules";
            for (const auto& each : {actions, own, none}) {
                fs::create_directories(each);
                fs::permissions(each, fs::perms(0755));
            }
            if (actionInstalled) fs::copy_file(VESK_POLICY_FILE, actions / "app.vesk.Vesk.policy");
            if (rules) std::ofstream(own / "50-test.rules") << *rules;
            argv = {"unshare", "--mount", "--propagation", "private", "sh", "-c",
                    "mount --bind \"$1\" /usr/share/polkit-1/actions && mount --bind \"$2\" /etc/polkit-1/rules.d && "
                    "mount --bind \"$3\" /usr/share/polkit-1/rules.d && exec \"$4\" --no-debug",
                    "sh", actions.string(), own.string(), none.string(), polkitdPath_};
        } else {
            argv = {polkitdPath_, "--no-debug"};
        }
        std::vector<char*> args;
        for (auto& arg : argv) args.push_back(arg.data());
        args.push_back(nullptr);
        char** envp = g_environ_setenv(g_get_environ(), "DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), TRUE);
        GError* error = nullptr;
        bool started = g_spawn_async(nullptr, args.data(), envp, GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                     nullptr, &polkitd_, &error);
        g_strfreev(envp);
        ASSERT_TRUE(started) << error->message;
        ASSERT_TRUE(authorityAnswers()) << "polkitd did not take its name on the test's bus";
    }

    void stopPolkitd() {
        if (polkitd_ <= 0) return;
        ::kill(polkitd_, SIGTERM);
        ::waitpid(polkitd_, nullptr, 0);
        polkitd_ = 0;
    }

    // Waits until the authority's name has an owner on the bus.
    bool authorityAnswers() {
        auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
        GDBusConnection* connection = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, nullptr);
        if (!connection) return false;
        bool owned = testing::runUntil(
            [&] {
                GVariant* answer = g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                               "org.freedesktop.DBus", "NameHasOwner",
                                                               g_variant_new("(s)", "org.freedesktop.PolicyKit1"), G_VARIANT_TYPE("(b)"),
                                                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
                gboolean has = FALSE;
                if (answer) {
                    g_variant_get(answer, "(b)", &has);
                    g_variant_unref(answer);
                }
                if (!has) testing::spin(50);
                return has != FALSE;
            },
            30000);
        g_object_unref(connection);
        return owned;
    }

    // What the check answers when an ordinary user makes it on `bus`: "granted", "refused" or the
    // sentence the user reads.
    std::string checkAsOrdinaryUser(const std::string& bus) {
        std::vector<std::string> argv{VESK_OWNER_CHECK};
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            std::string uid = std::to_string(nobody ? nobody->pw_uid : 65534);
            std::string gid = std::to_string(nobody ? nobody->pw_gid : 65534);
            argv = {"setpriv", "--reuid=" + uid, "--regid=" + gid, "--clear-groups", "--", VESK_OWNER_CHECK};
        }
        Finished check = run(argv, {"DBUS_SYSTEM_BUS_ADDRESS=" + bus});
        EXPECT_EQ(check.status, 0) << check.err;
        return check.out;
    }
    std::string checkAsOrdinaryUser() { return checkAsOrdinaryUser(address); }

    testing::TempFolder folder;
    std::string address;

private:
    std::string polkitdPath_;
    int busPid_ = 0;
    GPid polkitd_ = 0;
};

const char* kGrant = R"js(polkit.addRule(function(action, subject) {
    if (action.id == "app.vesk.Vesk.unlock-passwords") return polkit.Result.YES;
});)js";
const char* kRefuse = R"js(polkit.addRule(function(action, subject) {
    if (action.id == "app.vesk.Vesk.unlock-passwords") return polkit.Result.NO;
});)js";

TEST_F(RealPolkit, WithoutAnAgentTheUserIsToldWhyNotRefused) {
    // The installed policy (scripts/setup puts it in the system's actions folder).
    if (!ownNamespace() && !fs::exists("/usr/share/polkit-1/actions/app.vesk.Vesk.policy")) {
        FAIL() << "The polkit action is not installed: run scripts/setup.";
    }
    ASSERT_NO_FATAL_FAILURE(startPolkitd(ownNamespace() ? std::optional<std::string>("") : std::nullopt));
    EXPECT_EQ(checkAsOrdinaryUser(), DeviceOwnerAuthenticator::noAgent) << "the authority answers the check it is sent";
}

TEST_F(RealPolkit, TheAuthoritysRulesAndActionsDecide) {
    if (!ownNamespace()) GTEST_SKIP() << "polkitd reads its rules and actions from fixed folders; giving it the test's own needs "
                                         "a mount namespace (root with CAP_SYS_ADMIN), which this machine does not allow.";
    struct Case {
        const char* name;
        std::optional<std::string> rules;
        bool actionInstalled;
        std::string reads;
    };
    const Case cases[] = {
        {"granted by the rules", kGrant, true, "granted"},
        {"refused by the rules", kRefuse, true, "refused"},
        {"the action is unknown", "", false, DeviceOwnerAuthenticator::notInstalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(startPolkitd(c.rules, c.actionInstalled));
        EXPECT_EQ(checkAsOrdinaryUser(), c.reads);
        stopPolkitd();
        fs::remove_all(folder / "actions");
        fs::remove_all(folder / "rules");
    }
}

TEST_F(RealPolkit, NoAuthorityIsAnErrorThatSaysWhatIsMissing) {
    // polkitd is installed here (SetUp checks it) but does not run on this bus; then no bus at all.
    EXPECT_EQ(checkAsOrdinaryUser(), DeviceOwnerAuthenticator::authorityNotRunning);
    ASSERT_NO_FATAL_FAILURE(startPolkitd(ownNamespace() ? std::optional<std::string>("") : std::nullopt));
    stopPolkitd();
    EXPECT_EQ(checkAsOrdinaryUser(), DeviceOwnerAuthenticator::authorityNotRunning) << "polkitd has stopped";
    EXPECT_EQ(checkAsOrdinaryUser("unix:abstract=vesk-polkit-test-no-bus"), DeviceOwnerAuthenticator::noSystemBus);
}

TEST(DeviceOwnerFailure, EachMissingPartHasItsOwnSentence) {
    struct Case {
        const char* name;
        GQuark domain;
        int code;
        const char* message;
        bool reachingBus;
        bool installed;
        const char* reads;
    };
    const Case cases[] = {
        {"no system bus", G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED, "Could not connect", true, true,
         DeviceOwnerAuthenticator::noSystemBus},
        {"the bus went away", G_IO_ERROR, G_IO_ERROR_CLOSED, "The connection is closed", false, true,
         DeviceOwnerAuthenticator::noSystemBus},
        {"polkitd installed, not running", G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, "not provided", false, true,
         DeviceOwnerAuthenticator::authorityNotRunning},
        {"polkitd fails to start", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED, "exited", false, true,
         DeviceOwnerAuthenticator::authorityNotRunning},
        {"polkitd not installed", G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, "not provided", false, false,
         DeviceOwnerAuthenticator::noAuthority},
        {"action unknown", POLKIT_ERROR, POLKIT_ERROR_FAILED, "Action app.vesk.Vesk.unlock-passwords is not registered",
         false, true, DeviceOwnerAuthenticator::notInstalled},
        {"refused call", G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, "denied", false, true,
         DeviceOwnerAuthenticator::callRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GError* error = g_error_new_literal(c.domain, c.code, c.message);
        EXPECT_EQ(DeviceOwnerAuthenticator::failureSentence(error, c.reachingBus, c.installed), c.reads);
        g_error_free(error);
    }
}

}  // namespace
}  // namespace vesk
