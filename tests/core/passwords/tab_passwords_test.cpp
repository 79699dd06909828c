// The per-tab flow against a fake tab, a memory store and a fake authenticator.

#include <memory>

#include <gtest/gtest.h>

#include "support/testing.h"

#include "core/files/preferences.h"
#include "core/passwords/device_owner.h"
#include "core/passwords/tab_passwords.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

struct FakeTab : PasswordTab {
    bool privateTab = false;
    bool agent = false;
    bool page = true;
    bool fillAnswer = true;
    std::vector<std::string> notices;
    std::vector<PasswordFill> fills;
    int focused = 0;
    bool isPrivate() const override { return privateTab; }
    bool isDrivenByAgent() const override { return agent; }
    bool hasPage() const override { return page; }
    void postNotice(const std::string& message) override { notices.push_back(message); }
    void fill(const PasswordFill& fill, std::shared_ptr<PasswordFrame>, std::function<void(bool)> done) override {
        fills.push_back(fill);
        done(fillAnswer);
    }
    void focusPage() override { ++focused; }
};

struct CountingAuthenticator : PasswordAuthenticating {
    bool answer = true;
    std::string failure;  // nobody could ask, when not empty
    int asked = 0;
    void authenticate(const std::string&, std::function<void(Outcome<bool>)> done) override {
        ++asked;
        done(failure.empty() ? Outcome<bool>::success(answer) : Outcome<bool>::failure(failure));
    }
};

struct RecordingFrame : PasswordFrame {
    std::vector<Json> replies;
    void reply(const Json& value) override { replies.push_back(value); }
};

class TabPasswordsTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
    std::shared_ptr<CountingAuthenticator> authenticator = std::make_shared<CountingAuthenticator>();
    PasswordManager manager{store, authenticator, preferences, nullptr};
    AddressBook addresses{std::make_shared<FileAddressStore>(folder / "addresses.json")};
    FakeTab tab;
    TabPasswords passwords{tab, manager, addresses};
    Date clock = now();

    void SetUp() override {
        passwords.clock = [this] { return clock; };
    }

    PasswordMessage message(PasswordMessage::Kind kind, const char* origin, const char* document, bool mainFrame = true) {
        PasswordMessage made{std::move(kind), LoginOrigin::fromURL(origin), mainFrame, document, nullptr};
        return made;
    }
    void signIn(const char* origin, const char* user, const char* password) {
        passwords.received(message(PasswordMessage::Submitted{user, password}, origin, "doc-1"));
    }
    void settle() { testing::spin(30); }
    bool offered() {
        testing::runUntil([&] { return passwords.offer.get().has_value(); }, 500);
        return passwords.offer.get().has_value();
    }
};

TEST_F(TabPasswordsTest, InsecureSignInIsSavedAfterAskingTwice) {
    signIn("http://192.168.1.20:4321/login", "ada", "s3cret");
    EXPECT_FALSE(passwords.offer.get());
    passwords.received(message(PasswordMessage::Ready{false}, "http://192.168.1.20:4321/", "doc-1"));  // same document
    settle();
    EXPECT_FALSE(passwords.offer.get());
    passwords.received(message(PasswordMessage::Ready{false}, "http://192.168.1.20:4321/home", "doc-2"));
    ASSERT_TRUE(offered());
    EXPECT_EQ(passwords.offer.get()->question(), "Save password for 192.168.1.20:4321?");
    passwords.answer(TabPasswords::Choice::save);
    EXPECT_EQ(passwords.offer.get()->question(),
              "192.168.1.20:4321 is not secure: this password was sent unencrypted. Save it anyway?");
    EXPECT_TRUE(store->allLogins().empty());
    passwords.answer(TabPasswords::Choice::save);
    EXPECT_FALSE(passwords.offer.get());
    ASSERT_TRUE(testing::runUntil([&] { return !tab.notices.empty(); }));
    EXPECT_EQ(tab.notices.back(), "Password saved. Vesk offers it when you sign in to 192.168.1.20:4321.");
    EXPECT_EQ(store->password(SavedLogin{*LoginOrigin::fromURL("http://192.168.1.20:4321"), "ada", {}, {}}), "s3cret");
}

