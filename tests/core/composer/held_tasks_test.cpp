// The held-task file: what it writes, what it reads back, and what a damaged file does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "core/base/timer.h"
#include "core/composer/composer_services.h"
#include "core/composer/held_tasks.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// A task with the fields most tests need. The draft ends in a space and the text does not, so
// mixing up the two would show when they are read back. `heldAt` is a whole second because that is
// all the file keeps; a time with a fraction would not compare equal after loading.
HeldTask task(const std::string& project) {
    HeldTask held;
    held.id = newUUID();
    held.text = "Fix the export";
    held.draft = "Fix the export ";
    held.provider = AgentProvider::claude;
    held.access = AgentAccess::projectWrite;
    held.extraContext = "Attached link: https://a.example/x";
    held.projectPath = project;
    held.projectName = "app";
    held.heldAt = *parseISO8601("2026-03-01T09:30:00Z");
    return held;
}

// The store's own folder does not exist at first. A test that writes a damaged file by hand has to
// create it, while `save()` and `keepPictures()` do so themselves.
class HeldStore : public ::testing::Test {
protected:
    TempFolder folder;
    HeldTaskStore store{folder / "Held"};
};

TEST_F(HeldStore, WritesSortedKeysPlainSlashesAndWholeSecondDatesAndReadsThemBack) {
    HeldTask first = task("/home/u/app");
    // Only the first task has a reading and a page, so the round trip covers these fields both
    // filled and absent.
    first.reading = SentReading{"<pages_the_user_read>…", 2};
    first.page = PageContext{"https://a.example/p", "P", "", "", {}, {}, {}, true};
    HeldTask second = task("/home/u/other");
    store.save({first, second});
    std::string text = readFile(store.file());
    // One search checks two things: the keys are neighbours in sorted order, and no space is
    // written between them.
    EXPECT_NE(text.find("\"access\":\"projectWrite\",\"allowWebsiteInteraction\":false"), std::string::npos) << text;
    EXPECT_NE(text.find("\"heldAt\":\"2026-03-01T09:30:00Z\""), std::string::npos);
    EXPECT_NE(text.find("/home/u/app"), std::string::npos) << "slashes are written plainly";
    EXPECT_EQ(text.find("contextLabel"), std::string::npos) << "absent keys are left out";
    auto loaded = store.load();
    EXPECT_EQ(loaded.tasks, (std::vector<HeldTask>{first, second}));
    EXPECT_FALSE(loaded.problem);
}

TEST_F(HeldStore, OneBadObjectLosesOnlyItselfAndTheFileIsKeptAside) {
    HeldTask good = task("/home/u/app");
    store.save({good});
    // The damaged list is made from the store's own output, so the second object is wrong in one
    // way only, its lack of `heldAt`.
    Json list = *json::parse(readFile(store.file()));
    Json broken = list[0];
    broken.erase("heldAt");
    list.push_back(broken);
    writeFile(store.file(), json::dump(list));
    auto loaded = store.load();
    EXPECT_EQ(loaded.tasks, std::vector<HeldTask>{good});
    ASSERT_TRUE(loaded.problem);
    // The copy is the whole file, with the good task in it too, and not just the object that
    // failed.
    EXPECT_EQ(readFile(store.directory / HeldTaskStore::kDamaged), json::dump(list)) << "nothing is lost";
}

TEST_F(HeldStore, AFileThatIsNoListIsMovedAsideAndReported) {
    std::filesystem::create_directories(store.directory);
    writeFile(store.file(), "{not json");
    auto loaded = store.load();
    EXPECT_TRUE(loaded.tasks.empty());
    EXPECT_TRUE(loaded.problem);
    EXPECT_FALSE(std::filesystem::exists(store.file()));
    EXPECT_EQ(readFile(store.directory / HeldTaskStore::kDamaged), "{not json");
    // Only a file that is there and cannot be read is a problem. Otherwise a first start would
    // report one.
    EXPECT_FALSE(HeldTaskStore(folder / "missing").load().problem) << "a missing file is simply empty";
}

