#include "core/base/json.h"
#include "process_fixture.h"

namespace vesk {
namespace {

using testing::PageServer;
using testing::runUntil;
using testing::writeFile;
namespace fs = std::filesystem;

class OneInstance : public testing::VeskProcesses {};

TEST_F(OneInstance, AddressesGivenToASecondStartOpenInTheRunningInstancesFrontWindow) {
    auto page = folder / "page.html";
    writeFile(page, "<title>Handed over</title>");
    GPid first = start({});
    ASSERT_TRUE(runUntil([&] { return fs::exists(support / "running.json"); }, 30000)) << "the first instance started";

    EXPECT_EQ(waitFor(start({page.string()}), 30000), 0) << "the second start hands over and ends";
    PageServer server;
    GPid second = start({server.url("/handed")});
    ASSERT_TRUE(runUntil([&] { return ::waitpid(second, nullptr, WNOHANG) == second; }, 30000));
    ASSERT_TRUE(runUntil([&] {
        std::string text = session();
        return text.find("page.html") != std::string::npos && text.find("/handed") != std::string::npos;
    }, 30000)) << session();

    ::kill(first, SIGTERM);
    EXPECT_EQ(waitFor(first, 30000), 0) << "a terminated instance quits cleanly";
    EXPECT_FALSE(fs::exists(support / "running.json"));
    Json saved = Json::parse(session());
    ASSERT_EQ(saved["windows"].size(), 1u) << "both opened in the one front window: " << saved.dump();
    EXPECT_EQ(saved["windows"][0]["tabs"].size(), 2u) << saved.dump();
}

TEST_F(OneInstance, NewWindowActionsReachTheRunningInstance) {
    GPid first = start({});
    ASSERT_TRUE(runUntil([&] { return fs::exists(support / "running.json"); }, 30000));
    EXPECT_EQ(waitFor(start({"--new-window"}), 30000), 0);
    EXPECT_EQ(waitFor(start({"--new-private-window"}), 30000), 0);
    ASSERT_TRUE(runUntil([&] {
        std::string text = session();
        return !text.empty() && Json::parse(text)["windows"].size() == 2;
    }, 30000)) << session();
    ::kill(first, SIGTERM);
    EXPECT_EQ(waitFor(first, 30000), 0);
    EXPECT_EQ(Json::parse(session())["windows"].size(), 2u) << "a private window is never saved";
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