TEST_F(TabPasswordsTest, OnlyLoginsSentOverTheNetworkUnencryptedAskAgain) {
    struct Case {
        const char* origin;
        bool asksAgain;
    };
    const Case cases[] = {
        {"https://a.test/login", false},
        {"http://127.0.0.1:4321/login", false},
        {"http://127.8.9.10/login", false},
        {"http://localhost:3000/login", false},
        {"http://LocalHost/login", false},
        {"http://dev.localhost:5173/login", false},
        {"http://[::1]:8080/login", false},
        {"http://a.test/login", true},
        {"http://192.168.1.20:4321/login", true},
        {"http://localhost.example.com/login", true},
        {"http://127.0.0.1.example.com/login", true},
        {"http://[::2]/login", true},
    };
    int document = 0;
    for (const auto& c : cases) {
        signIn(c.origin, "ada", "s3cret");
        passwords.received(message(PasswordMessage::Ready{false}, c.origin, ("doc-" + std::to_string(++document)).c_str()));
        passwords.received(message(PasswordMessage::Ready{false}, c.origin, ("doc-" + std::to_string(++document)).c_str()));
        ASSERT_TRUE(offered()) << c.origin;
        passwords.answer(TabPasswords::Choice::save);
        EXPECT_EQ(passwords.offer.get() && passwords.offer.get()->confirmingInsecure, c.asksAgain) << c.origin;
        passwords.answer(TabPasswords::Choice::notNow);
    }
}

TEST_F(TabPasswordsTest, NothingIsOfferedWhenItShouldNotBe) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        PasswordMessage ready;
    };
    auto ready = [&](const char* origin, bool hasPassword, bool mainFrame = true) {
        return message(PasswordMessage::Ready{hasPassword}, origin, "doc-2", mainFrame);
    };
    const std::vector<Case> cases = {
        {"failed sign-in shows the form again", [] {}, ready("https://a.test/login", true)},
        {"private tab", [&] { tab.privateTab = true; }, ready("https://a.test/", false)},
        {"agent tab", [&] { tab.agent = true; }, ready("https://a.test/", false)},
        {"subframe of another origin", [] {}, ready("https://ads.test/", false, false)},
        {"90 seconds later", [&] { clock += 90s; }, ready("https://a.test/", false)},
        {"never for this site", [&] { manager.neverSave("a.test"); }, ready("https://a.test/", false)},
    };
    for (const auto& c : cases) {
        tab = FakeTab{};
        manager.allowSaving("a.test");
        TabPasswords fresh{tab, manager, addresses};
        fresh.clock = [this] { return clock; };
        clock = now();
        fresh.received(message(PasswordMessage::Submitted{"ada", "pw"}, "https://a.test/login", "doc-1"));
        c.arrange();
        fresh.received(c.ready);
        settle();
        EXPECT_FALSE(fresh.offer.get()) << c.name;
    }
}

TEST_F(TabPasswordsTest, ReadyWithin89SecondsAndFormGoneEvaluate) {
    signIn("https://a.test/login", "ada", "pw");
    clock += 89s;
    passwords.received(message(PasswordMessage::Ready{false}, "https://a.test/", "doc-2"));
    EXPECT_TRUE(offered());
    passwords.answer(TabPasswords::Choice::notNow);
    signIn("https://a.test/login", "bob", "pw");
    passwords.received(message(PasswordMessage::FormGone{}, "https://a.test/login", "doc-1"));
    ASSERT_TRUE(offered());
    EXPECT_EQ(passwords.offer.get()->username, "bob");
}

