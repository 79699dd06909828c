// The key reaches only the GUI it is meant for: a TLS server holding another certificate never sees a request.

#include "core/sync/syncthing_client.h"

#include <gtest/gtest.h>

#include "support/local_server.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

Outcome<Json> ping(const SyncthingAccess& access) {
    SyncthingClient client(access);
    std::optional<Outcome<Json>> answer;
    client.get("/rest/system/ping", [&](Outcome<Json> outcome) { answer = std::move(outcome); });
    EXPECT_TRUE(runUntil([&] { return answer.has_value(); }, 20'000));
    return answer.value_or(Outcome<Json>::failure("no answer"));
}

std::string pem(const fs::path& file) { return testing::readFile(file); }

TEST(SyncthingClient, OverTlsTheKeyGoesOnlyToTheServerHoldingThePinnedCertificate) {
    testing::TempFolder folder;
    auto gui = testing::certificates::selfSigned(folder.path(), "gui", "syncthing", "DNS:localhost,IP:127.0.0.1");
    auto other = testing::certificates::selfSigned(folder.path(), "other", "syncthing", "DNS:localhost,IP:127.0.0.1");
    auto authority = testing::certificates::authority(folder.path(), "authority");
    auto issued = testing::certificates::issued(folder.path(), "issued", authority, "localhost", "DNS:localhost");
    testing::LocalServer server(gui);
    server.route("/rest/system/ping", testing::ServerResponse{200, "application/json", R"({"ping":"pong"})"});
    std::string address = "https://127.0.0.1:" + std::to_string(server.port());

    struct Case {
        std::string pinned;
        bool answers;
    } cases[] = {
        {pem(other.certificate), false},
        // Issued by an authority: a chain that checks out is still not the pinned certificate.
        {pem(issued.certificate), false},
        {pem(authority.certificate), false},
        {"not a certificate", false},
        {pem(gui.certificate), true},
        {pem(other.certificate), false},
    };
    int sent = 0;
    for (const Case& c : cases) {
        Outcome<Json> answer = ping({address, "SECRET", c.pinned});
        EXPECT_EQ(answer.ok(), c.answers) << c.pinned.substr(0, 40) << answer.error;
        if (c.answers) {
            ++sent;
            EXPECT_EQ(json::string(*answer.value, "ping"), "pong");
        } else {
            EXPECT_TRUE(answer.error == kSyncthingWrongCertificate || answer.error == kSyncthingNoCertificate)
                << answer.error;
        }
        ASSERT_EQ(server.hits("/rest/system/ping"), sent) << "the key went to a server it was not meant for";
    }
    EXPECT_EQ(server.requests("/rest/system/ping").back().headers.at("x-api-key"), "SECRET");
}

TEST(SyncthingClient, PlainHttpAwayFromLoopbackIsRefusedBeforeAnyConnection) {
    testing::LocalServer server;
    server.route("/rest/system/ping", testing::ServerResponse{200, "application/json", R"({"ping":"pong"})"});
    EXPECT_TRUE(ping({"http://127.0.0.1:" + std::to_string(server.port()), "SECRET"}).ok());
    Outcome<Json> away = ping({"http://192.0.2.7:8384", "SECRET"});
    EXPECT_EQ(away.error, kSyncthingPlainAway);
}

}  // namespace
}  // namespace vesk
