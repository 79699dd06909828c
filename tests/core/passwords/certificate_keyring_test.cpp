#include <gtest/gtest.h>

#include "core/passwords/certificate_keyring.h"
#include "core/passwords/credential_store.h"
#include "keyring_session.h"
#include "support/testing.h"

namespace vesk {
namespace {

const std::string adaPem =
    "-----BEGIN CERTIFICATE-----\nada\n-----END CERTIFICATE-----\n"
    "-----BEGIN PRIVATE KEY-----\nada's key\n-----END PRIVATE KEY-----\n";

void clear(KeyringCertificateStore& store) {
    for (const auto& each : store.all()) store.remove(each.id);
}

TEST(KeyringCertificateStore, KeepsEachProfilesCertificatesApartAndLosesThemWithTheProfile) {
    ASSERT_TRUE(testing::keyringSession().failure.empty()) << testing::keyringSession().failure;
    KeyringCertificateStore standard, work("Work"), home("Home");
    for (auto* store : {&standard, &work, &home}) clear(*store);

    standard.put({"f00d", "Ada Client"}, adaPem);
    work.put({"f00d", "Ada at Work"}, "work's pem");
    work.put({"beef", "Bob at Work"}, "bob's pem");
    work.put({"beef", "Bob at Work"}, "bob's new pem");

    EXPECT_EQ(standard.all(), (std::vector<KeptCertificate>{{"f00d", "Ada Client"}}));
    EXPECT_EQ(work.all(), (std::vector<KeptCertificate>{{"f00d", "Ada at Work"}, {"beef", "Bob at Work"}}))
        << "sorted by name; the same id twice replaces the item";
    EXPECT_TRUE(home.all().empty());
    EXPECT_EQ(standard.pem("f00d"), adaPem);
    EXPECT_EQ(work.pem("f00d"), "work's pem");
    EXPECT_EQ(work.pem("beef"), "bob's new pem");
    EXPECT_THROW(home.pem("f00d"), CredentialStoreError);

    KeyringCertificateStore::removeProfile("Work");
    EXPECT_TRUE(work.all().empty());
    EXPECT_EQ(standard.pem("f00d"), adaPem) << "the default profile's stays";
    standard.remove("f00d");
    EXPECT_TRUE(standard.all().empty());
    EXPECT_THROW(standard.pem("f00d"), CredentialStoreError);
}

TEST(CertificateKeyring, AnswersOnTheMainLoopAndSaysWhyAnItemIsMissing) {
    ASSERT_TRUE(testing::keyringSession().failure.empty()) << testing::keyringSession().failure;
    auto store = std::make_shared<KeyringCertificateStore>("Keyring");
    clear(*store);
    CertificateKeyring keyring(store);
    std::optional<Outcome<Done>> kept;
    keyring.keep({"c0de", "Carol"}, adaPem, [&](Outcome<Done> outcome) { kept = outcome; });
    std::optional<Outcome<std::vector<KeptCertificate>>> listed;
    keyring.list([&](auto outcome) { listed = outcome; });
    std::optional<Outcome<std::string>> opened, missing;
    keyring.open("c0de", [&](auto outcome) { opened = outcome; });
    keyring.open("none", [&](auto outcome) { missing = outcome; });
    ASSERT_TRUE(testing::runUntil([&] { return kept && listed && opened && missing; }));
    EXPECT_TRUE(kept->ok()) << kept->error;
    ASSERT_TRUE(listed->ok()) << listed->error;
    EXPECT_EQ(*listed->value, (std::vector<KeptCertificate>{{"c0de", "Carol"}}));
    ASSERT_TRUE(opened->ok()) << opened->error;
    EXPECT_EQ(*opened->value, adaPem);
    EXPECT_FALSE(missing->ok());
    EXPECT_FALSE(missing->error.empty());
    clear(*store);
}

}  // namespace
}  // namespace vesk