TEST_F(HeldStore, PicturesAreCopiedPerTaskAndGoWithIt) {
    writeFile(folder / "a.png", "PNG");
    writeFile(folder / "b", "RAW");
    writeFile(folder / "c.jpg", "JPG");
    HeldTask first = task("/p");
    // Pictures are copied before the task is saved, into a folder named after the task's id. Names
    // count from 1 in the order given. The extension is kept, and a file without one gets .png, so
    // "b" becomes "element-2.png".
    first.images = store.keepPictures({folder / "a.png", folder / "b", folder / "c.jpg"}, first.id);
    EXPECT_EQ(first.images, (std::vector<std::string>{"element-1.png", "element-2.png", "element-3.jpg"}));
    EXPECT_EQ(readFile(store.pictureURLs(first)[2]), "JPG");
    HeldTask second = task("/p");
    // The numbering starts again for each task, and the folder per task keeps the two
    // "element-1.png" apart.
    second.images = store.keepPictures({folder / "a.png"}, second.id);
    store.save({first, second});
    // Saving a list is also what cleans up: a task that is no longer in it loses its picture
    // folder.
    store.save({second});
    EXPECT_FALSE(std::filesystem::exists(store.directory / first.id)) << "a released task's pictures go";
    EXPECT_TRUE(std::filesystem::exists(store.directory / second.id));
    // A picture that cannot be copied throws, so the caller learns of it before holding a task
    // without its picture.
    EXPECT_THROW(store.keepPictures({folder / "gone.png"}, second.id), std::exception);
    store.save({});
    EXPECT_FALSE(std::filesystem::exists(store.directory)) << "no task, no folder";
}

TEST_F(HeldStore, SavingNoTaskKeepsTheDamagedCopyItReported) {
    std::filesystem::create_directories(store.directory);
    writeFile(store.file(), "{not json");
    // Loading is what moves the file aside, so the damaged copy exists before the saves below.
    auto loaded = store.load();
    ASSERT_TRUE(loaded.problem);
    EXPECT_NE(loaded.problem->find("held.json.damaged"), std::string::npos);
    HeldTask held = task("/p");
    writeFile(folder / "a.png", "PNG");
    held.images = store.keepPictures({folder / "a.png"}, held.id);
    store.save({held});
    // With no task left the file and the task's pictures go, but the folder stays this time
    // because the damaged copy is in it.
    store.save({});
    EXPECT_EQ(readFile(store.directory / HeldTaskStore::kDamaged), "{not json");
    EXPECT_FALSE(std::filesystem::exists(store.file()));
    EXPECT_FALSE(std::filesystem::exists(store.directory / held.id)) << "the store's own picture folders go";

    // A second damaged file is kept beside the first, not over it.
    writeFile(store.file(), "[1");
    // The name is taken, so the copy gets a number, and the message names the file really written.
    EXPECT_NE(store.load().problem->find("held.json.damaged-2"), std::string::npos);
    EXPECT_EQ(readFile(store.directory / HeldTaskStore::kDamaged), "{not json");
    EXPECT_EQ(readFile(store.directory / "held.json.damaged-2"), "[1");
}

TEST_F(HeldStore, EveryDateThatReadsIsWrittenSoItReadsBack) {
    struct Case {
        const char* heldAt;
        bool readable;
    };
    // A date is judged after its offset is applied and must fall in the years 1 to 9999 in UTC.
    // Half past midnight on the first day at -01:00 is 01:30 UTC and reads; at +01:00 it is 23:30
    // of the day before, in year 0. At the other end 23:30 at -01:00 is already the year 10000.
    const Case cases[] = {
        {"0001-01-01T00:00:00Z", true},
        {"0001-01-01T00:30:00-01:00", true},
        {"9999-12-31T23:59:59Z", true},
        {"9999-12-31T23:59:59+14:00", true},
        {"0001-01-01T00:30:00+01:00", false},
        {"9999-12-31T23:30:00-01:00", false},
    };
    Json list = Json::array();
    std::vector<std::string> readable;
    for (const auto& each : cases) {
        HeldTask held = task("/p");
        Json object = held;
        // Put in as text, so that the file has the offset exactly as the row gives it.
        object["heldAt"] = each.heldAt;
        list.push_back(object);
        if (each.readable) readable.push_back(held.id);
    }
    std::filesystem::create_directories(store.directory);
    writeFile(store.file(), json::dump(list));
    auto loaded = store.load();
    ASSERT_TRUE(loaded.problem);
    // Two of the six rows cannot be read, and the message counts them.
    EXPECT_NE(loaded.problem->find("2 tasks held for later couldn’t be read"), std::string::npos) << *loaded.problem;
    EXPECT_EQ(readFile(store.directory / HeldTaskStore::kDamaged), json::dump(list)) << "nothing is lost";
    std::vector<std::string> ids;
    for (const auto& held : loaded.tasks) ids.push_back(held.id);
    // The tasks that read keep the order they have in the file.
    EXPECT_EQ(ids, readable);

    // The first load had a problem to report. Its result, saved and loaded again, must have none,
    // even for the dates at the two ends.
    store.save(loaded.tasks);
    auto again = store.load();
    EXPECT_FALSE(again.problem);
    EXPECT_EQ(again.tasks, loaded.tasks);
}

