// Saved addresses: what counts as already saved, how fields are cleaned, and the owner-only file
// that keeps them when no keyring runs.

#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/testing.h"

#include "core/passwords/address_book.h"
#include "core/passwords/password_message.h"
#include "keyring_session.h"

namespace vesk {
namespace {

SavedAddress ada() {
    SavedAddress address;
    address.name = "Ada Lovelace";
    address.street = "12 St James's Square\nFlat 2";
    address.city = "London";
    address.postcode = "SW1Y 4JH";
    address.email = "ada@example.com";
    return address;
}

TEST(SavedAddress, CoveredWhenEveryFieldItHasIsTheSameBlanksAndCaseAside) {
    struct Case {
        const char* why;
        std::function<void(SavedAddress&)> change;
        bool covered;
    };
    const Case cases[] = {
        {"the same", [](SavedAddress&) {}, true},
        {"fewer fields", [](SavedAddress& a) { a.street.clear(), a.email.clear(); }, true},
        {"case, commas and spaces",
         [](SavedAddress& a) {
             a.name = " ada  LOVELACE ";
             a.street = "12 st james's square, flat 2";
         },
         true},
        {"another email", [](SavedAddress& a) { a.email = "ada@work.example"; }, false},
        {"a field the saved one lacks", [](SavedAddress& a) { a.phone = "+44 20 7946 0000"; }, false},
    };
    for (const auto& each : cases) {
        SavedAddress form = ada();
        each.change(form);
        EXPECT_EQ(form.isCoveredBy(ada()), each.covered) << each.why;
    }
}

TEST(SavedAddress, CleanedTrimsCutsAndRefusesAnEmptyOne) {
    SavedAddress address;
    address.name = "  Grace Hopper \n";
    address.city = std::string(SavedAddress::fieldLimit + 20, 'x');
    auto cleaned = SavedAddress::cleaned(address);
    ASSERT_TRUE(cleaned);
    EXPECT_EQ(cleaned->name, "Grace Hopper");
    EXPECT_EQ(cleaned->city.size(), static_cast<std::size_t>(SavedAddress::fieldLimit));
    EXPECT_FALSE(SavedAddress::cleaned(SavedAddress{.id = "x", .name = " \t"}));

    EXPECT_EQ(ada().title(), "Ada Lovelace");
    EXPECT_EQ(ada().summary(), "12 St James's Square, London");
    EXPECT_EQ((SavedAddress{.email = "ops@example.com", .phone = "123"}).summary(), "123");
}

TEST(FileAddressStore, KeepsAddressesInAnOwnerOnlyFile) {
    testing::TempFolder folder;
    FileAddressStore store(folder / "support" / "addresses.json");
    EXPECT_TRUE(store.all().empty()) << "no file yet";
    SavedAddress first = ada();
    first.id = "one";
    store.put(first);
    SavedAddress second{.id = "two", .organisation = "Analytical Engines Ltd", .country = "United Kingdom"};
    store.put(second);
    first.phone = "+44 20 7946 0000";
    store.put(first);  // replaces by id
    ASSERT_EQ(store.all(), (std::vector<SavedAddress>{first, second}));
    struct stat info {};
    ASSERT_EQ(::stat(store.file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    store.remove("one");
    EXPECT_EQ(store.all(), std::vector<SavedAddress>{second});
}

TEST(FileAddressStore, ADamagedFileIsLeftAsItIsAndSaysSoAndABrokenEntryIsSkipped) {
    testing::TempFolder folder;
    auto file = folder / "addresses.json";
    FileAddressStore store(file);
    {
        std::ofstream out(file);
        out << R"({"addresses": [{"id": "a", "name": "Ada"}, 7, {"name": "no id"}, {"id": "b", "city": 3}]})";
    }
    EXPECT_EQ(store.all(), (std::vector<SavedAddress>{{.id = "a", .name = "Ada"}}))
        << "entries without an id or any text are skipped";
    {
        std::ofstream out(file);
        out << "{\"addresses\": [";
    }
    try {
        store.all();
        FAIL() << "a damaged file reads as an error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("addresses.json"), std::string::npos) << error.what();
    }
    EXPECT_THROW(store.put(ada()), std::runtime_error);
    EXPECT_EQ(testing::readFile(file), "{\"addresses\": [") << "nothing written over it";
}

TEST(KeyringAddressStore, EachProfileKeepsItsOwnAddressesAndLosesThemWithTheProfile) {
    ASSERT_TRUE(testing::keyringSession().failure.empty()) << testing::keyringSession().failure;
    KeyringAddressStore standard, work("Work"), home("Home");
    for (auto* store : {&standard, &work, &home}) {
        for (const auto& address : store->all()) store->remove(address.id);
    }
    SavedAddress mine = ada();
    mine.id = "one";
    SavedAddress office{.id = "one", .organisation = "Analytical Engines Ltd", .city = "London"};
    standard.put(mine);
    work.put(office);

    EXPECT_EQ(standard.all(), std::vector<SavedAddress>{mine});
    EXPECT_EQ(work.all(), std::vector<SavedAddress>{office}) << "the same id, another profile";
    EXPECT_TRUE(home.all().empty());
    work.remove("one");
    EXPECT_EQ(standard.all(), std::vector<SavedAddress>{mine}) << "removing Work's leaves the default's";
    work.put(office);
    KeyringAddressStore::removeProfile("Work");
    EXPECT_TRUE(work.all().empty());
    EXPECT_EQ(standard.all(), std::vector<SavedAddress>{mine});
    standard.remove("one");
}

TEST(AddressBook, SavesWithANewIdRemovesAndTellsWhatItHolds) {
    testing::TempFolder folder;
    AddressBook book(std::make_shared<FileAddressStore>(folder / "addresses.json"));
    std::optional<Outcome<SavedAddress>> saved;
    book.save(ada(), [&](Outcome<SavedAddress> outcome) { saved = outcome; });
    ASSERT_TRUE(testing::runUntil([&] { return saved.has_value(); }));
    ASSERT_TRUE(saved->ok()) << saved->error;
    EXPECT_FALSE(saved->value->id.empty());
    ASSERT_EQ(book.addresses.get().size(), 1u);
    EXPECT_TRUE(book.holding(SavedAddress{.name = "ada lovelace", .city = "London"}));
    EXPECT_FALSE(book.holding(SavedAddress{.name = "Ada Lovelace", .phone = "1"}));

    std::optional<Outcome<SavedAddress>> empty;
    book.save(SavedAddress{.name = "  "}, [&](Outcome<SavedAddress> outcome) { empty = outcome; });
    ASSERT_TRUE(empty && empty->failed());

    bool removed = false;
    book.remove(saved->value->id, [&](Outcome<Done> outcome) { removed = outcome.ok(); });
    ASSERT_TRUE(testing::runUntil([&] { return removed; }));
    EXPECT_TRUE(book.addresses.get().empty());
}

TEST(PasswordMessage, ReadsASentAddressFormWithinItsLimits) {
    auto read = [](Json address) {
        return PasswordMessage::kindFrom(Json{{"type", "addressSubmitted"}, {"address", std::move(address)}});
    };
    auto sent = read(Json{{"name", " Ada "}, {"city", "London"}, {"unknown", "skipped"}});
    ASSERT_TRUE(sent);
    auto* report = std::get_if<PasswordMessage::AddressSubmitted>(&*sent);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->address, (SavedAddress{.name = "Ada", .city = "London"}));
    EXPECT_FALSE(read(Json{{"name", 4}})) << "not text";
    EXPECT_FALSE(read(Json{{"name", std::string(SavedAddress::fieldLimit + 1, 'a')}})) << "too long";
    EXPECT_FALSE(read(Json{{"name", ""}})) << "nothing filled";
    EXPECT_FALSE(read(Json("Ada"))) << "not an object";
    auto focus =
        PasswordMessage::kindFrom(Json{{"type", "focus"}, {"token", "t"}, {"role", "address"}, {"rect", {1, 2, 3, 4}}});
    ASSERT_TRUE(focus);
    EXPECT_EQ(std::get<PasswordMessage::Focus>(*focus).role, PasswordFieldRole::address);
}

}  // namespace
}  // namespace vesk