TEST_F(TabPasswordsTest, TwoStepSignInKeepsTheFirstStepsName) {
    for (auto [age, expected] : {std::pair{599s, "ada"}, std::pair{600s, ""}}) {
        TabPasswords fresh{tab, manager, addresses};
        Date at = now();
        fresh.clock = [&] { return at; };
        fresh.received(message(PasswordMessage::Identifier{"ada"}, "https://id.example.com/", "doc-0"));
        at += age;
        fresh.received(message(PasswordMessage::Submitted{"", "pw"}, "https://www.example.com/", "doc-1"));
        fresh.received(message(PasswordMessage::Ready{false}, "https://www.example.com/", "doc-2"));
        ASSERT_TRUE(testing::runUntil([&] { return fresh.offer.get().has_value(); }, 1000));
        EXPECT_EQ(fresh.offer.get()->username, expected) << age.count();
    }
}

TEST_F(TabPasswordsTest, CommitKeepsTheOfferWithinItsSite) {
    signIn("https://shop.example.com/login", "ada", "pw");
    passwords.received(message(PasswordMessage::Ready{false}, "https://shop.example.com/", "doc-2"));
    ASSERT_TRUE(offered());
    passwords.mainFrameCommitted("https://www.example.com/account");
    passwords.mainFrameCommitted("file:///home/ada/notes.html");
    passwords.mainFrameCommitted(std::nullopt);
    EXPECT_TRUE(passwords.offer.get());
    passwords.mainFrameCommitted("http://192.168.1.1/");
    EXPECT_FALSE(passwords.offer.get());
}