TEST_F(HeldStore, OnlyPlainPictureNamesInsideTheTasksFolderCount) {
    HeldTask held = task("/p");
    // Two of these are plain file names, and they come back in their order. The rest are empty,
    // are "." or "..", or have a slash in them, and are left out without a word. No picture is
    // written in this test, so the names are judged by their form and not by whether a file
    // exists.
    held.images = {"element-1.png", "../../../.ssh/id_ed25519", "..", ".", "", "a/b.png", "/etc/passwd", "element-2.jpg"};
    EXPECT_EQ(store.pictureURLs(held), (std::vector<std::filesystem::path>{store.directory / held.id / "element-1.png",
                                                                          store.directory / held.id / "element-2.jpg"}));
    // The id is part of the path as well, so a good picture name is not enough: the id has to be a
    // UUID.
    held.id = "../..";
    held.images = {"element-1.png"};
    EXPECT_TRUE(store.pictureURLs(held).empty()) << "an id that is no UUID names no folder";
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Without a network a model service on this machine is still reached, so nothing is held for it.
TEST(NetworkSource, ModelServicesOnThisMachineNeedNoNetwork) {
    struct Case {
        std::vector<std::string> endpoints;
        bool local;
    };
    const Case cases[] = {
        {{"https://api.anthropic.com", "https://api.openai.com"}, false},
        {{"https://api.anthropic.com", "http://127.0.0.1:8080/v1"}, true},
        {{"http://localhost:3000"}, true},
        {{"http://[::1]:3000/v1"}, true},
        {{"http://10.0.0.2:8080"}, false},
        {{"not an address", ""}, false},
        {{}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(NetworkSource::onThisMachine(c.endpoints), c.local) << ::testing::PrintToString(c.endpoints);
}

// A listening socket at 10.9.9.1 or another address that is not a loopback one, on `wanted` or
// else a port the kernel picks.
struct ServiceListener {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Stays 0 when the address or the port could not be had, which is how a test sees that nothing
    // is listening.
    int port = 0;
    explicit ServiceListener(const char* host = "10.9.9.1", int wanted = 0) {
        int reuse = 1;
        // Lets a port that was in use a moment ago be bound again, as the test that brings a
        // service back on its old port needs.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(wanted));
        inet_pton(AF_INET, host, &address.sin_addr);
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0) return;
        // With port 0 the kernel chooses at `bind()`, so the number has to be asked for
        // afterwards.
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~ServiceListener() { close(fd); }
};

// Starts a source and gives its first report. An empty set is a report that no agent is cut off;
// `nullopt` means that none came in time, and it equals no expected set, not even the empty one.
std::optional<NetworkSource::Unreachable> reportedUnreachable(std::map<AgentProvider, std::string> endpoints) {
    auto source = NetworkSource::system(std::move(endpoints));
    std::optional<NetworkSource::Unreachable> reported;
    source->start([&](const NetworkSource::Unreachable& unreachable) { reported = unreachable; });
    testing::runUntil([&] { return reported.has_value(); }, 10000);
    return reported;
}

// The desktop's own network monitor in a network namespace of its own (the ctest
// "composer_offline_network" starts it under `unshare -rn`): loopback only, no default route, and a
// model service at a second address on it that is not a loopback one, as on a local network.
// Each agent is cut off by its own service alone.
TEST(NetworkSourceOffline, WithoutARouteAnAgentIsCutOffOnlyWhenItsOwnServiceDoesNotAnswer) {
    // The commands below change the loopback interface, so the test runs only where the variable
    // says that the network is its own.
    if (!g_getenv("VESK_OWN_NETWORK")) GTEST_SKIP() << "needs a network namespace of its own";
    ASSERT_EQ(std::system("ip link set lo up && ip addr add 10.9.9.1/32 dev lo"), 0);
    // With a route the cases would not be about being offline at all, so the test stops here.
    ASSERT_FALSE(g_network_monitor_get_network_available(g_network_monitor_get_default()));
    ServiceListener service;
    ASSERT_GT(service.port, 0);
    // Takes a port only to give it up, which yields an address where nothing answers. `service` is
    // still open then, so the two ports differ.
    ServiceListener gone;
    std::string closed = "http://10.9.9.1:" + std::to_string(gone.port);
    // The descriptor is replaced by -1, so the destructor does not close a number that may by then
    // belong to another socket.
    close(std::exchange(gone.fd, -1));
    std::string answering = "http://10.9.9.1:" + std::to_string(service.port) + "/v1";
    using U = NetworkSource::Unreachable;
    const auto claude = AgentProvider::claude, codex = AgentProvider::codex;
    struct Case {
        std::map<AgentProvider, std::string> endpoints;
        U unreachable;
    };
    const Case cases[] = {
        {{{claude, "https://api.anthropic.com"}, {codex, answering}}, U{claude}},
        {{{claude, "https://api.anthropic.com"}, {codex, closed}}, U{claude, codex}},
        {{{claude, "https://api.anthropic.com"}, {codex, "https://api.openai.com"}}, U{claude, codex}},
        {{{claude, "http://localhost:9"}, {codex, "https://api.openai.com"}}, U{codex}},
        {{{claude, answering}, {codex, "http://127.0.0.1:9/v1"}}, U{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.endpoints));
        EXPECT_EQ(reportedUnreachable(c.endpoints), c.unreachable);
    }
    EXPECT_EQ(std::system("ip addr del 10.9.9.1/32 dev lo"), 0);
}

// A service that starts answering while there is still no route ends its agent's cut-off with no
// network change; the checks in between tell nothing new, so they report nothing, and nor does a
// change the monitor signals that leaves the route as it was (an address added).
TEST(NetworkSourceOffline, AServiceThatComesBackWithoutARouteIsNoticed) {
    if (!g_getenv("VESK_OWN_NETWORK")) GTEST_SKIP() << "needs a network namespace of its own";
    ASSERT_EQ(std::system("ip link set lo up && ip addr add 10.9.9.2/32 dev lo"), 0);
    ASSERT_FALSE(g_network_monitor_get_network_available(g_network_monitor_get_default()));
    // The listener is a temporary and closes at the end of this statement. What remains is a port
    // number that was free and can be taken again later.
    int port = ServiceListener("10.9.9.2").port;
    ASSERT_GT(port, 0);
    using U = NetworkSource::Unreachable;
    const auto claude = AgentProvider::claude, codex = AgentProvider::codex;
    // The last argument sets a short time between checks, so that several fit in before the
    // service starts.
    auto source = NetworkSource::system(
        {{claude, "https://api.anthropic.com"}, {codex, "http://10.9.9.2:" + std::to_string(port)}},
        std::chrono::milliseconds(100));
    std::vector<U> reports;
    source->start([&](const U& unreachable) { reports.push_back(unreachable); });
    ASSERT_TRUE(testing::runUntil([&] { return !reports.empty(); }, 10000));
    // Nothing listens on the port yet, so codex is cut off along with claude.
    EXPECT_EQ(reports.front(), (U{claude, codex}));
    // Counts the monitor's own signals. Without it, the absence of a new report could simply mean
    // that the added address was never noticed.
    int signalled = 0;
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    gulong counting = g_signal_connect(
        monitor, "network-changed",
        G_CALLBACK(+[](GNetworkMonitor*, gboolean, gpointer count) { ++*static_cast<int*>(count); }), &signalled);
    ASSERT_EQ(std::system("ip addr add 10.9.9.3/32 dev lo"), 0);
    EXPECT_TRUE(testing::runUntil([&] { return signalled > 0; }, 10000));
    // The handler writes to a local variable, so it must not outlive this test.
    g_signal_handler_disconnect(monitor, counting);

    // Several checks go by before the service starts.
    std::optional<ServiceListener> service;
    OwnedTimer starts;
    // At one check every 100 ms, a start after 600 ms leaves room for several that find the port
    // closed. The timer is declared after `service`, so it goes first and cannot fire into a
    // destroyed one.
    starts.once(std::chrono::milliseconds(600), [&] { service.emplace("10.9.9.2", port); });
    // `back()` needs a report to be there, which the wait for the first one has made sure of.
    EXPECT_TRUE(testing::runUntil([&] { return reports.back() == U{claude}; }, 10000));
    ASSERT_TRUE(service);
    // The listener has the port the source was told about. A failed bind would have left 0.
    EXPECT_EQ(service->port, port);
    // Exactly two reports: the checks that found the port still closed and the added address put
    // nothing in between.
    EXPECT_EQ(reports, (std::vector<U>{{claude, codex}, {claude}}));
    // Cancelled before the addresses are removed, as that changes the network again, and before
    // `reports`, which the callback fills, is destroyed.
    source->cancel();
    EXPECT_EQ(std::system("ip addr del 10.9.9.2/32 dev lo && ip addr del 10.9.9.3/32 dev lo"), 0);
}

}  // namespace
}  // namespace vesk
