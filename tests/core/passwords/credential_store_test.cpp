// Login origins and both credential stores: the memory store and the keyring on a private session.

#include <functional>
#include <cstring>
#include <unistd.h>
#include <memory>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "keyring_session.h"
#include "support/testing.h"

#include "core/passwords/credential_store.h"
#include "core/passwords/keyring_credential_store.h"

namespace vesk {
namespace {

TEST(LoginOrigin, NormalisesOrRefusesParts) {
    struct Case {
        const char* scheme;
        const char* host;
        std::optional<int> port;
        std::optional<std::string> description;  // none: no origin
    };
    const Case cases[] = {
        {"HTTPS", "Example.COM..", 443, "https://example.com"},
        {"https", "example.com", 8443, "https://example.com:8443"},
        {"https", "example.com", 0, "https://example.com"},
        {"http", "example.com", 80, "http://example.com"},
        {"http", "example.com", 443, "http://example.com:443"},
        {"http", "127.0.0.1", 8080, "http://127.0.0.1:8080"},
        {"ftp", "example.com", std::nullopt, std::nullopt},
        {"https", "", std::nullopt, std::nullopt},
        {"https", "...", std::nullopt, std::nullopt},
        {"https", "exa mple.com", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto origin = LoginOrigin::make(c.scheme, c.host, c.port);
        ASSERT_EQ(origin.has_value(), c.description.has_value()) << c.scheme << " " << c.host;
        if (origin) {
            EXPECT_EQ(origin->description(), *c.description);
        }
    }
    EXPECT_FALSE(LoginOrigin::fromURL("file:///etc/passwd"));
    EXPECT_FALSE(LoginOrigin::fromURL(""));
}

TEST(LoginOrigin, FromAnAddressTheLastAtEndsTheUserInformation) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:4000/login?x=1", "127.0.0.1:4000"},
        {"https://me@x@bank.example/login", "bank.example"},
        {"https://me:p@ss@bank.example:8443/", "bank.example:8443"},
        {"https://me@bank.example/a@b?c=d@e#f@g", "bank.example"},
    };
    for (const auto& [url, host] : cases) {
        auto origin = LoginOrigin::fromURL(url);
        ASSERT_TRUE(origin) << url;
        EXPECT_EQ(origin->hostLabel(), host) << url;
    }
}

TEST(LoginOrigin, JSONLeavesOutAbsentPort) {
    LoginOrigin plain{"https", "example.com", std::nullopt};
    EXPECT_EQ(Json(plain).dump(), R"({"host":"example.com","scheme":"https"})");
    EXPECT_EQ(Json(LoginOrigin{"http", "a.test", 8080}).get<LoginOrigin>().port, 8080);
}

struct StoreMaker {
    const char* name;
    std::function<std::shared_ptr<CredentialStore>()> make;
};

class CredentialStores : public ::testing::TestWithParam<StoreMaker> {
protected:
    void SetUp() override {
        if (std::string(GetParam().name) == "keyring") {
            const auto& session = testing::keyringSession();
            ASSERT_TRUE(session.failure.empty()) << session.failure;
        }
        store = GetParam().make();
        for (const auto& login : store->allLogins()) store->remove(login);
    }
    std::shared_ptr<CredentialStore> store;
    LoginOrigin site = *LoginOrigin::make("https", "shop.example.com", std::nullopt);
};

TEST_P(CredentialStores, SaveReportsAddedUnchangedUpdated) {
    EXPECT_EQ(store->save(site, "ada", "first"), CredentialSaveResult::added);
    EXPECT_EQ(store->save(site, "ada", "first"), CredentialSaveResult::unchanged);
    EXPECT_EQ(store->save(site, "ada", "second"), CredentialSaveResult::updated);
    auto logins = store->allLogins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].id(), "https://shop.example.com|ada");
    EXPECT_EQ(store->password(logins[0]), "second");
}

TEST_P(CredentialStores, SchemeAndPortMakeSeparateLogins) {
    store->save(site, "ada", "secure");
    store->save(*LoginOrigin::make("http", "shop.example.com", std::nullopt), "ada", "plain");
    store->save(*LoginOrigin::make("https", "shop.example.com", 8443), "ada", "ported");
    auto logins = store->allLogins();
    ASSERT_EQ(logins.size(), 3u);
    std::map<std::string, std::string> passwords;
    for (const auto& login : logins) passwords[login.id()] = store->password(login);
    EXPECT_EQ(passwords["https://shop.example.com|ada"], "secure");
    EXPECT_EQ(passwords["http://shop.example.com|ada"], "plain");
    EXPECT_EQ(passwords["https://shop.example.com:8443|ada"], "ported");
}

