// Two profiles run side by side as two instances on one bus, each with its own cookies, history
// and site permissions, against pages served locally.
#include "core/base/json.h"
#include "core/privacy/permission_store.h"
#include "core/profiles/profile_names.h"
#include "process_fixture.h"
#include "support/local_server.h"

namespace vesk {
namespace {

using testing::LocalServer;
using testing::runUntil;
using testing::ServerResponse;
using testing::writeFile;
namespace fs = std::filesystem;

class ProfileInstances : public testing::VeskProcesses {
protected:
    fs::path work = support / "Profiles" / "Work";
    LocalServer server;

    void SetUp() override {
        server.route("/set", ServerResponse{200,
                                            "text/html; charset=utf-8",
                                            "<title>Set</title>set",
                                            {{"Set-Cookie", "who=work; Max-Age=3600; Path=/"}}});
        server.route("/check", ServerResponse{200, "text/html; charset=utf-8", "<title>Check</title>check", {}});
        // Asks for the location, and says how it was answered.
        server.route("/ask", ServerResponse{200,
                                            "text/html; charset=utf-8",
                                            "<title>Ask</title><script>"
                                            "const report = (what) => fetch('/report' + location.search + '&' + what);"
                                            "navigator.geolocation.getCurrentPosition(() => report('location=given'),"
                                            "  (error) => report('location=' + error.code));"
                                            "</script>",
                                            {}});
        server.route("/report", ServerResponse{200, "text/plain", "", {}});
    }

    // The request for `path` whose query starts with `query`.
    std::optional<testing::ServerRequest> request(const std::string& path, const std::string& query) {
        for (const auto& each : server.requests(path)) {
            if (each.query.rfind(query, 0) == 0) return each;
        }
        return std::nullopt;
    }
    std::string cookieOf(const std::string& path, const std::string& query) {
        auto found = request(path, query);
        if (!found) return "(no request)";
        auto cookie = found->headers.find("cookie");
        return cookie == found->headers.end() ? "" : cookie->second;
    }
    static std::string historyIn(const fs::path& folder) {
        std::string text;
        std::error_code error;
        for (fs::directory_iterator each(folder / "Library" / "history", error), end; !error && each != end;
             each.increment(error)) {
            if (each->path().extension() == ".jsonl") text += testing::readFile(each->path());
        }
        return text;
    }
};

TEST_F(ProfileInstances, TwoProfilesSideBySideShareNoCookieHistoryOrPermission) {
    // Work refused the local site the location, the default profile allowed it.
    auto origin = *SiteOrigin::fromURL(server.url("/"));
    auto location = [&](PermissionDecision decision) {
        return PermissionStore::encode(
            {SitePermissions{origin, PermissionDecision::ask, PermissionDecision::ask, decision, vesk::now()}});
    };
    writeFile(work / "permissions.json", location(PermissionDecision::deny));
    writeFile(support / "permissions.json", location(PermissionDecision::allow));
    writeFile(work / "preferences.json", "{\"VeskOnboardingCompleted\": 1}");

    GPid inWork = start({"--profile", "Work", server.url("/set")});
    ASSERT_TRUE(runUntil([&] { return server.hits("/set") == 1 && fs::exists(work / "running.json"); }, 60000));
    GPid inDefault = start({server.url("/check?default")});
    ASSERT_TRUE(runUntil([&] { return request("/check", "default").has_value(); }, 60000));
    EXPECT_TRUE(fs::exists(work / "running.json")) << "Work still runs beside the default profile";
    EXPECT_EQ(cookieOf("/check", "default"), "") << "Work's cookie stays in Work";

    // A second start of Work hands its page to the running Work, which sends Work's cookie.
    EXPECT_EQ(waitFor(start({"--profile", "Work", server.url("/check?work")}), 30000), 0);
    ASSERT_TRUE(runUntil([&] { return request("/check", "work").has_value(); }, 30000));
    EXPECT_EQ(cookieOf("/check", "work"), "who=work");

    // Refused, the page hears so (1); allowed, the engine looks for a position this machine has none of (2).
    EXPECT_EQ(waitFor(start({"--profile", "Work", server.url("/ask?work")}), 30000), 0);
    EXPECT_EQ(waitFor(start({server.url("/ask?default")}), 30000), 0);
    ASSERT_TRUE(runUntil([&] { return request("/report", "work") && request("/report", "default"); }, 30000));
    EXPECT_EQ(request("/report", "work")->query, "work&location=1");
    EXPECT_EQ(request("/report", "default")->query, "default&location=2");

    ASSERT_TRUE(runUntil([&] { return historyIn(work).find("/check?work") != std::string::npos; }, 30000));
    ASSERT_TRUE(runUntil([&] { return historyIn(support).find("/check?default") != std::string::npos; }, 30000));
    for (GPid each : {inWork, inDefault}) {
        ::kill(each, SIGTERM);
        EXPECT_EQ(waitFor(each, 30000), 0);
    }
    EXPECT_EQ(historyIn(support).find("/set"), std::string::npos) << "Work's pages stay out of the default history";
    EXPECT_EQ(historyIn(work).find("/check?default"), std::string::npos);
    EXPECT_NE(testing::readFile(work / "session.json").find("/ask?work"), std::string::npos);
    EXPECT_EQ(session().find("/set"), std::string::npos) << session();
}

TEST_F(ProfileInstances, ARefusedProfileNameStartsNothingAndMakesNoFolder) {
    for (const std::string name : {"../Escape", "a/b", ".hidden"}) {
        EXPECT_EQ(waitFor(start({"--profile", name}), 30000), 2) << name;
    }
    EXPECT_FALSE(fs::exists(support / "Escape"));
    EXPECT_FALSE(fs::exists(support / "Profiles" / "a"));
    EXPECT_FALSE(fs::exists(support / "Profiles" / ".hidden"));
    EXPECT_NE(testing::readFile(folder / "vesk.log").find("--profile ../Escape"), std::string::npos);
}

}  // namespace
}  // namespace vesk
