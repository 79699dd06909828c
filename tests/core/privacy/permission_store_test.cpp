/*
 * Checks the store of site decisions: what it writes, what it accepts when reading, how it
 * recovers from a damaged file and how a child store falls back on its parent. The file tests open
 * a store on a temporary path with a fixed clock, change it, settle it and then compare the file
 * with the store. Settling has to come before any look at the file or at a save error. The
 * remaining tests use stores without a file, which keep their decisions in memory.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/base/json.h"
#include "core/privacy/permission_store.h"
#include "support/testing.h"

namespace vesk {
namespace {

using testing::readFile;
using testing::TempFolder;
using testing::writeFile;
using enum PermissionKind;
using Decision = PermissionDecision;

// Port 0 means the default port, so this is the same site as https on 443, while the next one is a
// site of its own.
const SiteOrigin kMeet{"https", "meet.example", 0};
const SiteOrigin kMeetPort{"https", "meet.example", 8443};
const SiteOrigin kLocal{"http", "127.0.0.1", 8080};

// The parsed date is used without a check, so the text must be a valid ISO 8601 date.
Date at(const char* text) { return *parseISO8601(text); }

// The fixed clock supplies both the updatedAt of changed records and the time in the name of a
// damaged file's copy, so both can be compared exactly.
class PermissionStoreFile : public ::testing::Test {
protected:
    // The path and the clock are read from the fixture, so a test that needs another path has to
    // set it before opening. The clock callback refers to the fixture.
    std::shared_ptr<PermissionStore> open() {
        return PermissionStore::make(file, nullptr, [this] { return clock; });
    }
    // Waits for every write and its result on the main loop.
    void settle(PermissionStore& store) {
        // Flushing first matters: only a finished write has a result for the main loop to deliver,
        // and storageError depends on that result.
        store.flush();
        testing::spin(20);
    }
    // Text that does not parse gives null here, which equals none of the expected arrays, so the
    // comparison fails without a crash.
    Json fileSites() { return json::parse(readFile(file)).value_or(Json{})["sites"]; }

    TempFolder folder;
    fs::path file = folder / "permissions.json";
    Date clock = at("2026-12-19T06:00:00Z");
};

TEST_F(PermissionStoreFile, ChangesWriteTheFile) {
    // Camera and microphone are written even when they are at ask; location appears only when it
    // is decided. The date equals the fixture clock.
    auto site = [](const char* origin, const char* camera, const char* microphone, std::optional<const char*> location) {
        Json object{{"origin", origin}, {"camera", camera}, {"microphone", microphone}, {"updatedAt", "2026-12-19T06:00:00Z"}};
        if (location) object["location"] = *location;
        return object;
    };
    auto withKind = [](Json object, const char* key, const char* decision) {
        object[key] = decision;
        return object;
    };
    auto withDownloads = [&](Json object, const char* decision) {
        return withKind(std::move(object), "automaticDownloads", decision);
    };
    struct Case {
        const char* name;
        std::function<void(PermissionStore&)> change;
        Json sites;
    };
    const std::vector<Case> cases{
        {"camera back to ask keeps the microphone",
         [](PermissionStore& s) {
             // The record survives because the microphone is still decided, and the camera stays
             // in it as ask.
             s.set(Decision::allow, {camera, microphone}, kMeet);
             s.set(Decision::ask, {camera}, kMeet);
         },
         Json::array({site("https://meet.example", "ask", "allow", std::nullopt)})},
        {"location back to ask forgets a site without other decisions",
         [](PermissionStore& s) {
             // With its only decision gone the record says nothing any more, so the whole site is
             // dropped from the file.
             s.set(Decision::allow, {location}, kMeet);
             s.set(Decision::ask, {location}, kMeet);
         },
         Json::array()},
        {"location back to ask drops the key",
         [](PermissionStore& s) {
             // The camera keeps the record alive, but location loses its key instead of being
             // written as ask.
             s.set(Decision::allow, {camera, location}, kMeet);
             s.set(Decision::ask, {location}, kMeet);
         },
         Json::array({site("https://meet.example", "allow", "ask", std::nullopt)})},
        {"a non-default port is another site; the default port is never written",
         [](PermissionStore& s) {
             // Port 443 is written without a port. The site set first is listed second, as the
             // sites are ordered by origin and not by the time of change.
             s.set(Decision::deny, {location}, kMeetPort);
             s.set(Decision::allow, {camera}, SiteOrigin{"https", "meet.example", 443});
         },
         Json::array({site("https://meet.example", "allow", "ask", std::nullopt),
                      site("https://meet.example:8443", "ask", "ask", "deny")})},
        {"two quick changes end with the second",
         [](PermissionStore& s) {
             // The later state must be the one left in the file, however close together the two
             // saves are.
             s.set(Decision::allow, {camera}, kLocal);
             s.set(Decision::deny, {camera, microphone}, kLocal);
         },
         Json::array({site("http://127.0.0.1:8080", "deny", "deny", std::nullopt)})},
        {"removing one site keeps the others",
         [](PermissionStore& s) {
             s.set(Decision::allow, {camera}, kLocal);
             s.set(Decision::allow, {camera}, kMeet);
             s.remove(kLocal);
         },
         Json::array({site("https://meet.example", "allow", "ask", std::nullopt)})},
        {"automatic downloads are kept only when decided",
         [](PermissionStore& s) {
             // The deny alone keeps the first site, with camera and microphone written as ask. On
             // the second, going back to ask removes the key while the camera keeps the record.
             s.set(Decision::deny, {automaticDownloads}, kLocal);
             s.set(Decision::allow, {automaticDownloads, camera}, kMeet);
             s.set(Decision::ask, {automaticDownloads}, kMeet);
         },
         Json::array({withDownloads(site("http://127.0.0.1:8080", "ask", "ask", std::nullopt), "deny"),
                      site("https://meet.example", "allow", "ask", std::nullopt)})},
        {"ads and trackers allowed on a site are kept alone, and forgotten back at ask",
         [](PermissionStore& s) {
             // The record of the second site held nothing but this kind, so putting it back to ask
             // removes the site.
             s.set(Decision::allow, {adsAndTrackers}, kMeet);
             s.set(Decision::allow, {adsAndTrackers}, kLocal);
             s.set(Decision::ask, {adsAndTrackers}, kLocal);
         },
         Json::array({[&] {
             auto object = site("https://meet.example", "ask", "ask", std::nullopt);
             object["adsAndTrackers"] = "allow";
             return object;
         }()})},
        {"pop-ups are kept only when decided, and alone keep a site",
         [](PermissionStore& s) {
             s.set(Decision::allow, {popups}, kLocal);
             s.set(Decision::allow, {popups, camera}, kMeet);
             s.set(Decision::ask, {popups}, kMeet);
         },
         Json::array({[&] {
                          Json object = site("http://127.0.0.1:8080", "ask", "ask", std::nullopt);
                          object["popups"] = "allow";
                          return object;
                      }(),
                      site("https://meet.example", "allow", "ask", std::nullopt)})},
        {"notifications are kept only when decided, beside the other kinds",
         [](PermissionStore& s) {
             s.set(Decision::allow, {notifications}, kLocal);
             // One call decides both kinds, and the next takes back only notifications, so the
             // deny of the camera must remain.
             s.set(Decision::deny, {notifications, camera}, kMeet);
             s.set(Decision::ask, {notifications}, kMeet);
         },
         Json::array({withKind(site("http://127.0.0.1:8080", "ask", "ask", std::nullopt), "notifications", "allow"),
                      site("https://meet.example", "deny", "ask", std::nullopt)})},
        {"forgetting all sites",
         [](PermissionStore& s) {
             s.set(Decision::allow, {camera}, kLocal);
             // Forgetting everything leaves a file with an empty list, not a missing file, because
             // there was something to forget.
             s.removeAll();
         },
         Json::array()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a case would start with the sites saved by the one before it.
        fs::remove(file);
        auto store = open();
        c.change(*store);
        settle(*store);
        EXPECT_EQ(fileSites(), c.sites);
        EXPECT_EQ(store->storageError(), std::nullopt);
        // A second store reads the file just written, which shows that what is saved also reads
        // back to equal records.
        EXPECT_EQ(PermissionStore::make(file)->sites(), store->sites());
    }
}

TEST_F(PermissionStoreFile, ChangesThatChangeNothingWriteNothing) {
    // Neither removing an unknown site nor clearing an empty store is a change, so the file is not
    // even created.
    auto store = open();
    store->remove(kMeet);
    store->removeAll();
    settle(*store);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(PermissionStoreFile, ReadsAndWritesTheGoldenFile) {
    std::string golden = readFile(testing::fixture("privacy/permissions.json"));
    writeFile(file, golden);
    auto store = open();
    ASSERT_EQ(store->sites().size(), 3u);
    EXPECT_EQ(store->storageError(), std::nullopt);
    EXPECT_EQ(store->sites()[1].updatedAt, at("2026-12-18T21:15:30Z"));
    // Compared as text, so key order, spacing and line ends of the encoding count as well as the
    // values.
    EXPECT_EQ(PermissionStore::encode(store->sites()), golden);

    // Saving writes it back unchanged but for the changed record.
    store->set(Decision::allow, {camera}, kLocal);
    settle(*store);
    // Equality with the whole text also covers the dates: the record for the local site has to
    // match the fixture's, updatedAt included.
    EXPECT_EQ(readFile(file), golden);
    // Only the owner may read or write the file, as it tells which sites were visited and what
    // they may do.
    EXPECT_EQ(testing::mode(file), 0600u);
}

TEST_F(PermissionStoreFile, DropsUndecidedRecordsAndReadsOtherVersions) {
    // The first record is at ask for every kind and is dropped on reading. The second has no
    // location key, which counts as undecided and not as damage.
    writeFile(file, R"({"version": 7, "sites": [
        {"origin": "https://idle.example", "camera": "ask", "microphone": "ask", "location": "ask", "updatedAt": "2026-01-01T00:00:00Z"},
        {"origin": "https://meet.example", "camera": "allow", "microphone": "ask", "updatedAt": "2026-01-01T00:00:00Z"}]})");
    auto store = open();
    ASSERT_EQ(store->sites().size(), 1u);
    EXPECT_EQ(store->sites()[0].origin, kMeet);
    store->set(Decision::deny, {microphone}, kMeet);
    settle(*store);
    auto root = json::parse(readFile(file)).value();
    // An unfamiliar version number does not stop the reading, but the next save writes the store's
    // own number, 1.
    EXPECT_EQ(root["version"], 1);
    ASSERT_EQ(root["sites"].size(), 1u);
    EXPECT_EQ(root["sites"][0]["origin"], "https://meet.example");
}

TEST_F(PermissionStoreFile, TwoRecordsOfOneOriginUseTheFirstAndMergeOnChange) {
    writeFile(file, R"({"version": 1, "sites": [
        {"origin": "https://meet.example", "camera": "deny", "microphone": "ask", "updatedAt": "2026-01-01T00:00:00Z"},
        {"origin": "https://meet.example", "camera": "allow", "microphone": "allow", "updatedAt": "2026-01-02T00:00:00Z"}]})");
    auto store = open();
    // Reading alone does not merge; both records stay in the list until the site is changed.
    EXPECT_EQ(store->sites().size(), 2u);
    EXPECT_EQ(store->decision(camera, kMeet), Decision::deny);
    store->set(Decision::allow, {location}, kMeet);
    settle(*store);
    ASSERT_EQ(store->sites().size(), 1u);
    // The camera's deny comes from the first record and outweighs the new allow for location. Had
    // the second record won the merge, both kinds would be allowed and the result would be allow.
    EXPECT_EQ(store->decision({camera, location}, kMeet), Decision::deny);
    EXPECT_EQ(fileSites().size(), 1u);
}

TEST_F(PermissionStoreFile, DamagedFileIsKeptAsideAndSitesAsk) {
    // Completes the record with the bad origin, so that the origin is the only thing wrong with
    // it.
    const std::string site = R"("camera": "allow", "microphone": "ask", "updatedAt": "2026-01-01T00:00:00Z")";
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    // Each file has a single flaw, and the reason names it. Several records allow the camera, so a
    // store that kept the readable part would answer allow where ask is expected.
    const std::vector<Case> cases{
        {"not JSON", "{\"version\": 1, \"sites\": [", "The file is not valid JSON."},
        {"no version", R"({"sites": []})", "The key “version” is missing."},
        {"version not an integer", R"({"version": "1", "sites": []})", "The version is not a whole number."},
        {"a required key missing", R"({"version": 1, "sites": [{"origin": "https://a.example", "camera": "allow", "updatedAt": "2026-01-01T00:00:00Z"}]})",
         "The key “microphone” is missing."},
        {"another decision", R"({"version": 1, "sites": [{"origin": "https://a.example", "camera": "always", "microphone": "ask", "updatedAt": "2026-01-01T00:00:00Z"}]})",
         "Not a permission decision: always."},
        {"not a web origin", R"({"version": 1, "sites": [{"origin": "file:///tmp/a", )" + site + "}]}", "Not a web origin: file:///tmp/a."},
        {"another date form", R"({"version": 1, "sites": [{"origin": "https://a.example", "camera": "allow", "microphone": "ask", "updatedAt": "yesterday"}]})",
         "Not a date: yesterday."},
    };
    // The name comes from the fixture clock: 2026-12-19T06:00:00Z becomes 20261219-060000.
    const fs::path aside = folder / "permissions-unreadable-20261219-060000.json";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy left by the previous case would occupy the name, and this case's copy would get a
        // numbered one instead.
        fs::remove(aside);
        writeFile(file, c.bytes);
        // The damaged file is already moved and the message set when opening returns, so nothing
        // needs settling before the checks.
        auto store = open();
        EXPECT_TRUE(store->sites().empty());
        EXPECT_EQ(store->decision(camera, SiteOrigin{"https", "a.example", 0}), Decision::ask);
        EXPECT_EQ(store->storageError(),
                  "Saved site permissions could not be read. Sites ask again for the camera, microphone and location. " + c.reason +
                      " It was kept as “permissions-unreadable-20261219-060000.json”.");
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(readFile(aside), c.bytes);

        // The next change writes a new file and leaves the copy alone.
        store->set(Decision::deny, {camera}, kMeet);
        settle(*store);
        EXPECT_EQ(fileSites().size(), 1u);
        EXPECT_EQ(readFile(aside), c.bytes);
        // A successful save clears the message about the unreadable file.
        EXPECT_EQ(store->storageError(), std::nullopt);
    }
    // A second damaged file gets the next free name.
    writeFile(file, "nonsense");
    auto store = open();
    // The copy from the last case still has the plain name and the clock has not moved, so the
    // number 2 is added.
    EXPECT_EQ(readFile(folder / "permissions-unreadable-20261219-060000-2.json"), "nonsense");
}

TEST_F(PermissionStoreFile, FailedSaveIsReportedAndDecisionsStay) {
    // A regular file stands where the path needs a folder, so no file can be created below it and
    // the save has to fail.
    writeFile(folder / "blocker", "");
    file = folder / "blocker" / "permissions.json";
    auto store = open();
    store->set(Decision::allow, {camera}, kMeet);
    settle(*store);
    ASSERT_TRUE(store->storageError());
    // Only the start is compared, since the rest depends on the cause of the failure.
    EXPECT_TRUE(store->storageError()->starts_with("Site permissions could not be saved. ")) << *store->storageError();
    // The decision lives on in memory, so the site does not have to ask again while this store is
    // in use.
    EXPECT_EQ(store->decision(camera, kMeet), Decision::allow);
}

TEST(PermissionStore, DecisionsConsultTheParent) {
    auto parent = PermissionStore::make();
    // No path is given, so the child keeps its records in memory and consults the parent only
    // where it has no decision.
    auto child = PermissionStore::make(std::nullopt, parent);
    parent->set(Decision::allow, {camera}, kMeet);
    struct Step {
        const char* name;
        std::function<void()> change;
        Decision inChild;
        Decision inParent;
    };
    // The steps run in order on the same two stores, so each starts from what the one before left.
    // An ask in the child erases its own deny and does not cover the parent's allow, and no change
    // to the child reaches the parent.
    const std::vector<Step> steps{
        {"the parent's allow shows through", [] {}, Decision::allow, Decision::allow},
        {"the child's deny stays in the child", [&] { child->set(Decision::deny, {camera}, kMeet); }, Decision::deny, Decision::allow},
        {"the child's ask hides nothing", [&] { child->set(Decision::ask, {camera}, kMeet); }, Decision::allow, Decision::allow},
        {"removing the child's record brings back the parent's",
         [&] {
             child->set(Decision::deny, {camera}, kMeet);
             child->remove(kMeet);
         },
         Decision::allow, Decision::allow},
        {"clearing the child leaves the parent", [&] {
             child->set(Decision::deny, {camera}, kMeet);
             child->removeAll();
         },
         Decision::allow, Decision::allow},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(child->decision(camera, kMeet), step.inChild);
        EXPECT_EQ(parent->decision(camera, kMeet), step.inParent);
    }
    EXPECT_EQ(parent->sites().size(), 1u);
    // The parent's allow is for the default port, so the lookup through the child finds nothing
    // for 8443.
    EXPECT_EQ(child->decision(camera, kMeetPort), Decision::ask);
}

TEST(PermissionStore, DecisionForSeveralKinds) {
    struct Case {
        std::optional<Decision> microphone;
        std::vector<PermissionKind> kinds;
        Decision expected;
    };
    // The camera is allowed in each case. A single deny denies the whole, a single undecided kind
    // gives ask, and only decided allows give allow. An empty list gives ask too, although no kind
    // in it is undecided.
    const std::vector<Case> cases{
        {std::nullopt, {camera, microphone}, Decision::ask},
        {Decision::deny, {camera, microphone}, Decision::deny},
        {Decision::allow, {camera, microphone}, Decision::allow},
        {Decision::allow, {}, Decision::ask},
        {Decision::allow, {camera, microphone, location}, Decision::ask},
    };
    for (const auto& c : cases) {
        auto store = PermissionStore::make();
        store->set(Decision::allow, {camera}, kMeet);
        // Leaving the microphone unset tests a kind that has no decision, as opposed to one
        // explicitly put back to ask.
        if (c.microphone) store->set(*c.microphone, {microphone}, kMeet);
        EXPECT_EQ(store->decision(c.kinds, kMeet), c.expected);
    }
}

TEST(PermissionStore, WordsAndRawValues) {
    // Repeated kinds are named once and the order is fixed, so location, camera, location reads as
    // camera and location.
    EXPECT_EQ(permissionPhrase({location, camera, location}), "camera and location");
    EXPECT_EQ(permissionTitle(microphone), "Microphone");
    EXPECT_EQ(permissionTitle(automaticDownloads), "Automatic downloads");
    EXPECT_EQ(permissionTitle(adsAndTrackers), "Ads and trackers");
    EXPECT_EQ(permissionTitle(popups), "Pop-ups");
    EXPECT_EQ(permissionTitle(notifications), "Notifications");
    // Notifications and automatic downloads have a title but no word in the phrase, so alone they
    // give an empty text and beside the camera they are skipped.
    EXPECT_EQ(permissionPhrase({notifications}), "");
    EXPECT_EQ(permissionPhrase({automaticDownloads, camera}), "camera");
    for (auto decision : {Decision::ask, Decision::allow, Decision::deny}) EXPECT_EQ(permissionDecisionFrom(rawValue(decision)), decision);
    // Reading a decision is case-sensitive, and an unknown word gives none instead of falling back
    // to ask.
    EXPECT_EQ(permissionDecisionFrom("Allow"), std::nullopt);
}

TEST(PermissionStore, LongChainOfParentsIsReleased) {
    auto store = PermissionStore::make();
    // Each new store becomes the only owner of the one before, which builds a chain 200000 deep.
    for (int i = 0; i < 200000; ++i) store = PermissionStore::make(std::nullopt, store);
    // Letting go of the last store releases the entire chain. If each destructor released its
    // parent by a nested call, this depth could exhaust the stack, so the test passes simply by
    // getting past this line.
    store.reset();
    SUCCEED();
}

}  // namespace
}  // namespace vesk