TEST_P(CredentialStores, UpdateRenamesOrFailsWithItsMessages) {
    store->save(site, "ada", "one");
    store->save(site, "bob", "two");
    SavedLogin ada{site, "ada", {}, {}};
    try {
        store->update(ada, "bob", "three");
        FAIL() << "renaming onto another account was allowed";
    } catch (const CredentialStoreError& error) {
        EXPECT_EQ(error.kind(), CredentialStoreError::Kind::duplicate);
        EXPECT_STREQ(error.what(), "A password for this account name is already saved for this site.");
    }
    EXPECT_EQ(store->password(ada), "one");

    store->update(ada, "ada.l", "four");
    EXPECT_EQ(store->password(SavedLogin{site, "ada.l", {}, {}}), "four");
    EXPECT_EQ(store->allLogins().size(), 2u);

    try {
        store->update(ada, "ada", "five");
        FAIL() << "a login no longer saved was updated";
    } catch (const CredentialStoreError& error) {
        EXPECT_EQ(error.kind(), CredentialStoreError::Kind::notFound);
        EXPECT_STREQ(error.what(), "This password is no longer saved.");
    }
    EXPECT_THROW(store->password(ada), CredentialStoreError);
}

TEST_P(CredentialStores, DeleteRemovesOneAndIgnoresUnknown) {
    store->save(site, "ada", "one");
    store->save(site, "bob", "two");
    store->remove(SavedLogin{site, "ada", {}, {}});
    store->remove(SavedLogin{site, "nobody", {}, {}});
    auto logins = store->allLogins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].username, "bob");
}

INSTANTIATE_TEST_SUITE_P(, CredentialStores,
                         ::testing::Values(StoreMaker{"memory", [] { return std::make_shared<MemoryCredentialStore>(); }},
                                           StoreMaker{"keyring", [] { return std::make_shared<KeychainCredentialStore>(); }}),
                         [](const auto& instance) { return std::string(instance.param.name); });