TEST_F(TabPasswordsTest, FocusListsAccountsAndFillsAskingOnce) {
    auto site = *LoginOrigin::fromURL("https://a.test");
    store->save(site, "zed", "pw-z");
    store->save(site, "ada", "pw-a");
    auto frame = std::make_shared<RecordingFrame>();
    auto focus = [&](PasswordFieldRole role, bool hasPassword, const char* token) {
        auto made = message(PasswordMessage::Focus{token, role, Rect{10, 20, 200, 30}, hasPassword}, "https://a.test/login", "doc-1");
        made.frame = frame;
        passwords.received(made);
        return testing::runUntil([&] { return passwords.autofill.get() && passwords.autofill.get()->field.token == token; }, 1000);
    };
    ASSERT_TRUE(focus(PasswordFieldRole::password, true, "t1"));
    ASSERT_EQ(passwords.autofill.get()->accounts.size(), 2u);
    EXPECT_EQ(passwords.autofill.get()->accounts[0].login.username, "ada");
    EXPECT_EQ(passwords.autofill.get()->anchor, (Rect{10, 20, 200, 30}));

    // Declined at the prompt: nothing filled.
    authenticator->answer = false;
    std::optional<bool> result;
    passwords.choose(passwords.autofill.get()->accounts[0], [&](bool ok) { result = ok; });
    ASSERT_TRUE(testing::runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_TRUE(tab.fills.empty());
    EXPECT_TRUE(tab.notices.empty()) << "a refusal is the user's own";

    // Nobody could ask: nothing filled, and the tab says why.
    authenticator->failure = DeviceOwnerAuthenticator::noAgent;
    ASSERT_TRUE(focus(PasswordFieldRole::password, true, "t1b"));
    result.reset();
    passwords.choose(passwords.autofill.get()->accounts[0], [&](bool ok) { result = ok; });
    ASSERT_TRUE(testing::runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_TRUE(tab.fills.empty());
    EXPECT_EQ(tab.notices, std::vector<std::string>{std::string("The password was not filled. ") + DeviceOwnerAuthenticator::noAgent});
    authenticator->failure.clear();

    authenticator->answer = true;
    authenticator->asked = 0;
    for (const char* token : {"t2", "t3"}) {
        ASSERT_TRUE(focus(PasswordFieldRole::password, true, token));
        result.reset();
        passwords.choose(passwords.autofill.get()->accounts[1], [&](bool ok) { result = ok; });
        ASSERT_TRUE(testing::runUntil([&] { return result.has_value(); }));
        EXPECT_TRUE(*result);
    }
    EXPECT_EQ(authenticator->asked, 1);
    ASSERT_EQ(tab.fills.size(), 2u);
    EXPECT_EQ(tab.fills[0].username, "zed");
    EXPECT_EQ(tab.fills[0].password, "pw-z");

    // A user-name step fills without asking, and its account leads the next list.
    manager.lock();
    ASSERT_TRUE(focus(PasswordFieldRole::username, false, "t4"));
    result.reset();
    passwords.choose(passwords.autofill.get()->accounts[1], [&](bool ok) { result = ok; });
    ASSERT_TRUE(testing::runUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(tab.fills.back().password);
    EXPECT_EQ(authenticator->asked, 1);
    ASSERT_TRUE(focus(PasswordFieldRole::password, true, "t5"));
    EXPECT_EQ(passwords.autofill.get()->accounts[0].login.username, "zed");

    // An account not in the shown list fills nothing.
    result.reset();
    passwords.choose(AutofillAccount{SavedLogin{site, "eve", {}, {}}, AutofillMatch::exact()}, [&](bool ok) { result = ok; });
    EXPECT_EQ(result, false);
    passwords.received(message(PasswordMessage::Blur{}, "https://a.test/login", "doc-1"));
    EXPECT_FALSE(passwords.autofill.get());
}

TEST_F(TabPasswordsTest, AFieldInAFrameOfAnotherOriginIsMarkedForTheList) {
    for (const char* url : {"https://a.test", "https://login.a.test:8443"})
        store->save(*LoginOrigin::fromURL(url), "ada", "pw");
    passwords.mainFrameCommitted("https://a.test/shop");
    struct Case {
        const char* why;
        const char* origin;
        bool mainFrame;
        bool otherOrigin;
    };
    const Case cases[] = {
        {"the page's own field", "https://a.test/login", true, false},
        {"a frame of the page's origin", "https://a.test/frame", false, false},
        {"a frame of another origin", "https://login.a.test:8443/frame", false, true},
    };
    int serial = 0;
    for (const auto& each : cases) {
        std::string token = "f" + std::to_string(++serial);
        passwords.received(message(PasswordMessage::Focus{token, PasswordFieldRole::password, Rect{}, true},
                                   each.origin, "doc-1", each.mainFrame));
        ASSERT_TRUE(testing::runUntil(
            [&] { return passwords.autofill.get() && passwords.autofill.get()->field.token == token; }, 1000))
            << each.why;
        EXPECT_EQ(passwords.autofill.get()->field.otherOrigin, each.otherOrigin) << each.why;
    }
}

TEST_F(TabPasswordsTest, StaleFocusAnswersAreDropped) {
    store->save(*LoginOrigin::fromURL("https://a.test"), "ada", "pw");
    auto first = std::make_shared<RecordingFrame>();
    auto report = message(PasswordMessage::Focus{"old", PasswordFieldRole::password, Rect{}, true}, "https://a.test/", "doc-1");
    report.frame = first;
    passwords.received(report);
    passwords.received(message(PasswordMessage::Focus{"new", PasswordFieldRole::password, Rect{}, true}, "https://a.test/", "doc-1"));
    ASSERT_TRUE(testing::runUntil([&] { return passwords.autofill.get().has_value(); }));
    settle();
    EXPECT_EQ(passwords.autofill.get()->field.token, "new");
    ASSERT_EQ(first->replies.size(), 1u);
    EXPECT_TRUE(first->replies[0].is_null());
}

TEST_F(TabPasswordsTest, NewPasswordFieldOffersAStrongPasswordAndFillsItWithoutAsking) {
    store->save(*LoginOrigin::fromURL("https://a.test"), "ada", "pw-a");
    auto frame = std::make_shared<RecordingFrame>();
    auto focus = [&](const char* token, PasswordRules rules) {
        auto made =
            message(PasswordMessage::Focus{token, PasswordFieldRole::newPassword, Rect{10, 20, 200, 30}, false, rules},
                    "https://a.test/join", "doc-1");
        made.frame = frame;
        passwords.received(made);
    };
    focus("n1", {std::nullopt, 12, ""});
    ASSERT_TRUE(passwords.autofill.get());
    EXPECT_TRUE(passwords.autofill.get()->accounts.empty()) << "a new password lists no saved accounts";
    ASSERT_TRUE(passwords.autofill.get()->strongPassword);
    std::string offered = *passwords.autofill.get()->strongPassword;
    EXPECT_EQ(offered.size(), 12u);

    std::optional<bool> result;
    passwords.useStrongPassword([&](bool ok) { result = ok; });
    ASSERT_TRUE(testing::runUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(authenticator->asked, 0);
    ASSERT_EQ(tab.fills.size(), 1u);
    EXPECT_TRUE(tab.fills[0].newPassword);
    EXPECT_EQ(tab.fills[0].password, offered);
    EXPECT_EQ(tab.fills[0].token, "n1");
    EXPECT_FALSE(passwords.autofill.get());

    // Rules no password keeps: no list, and the frame's report is answered.
    focus("n2", {30, 10, ""});
    EXPECT_FALSE(passwords.autofill.get());
    EXPECT_TRUE(frame->replies.back().is_null());
    result.reset();
    passwords.useStrongPassword([&](bool ok) { result = ok; });
    EXPECT_EQ(result, false);
    EXPECT_EQ(tab.fills.size(), 1u);
}

TEST(PasswordMessage, ParsesBodiesWithinLimits) {
    auto kind = [](const char* body) { return PasswordMessage::kindFrom(Json::parse(body)); };
    EXPECT_TRUE(std::holds_alternative<PasswordMessage::Submitted>(*kind(R"({"type":"submitted","username":"a","password":"p"})")));
    EXPECT_FALSE(kind(R"({"type":"submitted","username":"a","password":""})"));
    EXPECT_FALSE(kind(("{\"type\":\"submitted\",\"username\":\"a\",\"password\":\"" + std::string(4097, 'x') + "\"}").c_str()));
    EXPECT_FALSE(kind(R"({"type":"focus","token":"t","role":"username","rect":[1,2,3],"hasPassword":true})"));
    EXPECT_FALSE(kind(R"({"type":"focus","token":"t","role":"other","rect":[1,2,3,4],"hasPassword":true})"));
    auto focus = std::get<PasswordMessage::Focus>(*kind(R"({"type":"focus","token":"t","role":"password","rect":[1,2,3,4],"hasPassword":false})"));
    EXPECT_EQ(focus.rect, (Rect{1, 2, 3, 4}));
    // A new password field's rules; the engine's -1 is no limit.
    auto fresh = std::get<PasswordMessage::Focus>(*kind(
        R"({"type":"focus","token":"t","role":"newPassword","rect":[1,2,3,4],"minLength":-1,"maxLength":16,"pattern":"[a-z]+"})"));
    EXPECT_EQ(fresh.role, PasswordFieldRole::newPassword);
    EXPECT_EQ(fresh.rules, (PasswordRules{std::nullopt, 16, "[a-z]+"}));
    EXPECT_FALSE(kind(R"({"type":"unknown"})"));
    EXPECT_FALSE(kind(R"([1])"));
    EXPECT_FALSE(PasswordMessage::originFrom(Json::parse(R"({"origin":"null"})")));
    EXPECT_EQ(PasswordMessage::originFrom(Json::parse(R"({"origin":"http://127.0.0.1:8000"})"))->hostLabel(), "127.0.0.1:8000");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST_F(TabPasswordsTest, AddressFieldsListSavedAddressesAndASentNewAddressIsOffered) {
    SavedAddress home{.name = "Ada Lovelace", .street = "12 St James's Square", .city = "London"};
    bool saved = false;
    addresses.save(home, [&](Outcome<SavedAddress> outcome) { saved = outcome.ok(); });
    ASSERT_TRUE(testing::runUntil([&] { return saved; }));
    home = addresses.addresses.get().at(0);
    passwords.mainFrameCommitted("https://shop.test/checkout");

    passwords.received(message(PasswordMessage::Focus{"a1", PasswordFieldRole::address, Rect{}, false},
                               "https://shop.test/checkout", "doc-1"));
    ASSERT_TRUE(testing::runUntil([&] { return passwords.autofill.get().has_value(); }, 1000));
    EXPECT_TRUE(passwords.autofill.get()->accounts.empty());
    EXPECT_EQ(passwords.autofill.get()->addresses, std::vector<SavedAddress>{home});
    std::optional<bool> filled;
    passwords.chooseAddress(home, [&](bool ok) { filled = ok; });
    ASSERT_EQ(filled, true);
    ASSERT_EQ(tab.fills.size(), 1u);
    EXPECT_EQ(tab.fills[0].address, home);
    EXPECT_FALSE(tab.fills[0].password) << "no password goes with an address";
    EXPECT_EQ(authenticator->asked, 0) << "an address asks for no unlock";

    auto send = [&](SavedAddress address, const char* origin = "https://shop.test/checkout") {
        passwords.received(message(PasswordMessage::AddressSubmitted{std::move(address)}, origin, "doc-1"));
    };
    send(SavedAddress{.name = "ada lovelace", .city = "London"});
    settle();
    EXPECT_FALSE(passwords.addressOffer.get()) << "already saved";

    send(SavedAddress{.name = "Grace Hopper", .city = "Arlington"});
    ASSERT_TRUE(testing::runUntil([&] { return passwords.addressOffer.get().has_value(); }, 1000));
    passwords.mainFrameCommitted("https://www.shop.test/thanks");
    EXPECT_TRUE(passwords.addressOffer.get()) << "kept within its site";
    passwords.answerAddress(TabPasswords::Choice::save);
    ASSERT_TRUE(testing::runUntil([&] { return addresses.addresses.get().size() == 2; }, 1000));
    EXPECT_EQ(tab.notices.back(), "Address saved. Vesk offers it when you fill in an address form.");

    send(SavedAddress{.name = "Katherine Johnson", .city = "Hampton"});
    ASSERT_TRUE(testing::runUntil([&] { return passwords.addressOffer.get().has_value(); }, 1000));
    passwords.mainFrameCommitted("https://elsewhere.test/");
    EXPECT_FALSE(passwords.addressOffer.get()) << "gone with its site";
}

TEST_F(TabPasswordsTest, APrivateTabIsOfferedNoAddressAndSavesNone) {
    bool saved = false;
    addresses.save(SavedAddress{.name = "Ada Lovelace", .city = "London"},
                   [&](Outcome<SavedAddress> outcome) { saved = outcome.ok(); });
    ASSERT_TRUE(testing::runUntil([&] { return saved; }));
    tab.privateTab = true;
    auto frame = std::make_shared<RecordingFrame>();
    PasswordMessage focus =
        message(PasswordMessage::Focus{"a1", PasswordFieldRole::address, Rect{}, false}, "https://shop.test/", "doc-1");
    focus.frame = frame;
    passwords.received(focus);
    passwords.received(
        message(PasswordMessage::AddressSubmitted{SavedAddress{.name = "Grace Hopper", .city = "Arlington"}},
                "https://shop.test/", "doc-1"));
    settle();
    EXPECT_FALSE(passwords.autofill.get());
    EXPECT_EQ(frame->replies, std::vector<Json>{nullptr}) << "the page's report is answered with nothing";
    EXPECT_FALSE(passwords.addressOffer.get());
    EXPECT_EQ(addresses.addresses.get().size(), 1u);
}

}  // namespace
}  // namespace vesk