// An item another program keeps for the same site and account, under its own schema.
const SecretSchema otherSchema = {
    "org.example.OtherBrowser",
    SECRET_SCHEMA_NONE,
    {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"protocol", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {"port", SECRET_SCHEMA_ATTRIBUTE_INTEGER},
     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

TEST(KeychainCredentialStore, LeavesOtherProgramsItemsAlone) {
    ASSERT_TRUE(testing::keyringSession().failure.empty()) << testing::keyringSession().failure;
    GError* error = nullptr;
    ASSERT_TRUE(secret_password_store_sync(&otherSchema, SECRET_COLLECTION_DEFAULT, "Vesk", "theirs", nullptr, &error,
                                           "server", "shop.example.com", "protocol", "https", "port", 0, "account", "ada",
                                           nullptr));
    KeychainCredentialStore store;
    LoginOrigin site = *LoginOrigin::make("https", "shop.example.com", std::nullopt);
    EXPECT_TRUE(store.allLogins().empty());
    EXPECT_THROW(store.password(SavedLogin{site, "ada", {}, {}}), CredentialStoreError);
    EXPECT_EQ(store.save(site, "ada", "ours"), CredentialSaveResult::added);
    store.update(SavedLogin{site, "ada", {}, {}}, "ada", "ours again");
    store.remove(SavedLogin{site, "ada", {}, {}});
    EXPECT_TRUE(store.allLogins().empty());

    gchar* theirs = secret_password_lookup_sync(&otherSchema, nullptr, &error, "server", "shop.example.com", "protocol",
                                                "https", "port", 0, "account", "ada", nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_STREQ(theirs, "theirs");
    secret_password_free(theirs);
}

TEST(KeychainCredentialStore, EachProfileKeepsItsOwnLoginsAndLosesThemWithTheProfile) {
    ASSERT_TRUE(testing::keyringSession().failure.empty()) << testing::keyringSession().failure;
    KeychainCredentialStore standard, work("Work"), home("Home");
    for (auto* store : {&standard, &work, &home}) {
        for (const auto& login : store->allLogins()) store->remove(login);
    }
    LoginOrigin site = *LoginOrigin::make("https", "mail.test", std::nullopt);
    EXPECT_EQ(standard.save(site, "ada", "default's"), CredentialSaveResult::added);
    EXPECT_EQ(work.save(site, "ada", "work's"), CredentialSaveResult::added) << "the same login, another profile";
    EXPECT_EQ(home.save(site, "bob", "home's"), CredentialSaveResult::added);

    EXPECT_EQ(standard.password(SavedLogin{site, "ada", {}, {}}), "default's");
    EXPECT_EQ(work.password(SavedLogin{site, "ada", {}, {}}), "work's");
    EXPECT_THROW(home.password(SavedLogin{site, "ada", {}, {}}), CredentialStoreError);
    ASSERT_EQ(work.allLogins().size(), 1u);
    ASSERT_EQ(standard.allLogins().size(), 1u);
    EXPECT_EQ(home.allLogins().at(0).username, "bob");

    // Removing a login of one profile or a whole profile leaves the others' logins.
    standard.remove(SavedLogin{site, "ada", {}, {}});
    EXPECT_EQ(work.password(SavedLogin{site, "ada", {}, {}}), "work's");
    EXPECT_EQ(standard.save(site, "ada", "default's"), CredentialSaveResult::added);
    KeychainCredentialStore::removeProfile("Work");
    EXPECT_TRUE(work.allLogins().empty());
    EXPECT_EQ(standard.password(SavedLogin{site, "ada", {}, {}}), "default's");
    EXPECT_EQ(home.allLogins().size(), 1u);
}

TEST(KeychainCredentialStore, ReadsPortZeroAsNoneAndStoresItsLabel) {
    ASSERT_TRUE(testing::keyringSession().failure.empty()) << testing::keyringSession().failure;
    KeychainCredentialStore store;
    for (const auto& login : store.allLogins()) store.remove(login);
    store.save(*LoginOrigin::make("https", "bank.test", std::nullopt), "ada", "pw");
    auto logins = store.allLogins();
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_FALSE(logins[0].origin.port);
    EXPECT_TRUE(logins[0].created.has_value());
    EXPECT_EQ(testing::runInSession("gdbus call --session --dest org.freedesktop.secrets --object-path "
                                    "/org/freedesktop/secrets --method org.freedesktop.Secret.Service.SearchItems "
                                    "\"{'xdg:schema': 'org.vesk.Password', 'server': 'bank.test'}\" | grep -q '/'"),
              0);
}

TEST(KeychainCredentialStore, AKeyringRestartedMeanwhileIsReachedAgain) {
    ASSERT_TRUE(testing::keyringSession().failure.empty()) << testing::keyringSession().failure;
    KeychainCredentialStore store;
    for (const auto& login : store.allLogins()) store.remove(login);
    LoginOrigin site = *LoginOrigin::make("https", "before.test", std::nullopt);
    ASSERT_EQ(store.save(site, "ada", "one"), CredentialSaveResult::added);

    ASSERT_EQ(testing::restartKeyring(), "");
    LoginOrigin after = *LoginOrigin::make("https", "after.test", std::nullopt);
    EXPECT_EQ(store.save(after, "ada", "two"), CredentialSaveResult::added);
    EXPECT_EQ(store.password(SavedLogin{site, "ada", {}, {}}), "one");
    EXPECT_EQ(store.allLogins().size(), 2u);
}

TEST(KeychainCredentialStore, AKeyringWithoutItsDefaultCollectionIsSaidInVesksWords) {
    // In a fresh process with a keyring of its own: the others keep their login keyring.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (!testing::keyringSession().failure.empty()) std::exit(2);
            // The login keyring deleted, as Passwords and Keys deletes it: the default alias names nothing.
            if (testing::runInSession("gdbus call --session --dest org.freedesktop.secrets --object-path "
                                      "/org/freedesktop/secrets/collection/login --method "
                                      "org.freedesktop.Secret.Collection.Delete >/dev/null") != 0)
                std::exit(3);
            try {
                KeychainCredentialStore().save(*LoginOrigin::make("https", "shop.example.com", std::nullopt), "ada",
                                               "pw");
            } catch (const CredentialStoreError& error) {
                std::fprintf(stderr, "%s\n", error.what());
                std::exit(error.kind() == CredentialStoreError::Kind::keyring ? 0 : 4);
            }
            std::exit(5);
        },
        ::testing::ExitedWithCode(0),
        "There is no default keyring to keep passwords in: the login keyring may have been deleted. Make a keyring "
        "in Passwords and Keys and set it as the default, then try again.");
}

TEST(KeychainCredentialStore, NoServiceGivesItsSentence) {
    // In a fresh process (the session bus connection is made once per process), on a bus nobody serves.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vesk-no-bus", 1);
            try {
                KeychainCredentialStore().allLogins();
            } catch (const CredentialStoreError& error) {
                std::fprintf(stderr, "%s\n", error.what());
                std::exit(error.kind() == CredentialStoreError::Kind::keyring ? 0 : 2);
            }
            std::exit(3);
        },
        ::testing::ExitedWithCode(0),
        "No keyring service is running. Start GNOME Keyring or another Secret Service, then try again.");
}

TEST(KeychainCredentialStore, NoLogLineHoldsAPassword) {
    // A fresh process with every debug message on, its log written to a file that is then searched.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("G_MESSAGES_DEBUG", "all", 1);
            testing::TempFolder folder;
            auto log = folder / "log.txt";
            std::FILE* file = std::freopen(log.c_str(), "w", stdout);  // GLib writes debug lines here
            if (!file || ::dup2(::fileno(stdout), 2) < 0 || !testing::keyringSession().failure.empty()) std::exit(2);
            const std::string secret = "hunter2-unique-test-password";
            KeychainCredentialStore store;
            LoginOrigin site = *LoginOrigin::make("https", "log.test", std::nullopt);
            store.save(site, "ada", secret);
            if (store.password(SavedLogin{site, "ada", {}, {}}) != secret) std::exit(3);
            store.update(SavedLogin{site, "ada", {}, {}}, "ada", secret + "-2");
            store.remove(SavedLogin{site, "ada", {}, {}});
            g_debug("the log is captured");
            std::fflush(stdout);
            std::string text = testing::readFile(log);
            if (text.find("the log is captured") == std::string::npos) std::exit(4);
            std::exit(text.find("hunter2") == std::string::npos ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vesk
