// The password manager over a memory store, a fake authenticator and preferences in a temporary folder.

#include <algorithm>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "keyring_session.h"
#include "support/testing.h"

#include "core/files/preferences.h"
#include "core/passwords/device_owner.h"
#include "core/passwords/keyring_credential_store.h"
#include "core/passwords/password_csv.h"
#include "core/passwords/password_manager.h"

namespace vesk {
namespace {

// Stands in for the device-owner prompt and records how often and with what reason it was asked.
struct FakeAuthenticator : PasswordAuthenticating {
    bool answer = true;
    std::string failure;  // nobody could ask, when not empty
    int asked = 0;
    std::string lastReason;
    void authenticate(const std::string& reason, std::function<void(Outcome<bool>)> done) override {
        ++asked;
        lastReason = reason;
        // The callback runs before authenticate returns, and a set failure wins over answer. That
        // gives three outcomes: granted, refused, and an error sentence when nobody could be
        // asked.
        done(failure.empty() ? Outcome<bool>::success(answer) : Outcome<bool>::failure(failure));
    }
};

// A store whose listing can fail and whose saves of one account fail.
struct FlakyStore : MemoryCredentialStore {
    // Makes listing throw while the saved logins stay in the memory store, so a later reload can
    // succeed again.
    bool failListing = false;
    // Saving this user name throws an ordinary error, which costs an import only that row.
    std::string refusedAccount;
    std::string lockingAccount;  // its save finds the keyring locked again
    // Counts attempts, including those that throw.
    int saves = 0;
    std::vector<SavedLogin> allLogins() override {
        // The manager shows this as "Keyring: The collection is locked."
        if (failListing) throw CredentialStoreError::keyring(1, "The collection is locked.");
        return MemoryCredentialStore::allLogins();
    }
    CredentialSaveResult save(const LoginOrigin& origin, const std::string& username, const std::string& password) override {
        // Counted before the throws, so a test can tell a row that failed from a row that was
        // never tried.
        ++saves;
        if (username == refusedAccount) throw CredentialStoreError::keyring(2, "refused");
        if (username == lockingAccount) throw CredentialStoreError::locked();
        return MemoryCredentialStore::save(origin, username, password);
    }
};

// Turns a callback-style call into a plain return value by running the event loop until the
// callback has fired. T must be named at each call, because it cannot be deduced from a lambda.
template <class T>
T await(const std::function<void(std::function<void(T)>)>& start) {
    std::optional<T> result;
    // Only stores the value; the wait below notices it, whether the callback fires at once or
    // later from the loop.
    start([&](T value) { result = std::move(value); });
    EXPECT_TRUE(testing::runUntil([&] { return result.has_value(); }));
    return std::move(*result);
}

class PasswordManagerTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The folder must exist before the
    // preferences file path is formed, and the manager comes last because it takes the three
    // members above it.
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::shared_ptr<FlakyStore> store = std::make_shared<FlakyStore>();
    std::shared_ptr<FakeAuthenticator> authenticator = std::make_shared<FakeAuthenticator>();
    // The last argument takes the lock events; with none, only an explicit lock() call in a test
    // locks this manager again.
    PasswordManager manager{store, authenticator, preferences, nullptr};

    LoginOrigin origin(const char* url) { return *LoginOrigin::fromURL(url); }
    // Waits for the reload to finish, because logins and problem are read right afterwards.
    void reload() {
        bool done = false;
        manager.reload([&] { done = true; });
        ASSERT_TRUE(testing::runUntil([&] { return done; }));
    }
    // Returns what the manager would ask after a form was sent, or nothing when there is no reason
    // to ask.
    std::optional<PasswordOffer> offer(const char* url, const char* user, const char* password) {
        PasswordSubmission submission{origin(url), user, password, true, "doc", now()};
        return await<std::optional<PasswordOffer>>([&](auto done) { manager.offer(submission, done); });
    }
    // Goes through the same file reading, parsing and saving as a real import, with only the store
    // replaced.
    Outcome<PasswordManager::ImportSummary> import(const std::filesystem::path& file) {
        return await<Outcome<PasswordManager::ImportSummary>>([&](auto done) { manager.importCSV(file, done); });
    }
};

TEST_F(PasswordManagerTest, OffersOnlyWhatIsNewOrChanged) {
    // Written straight to the store without a reload, so the offers below must take the stored
    // password into account, not just the manager's loaded list.
    store->save(origin("https://a.test"), "ada", "same");
    // An empty password is never worth saving, even though it differs from the stored one.
    EXPECT_FALSE(offer("https://a.test", "ada", ""));
    EXPECT_FALSE(offer("https://a.test", "ada", "same"));
    auto changed = offer("https://a.test", "ada", "other");
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->isUpdate);
    EXPECT_EQ(changed->question(), "Update the saved password for ada on a.test?");
    auto fresh = offer("http://127.0.0.1:8080/login", "bob", "pw");
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->isUpdate);
    // The question drops scheme and path but keeps the port, so /login does not appear.
    EXPECT_EQ(fresh->question(), "Save password for 127.0.0.1:8080?");
    // The description, which may end up in logs, carries the site and user name but not the
    // password.
    EXPECT_EQ(fresh->description(), "PasswordOffer(http://127.0.0.1:8080, bob, update: false)");
    // Changes only the wording of the question; the offer itself stays the same.
    fresh->confirmingInsecure = true;
    EXPECT_EQ(fresh->question(), "127.0.0.1:8080 is not secure: this password was sent unencrypted. Save it anyway?");

    manager.neverSave("a.test");
    // Repeated on purpose: the list must hold the host once.
    manager.neverSave("a.test");
    EXPECT_EQ(manager.neverSaved.get(), std::vector<std::string>{"a.test"});
    // The list is keyed by host, so it silences any account on that site, including one not seen
    // before.
    EXPECT_FALSE(offer("https://a.test", "carol", "pw"));
    // Removing a host that is not listed must do no harm and leave a.test in place.
    manager.allowSaving("b.test");
    manager.allowSaving("a.test");
    EXPECT_TRUE(manager.neverSaved.get().empty());
    // The fallback {"x"} would come back if the key were absent, so an empty result shows that the
    // emptied list itself was stored.
    EXPECT_EQ(preferences.get<std::vector<std::string>>(PasswordManager::neverSaveKey, {"x"}), std::vector<std::string>{});
}

TEST_F(PasswordManagerTest, AccountsMatchSchemePortAndSite) {
    // Deliberately unsorted, with user names in mixed case, so that the expected order cannot come
    // from the order of this list.
    const std::vector<SavedLogin> logins = {
        {origin("http://shop.example.com"), "Zed", {}, {}},
        {origin("https://shop.example.com"), "ada", {}, {}},
        {origin("https://login.example.com"), "Bob", {}, {}},
        {origin("https://shop.example.com:8443"), "ported", {}, {}},
        {origin("https://other.test"), "eve", {}, {}},
        {origin("https://alice.github.io"), "gh", {}, {}},
    };
    // Flattens the matches into one string: the bare user name for an exact match, and name@host
    // for one from a related host.
    auto ids = [&](const char* page) {
        std::string text;
        for (const auto& account : PasswordManager::accounts(origin(page), logins)) {
            text += account.login.username + (account.match.kind == AutofillMatch::Kind::exact ? "" : "@" + account.match.host) + " ";
        }
        return text;
    };
    // An https page gets its own login first, then the http login of the same host, then the login
    // of a sibling host under example.com, marked with its host.
    EXPECT_EQ(ids("https://shop.example.com/login"), "ada Zed Bob@login.example.com ");
    // The reverse does not hold: an unencrypted page is not offered logins saved for https.
    EXPECT_EQ(ids("http://shop.example.com"), "Zed ");
    // A different port is a different place. The logins on the default port stay out here, just as
    // "ported" stays out above.
    EXPECT_EQ(ids("https://shop.example.com:8443"), "ported ");
    // github.io is a public suffix, so alice and bob are separate sites although they share a
    // parent domain.
    EXPECT_EQ(ids("https://bob.github.io"), "");
    EXPECT_EQ(ids("http://127.0.0.1"), "");
}

TEST_F(PasswordManagerTest, ReloadKeepsLoginsOnFailureAndSorts) {
    // Saved in the reverse of the expected order, so the sorting has to come from the reload.
    store->save(origin("https://b.test"), "ada", "1");
    store->save(origin("https://a.test"), "zed", "2");
    store->save(origin("http://a.test"), "zed", "3");
    reload();
    ASSERT_EQ(manager.logins.get().size(), 3u);
    EXPECT_EQ(manager.logins.get()[0].id(), "http://a.test|zed");
    EXPECT_EQ(manager.logins.get()[2].id(), "https://b.test|ada");
    store->failListing = true;
    reload();
    // A failed listing must not look like an empty keyring: the three logins stay and the reason
    // goes into problem.
    EXPECT_EQ(manager.logins.get().size(), 3u);
    EXPECT_EQ(manager.problem.get(), "Keyring: The collection is locked.");
    store->failListing = false;
    reload();
    // The next successful reload clears the message.
    EXPECT_FALSE(manager.problem.get());
}

TEST_F(PasswordManagerTest, ReadingAndChangingAskOnceUntilLocked) {
    store->save(origin("https://a.test"), "ada", "secret-1");
    SavedLogin login{origin("https://a.test"), "ada", {}, {}};
    // The owner is asked and declines, which is different from being unable to ask.
    authenticator->answer = false;
    auto refused = await<Outcome<std::string>>([&](auto done) { manager.password(login, "show a saved password", done); });
    EXPECT_FALSE(refused.ok());
    // An empty error marks a refusal, so the caller can stay silent instead of showing a message.
    EXPECT_TRUE(refused.error.empty());
    auto unchanged = await<Outcome<bool>>([&](auto done) { manager.update(login, "ada", "new", done); });
    // For a change, a refusal is a successful outcome holding false, unlike the failure with an
    // empty error that reading gives.
    EXPECT_EQ(unchanged.value, false);
    EXPECT_EQ(authenticator->lastReason, "change a saved password");
    // Read directly from the store, past the manager's check.
    EXPECT_EQ(store->password(login), "secret-1");

    authenticator->answer = true;
    // The refused attempts above were counted too, so the count starts over.
    authenticator->asked = 0;
    for (int i = 0; i < 2; ++i) {
        auto shown = await<Outcome<std::string>>([&](auto done) { manager.password(login, "show a saved password", done); });
        EXPECT_EQ(shown.value, "secret-1");
    }
    // The first read unlocks the manager and the second relies on that, so two reads ask once.
    EXPECT_EQ(authenticator->asked, 1);
    manager.lock();
    auto again = await<Outcome<std::string>>([&](auto done) { manager.password(login, "copy a saved password", done); });
    // Locking again costs exactly one more question.
    EXPECT_EQ(authenticator->asked, 2);

    // Nobody could ask: reading and changing carry the sentence, and nothing unlocks.
    manager.lock();
    authenticator->failure = DeviceOwnerAuthenticator::noAgent;
    auto unasked = await<Outcome<std::string>>([&](auto done) { manager.password(login, "show a saved password", done); });
    EXPECT_EQ(unasked.error, DeviceOwnerAuthenticator::noAgent);
    auto unsaved = await<Outcome<bool>>([&](auto done) { manager.update(login, "ada", "new", done); });
    EXPECT_EQ(unsaved.error, DeviceOwnerAuthenticator::noAgent);
    // A failure to ask must not count as a grant, even though the fake's answer is still true.
    EXPECT_FALSE(manager.isUnlocked.get());
    EXPECT_EQ(store->password(login), "secret-1");
    authenticator->failure.clear();

    // With the failure cleared, the owner check passes, so this error comes from the missing login
    // rather than from the check.
    auto gone = await<Outcome<std::string>>([&](auto done) {
        manager.password(SavedLogin{origin("https://a.test"), "nobody", {}, {}}, "show a saved password", done);
    });
    EXPECT_EQ(gone.error, "This password is no longer saved.");
}

TEST_F(PasswordManagerTest, ImportsChromeAndQuotedFirefoxExports) {
    testing::writeFile(folder / "chrome.csv",
                       "name,url,username,password,note\n"
                       "a.test,https://a.test/login,ada,pw-a,\n"
                       "b.test,https://b.test/,bob,pw-b,hello\n"
                       "app,android://hash@com.example/,carl,pw-c,\n");
    // The last password is written as "p,w""": the doubled quote stands for one quote and the
    // third closes the cell, giving p,w".
    testing::writeFile(folder / "firefox.csv",
                       "\"url\",\"username\",\"password\",\"httpRealm\",\"formActionOrigin\",\"guid\",\"timeCreated\","
                       "\"timeLastUsed\",\"timePasswordChanged\"\r\n"
                       "\"https://a.test\",\"ada\",\"pw-a2\",,\"https://a.test\",\"{1}\",\"1\",\"1\",\"1\"\r\n"
                       "\"https://c.test:8443\",\"dora\",\"p,w\"\"\",,\"\",\"{2}\",\"1\",\"1\",\"1\"\r\n");
    auto chrome = import(folder / "chrome.csv");
    ASSERT_TRUE(chrome.ok()) << chrome.error;
    EXPECT_EQ(chrome.value->sentence(), "Imported 2 passwords. 1 row was not a website login.");
    // The import refreshes the published list itself; no reload is called here.
    EXPECT_EQ(manager.logins.get().size(), 2u);
    auto again = import(folder / "chrome.csv");
    // The same file again changes nothing: both logins already hold these passwords, and the
    // android row is counted anew.
    EXPECT_EQ(again.value->sentence(), "Imported 0 passwords. 2 were already saved. 1 row was not a website login.");

    auto firefox = import(folder / "firefox.csv");
    ASSERT_TRUE(firefox.ok()) << firefox.error;
    // The sentence adds new and changed logins together: dora is new, and ada goes from pw-a to
    // pw-a2.
    EXPECT_EQ(firefox.value->sentence(), "Imported 2 passwords.");
    // Tells the two kinds apart: one added, one updated. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ((PasswordManager::ImportSummary{firefox.value->added, firefox.value->updated, 0, 0, 0}),
              (PasswordManager::ImportSummary{1, 1, 0, 0, 0}));
    EXPECT_EQ(store->password(SavedLogin{origin("https://c.test:8443"), "dora", {}, {}}), "p,w\"");
    EXPECT_EQ(store->password(SavedLogin{origin("https://a.test"), "ada", {}, {}}), "pw-a2");

    store->refusedAccount = "eve";
    testing::writeFile(folder / "refused.csv", "url,username,password\nhttps://e.test,eve,1\nhttps://e.test,fay,2\n");
    auto refused = import(folder / "refused.csv");
    // One failing row does not stop the import: eve is refused and fay, after her, is still saved.
    EXPECT_EQ(refused.value->sentence(), "Imported 1 password. 1 could not be saved.");
    EXPECT_FALSE(refused.value->savedEveryRow());
    // Skipped rows count against this as well as failed ones, so it is true only when the file
    // holds nothing that the store lacks.
    EXPECT_FALSE(chrome.value->savedEveryRow()) << "a row that is not a login stays only in the file";
    EXPECT_TRUE(firefox.value->savedEveryRow());

    // Locked again mid-import: the rows after it are not tried, so nothing asks again.
    store->lockingAccount = "hal";
    testing::writeFile(folder / "locking.csv",
                       "url,username,password\nhttps://g.test,gus,1\nhttps://h.test,hal,2\nhttps://i.test,ivy,3\n");
    // Earlier imports in this test raised the counter.
    store->saves = 0;
    auto locking = import(folder / "locking.csv");
    // The two are hal, whose save found the keyring locked, and ivy, who was not tried.
    EXPECT_EQ(locking.value->sentence(), "Imported 1 password. 2 could not be saved.");
    // Attempts for gus and hal only; a third would mean the import went on after the lock.
    EXPECT_EQ(store->saves, 2);
}

// The real keyring, locked: the import asks to unlock it once, and a dismissed prompt saves nothing.
TEST(KeyringImport, ALockedKeyringAsksOnceAndADismissedPromptImportsNothing) {
    // Without a working keyring session the rest would fail for unrelated reasons, so the test
    // stops here and prints the cause.
    ASSERT_TRUE(testing::keyringSession().failure.empty()) << testing::keyringSession().failure;
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    auto store = std::make_shared<KeychainCredentialStore>();
    PasswordManager manager{store, std::make_shared<FakeAuthenticator>(), preferences, nullptr};
    testing::writeFile(folder / "firefox.csv",
                       "url,username,password\nhttps://locked-a.test,ada,1\nhttps://locked-b.test,bob,2\n");
    {
        // Lives only inside this block, so the second import below meets an unlocked keyring.
        testing::LockedKeyring keyring;
        ASSERT_TRUE(keyring.locked());
        auto imported = await<Outcome<PasswordManager::ImportSummary>>(
            [&](auto done) { manager.importCSV(folder / "firefox.csv", done); });
        keyring.drain();
        // Two rows need saving, so a prompt for each row would show up here as 2.
        EXPECT_EQ(keyring.prompts(), 1) << "one prompt for the whole file";
        ASSERT_FALSE(imported.ok());
        EXPECT_EQ(imported.error,
                  "The keyring stayed locked, so no passwords were imported. Import again and unlock the keyring when "
                  "asked.");
    }
    // Looks only for this test's own hosts, since other tests save to the same real store.
    auto logins = store->allLogins();
    EXPECT_TRUE(std::none_of(logins.begin(), logins.end(),
                             [](const SavedLogin& login) { return login.origin.host.starts_with("locked-"); }));

    // Unlocked, the same file imports whole and may go.
    auto again = await<Outcome<PasswordManager::ImportSummary>>(
        [&](auto done) { manager.importCSV(folder / "firefox.csv", done); });
    ASSERT_TRUE(again.ok()) << again.error;
    // Both rows count as newly added, which also confirms that the dismissed attempt had stored
    // neither.
    EXPECT_EQ(again.value->sentence(), "Imported 2 passwords.");
    EXPECT_TRUE(again.value->savedEveryRow());
}

TEST_F(PasswordManagerTest, ExportsAfterTheOwnerCheckIntoAnOwnerOnlyFileTheImportReads) {
    // A comma, a quote and a line break, so that the file only reads back correctly if its cells
    // are quoted.
    store->save(origin("https://a.test"), "ada", "p,w\"1");
    store->save(origin("http://127.0.0.1:8080"), "bob", "line\nbreak");
    auto file = folder / "exported.csv";
    // The outcome has three forms: an error, success with no count when the owner declines, and
    // success with the number of logins written.
    auto exportTo = [&](const std::filesystem::path& target) {
        return await<Outcome<std::optional<int>>>([&](auto done) { manager.exportCSV(target, done); });
    };

    authenticator->answer = false;
    auto refused = exportTo(file);
    // Declining is not an error, so there is no message to show.
    ASSERT_TRUE(refused.ok());
    EXPECT_EQ(*refused.value, std::nullopt);
    EXPECT_EQ(authenticator->lastReason, "export saved passwords");
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing written without the owner";

    authenticator->answer = true;
    // An existing file that others can read is the harder case: the export must replace the
    // content and also tighten the mode from 0644.
    testing::writeFile(file, "older content");
    ::chmod(file.c_str(), 0644);
    auto written = exportTo(file);
    ASSERT_TRUE(written.ok()) << written.error;
    EXPECT_EQ(*written.value, 2);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask keeps only the permission bits; st_mode also holds the file type.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Read back into an empty store: the same logins and passwords.
    auto other = std::make_shared<MemoryCredentialStore>();
    // A second manager over an empty store, so that whatever is found there can only have come
    // from the file.
    PasswordManager reader{other, authenticator, preferences, nullptr};
    auto imported = await<Outcome<PasswordManager::ImportSummary>>([&](auto done) { reader.importCSV(file, done); });
    ASSERT_TRUE(imported.ok()) << imported.error;
    EXPECT_EQ(imported.value->sentence(), "Imported 2 passwords.");
    EXPECT_EQ(other->password(SavedLogin{origin("https://a.test"), "ada", {}, {}}), "p,w\"1");
    EXPECT_EQ(other->password(SavedLogin{origin("http://127.0.0.1:8080"), "bob", {}, {}}), "line\nbreak");

    // A folder where the file would go: a sentence, nothing left beside it, and the earlier export stays.
    auto taken = folder / "taken.csv";
    // A directory cannot be replaced by a file, so the export fails at its target even though the
    // folder around it is writable.
    std::filesystem::create_directory(taken);
    auto failed = exportTo(taken);
    // rfind with position 0 tests for a prefix. The reason between the prefix and the ending is
    // left unchecked, as its wording comes from the system.
    EXPECT_EQ(failed.error.rfind("The passwords could not be exported: taken.csv: ", 0), 0u) << failed.error;
    EXPECT_TRUE(failed.error.ends_with(". Choose another folder and export again.")) << failed.error;
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    // A leftover temporary file would hold passwords in plain text.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        EXPECT_FALSE(entry.path().extension() == ".tmp") << entry.path() << " stays";
    EXPECT_NE(testing::readFile(file).find("line\nbreak"), std::string::npos);

    // Nobody could ask: the sentence, and no file.
    manager.lock();
    // The fake looks at failure first, so its answer, still true, does not matter.
    authenticator->failure = DeviceOwnerAuthenticator::noAgent;
    EXPECT_EQ(exportTo(folder / "unasked.csv").error, DeviceOwnerAuthenticator::noAgent);
    EXPECT_FALSE(std::filesystem::exists(folder / "unasked.csv"));
}

// The real keyring: what it holds comes out, and the file imports back as it was.
TEST(KeyringExport, ExportsWhatTheKeyringHolds) {
    ASSERT_TRUE(testing::keyringSession().failure.empty()) << testing::keyringSession().failure;
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    auto store = std::make_shared<KeychainCredentialStore>();
    PasswordManager manager{store, std::make_shared<FakeAuthenticator>(), preferences, nullptr};
    auto site = *LoginOrigin::fromURL("https://export-keyring.test:8443");
    // Comma, quote and line break again, this time stored in the real keyring and not in memory.
    store->save(site, "kim", "k,\"ey\nring");
    auto file = folder / "keyring.csv";
    auto written = await<Outcome<std::optional<int>>>([&](auto done) { manager.exportCSV(file, done); });
    ASSERT_TRUE(written.ok()) << written.error;
    auto entries = PasswordCSV::parse(testing::readFile(file)).entries;
    // Compared with the count the export reported and not a fixed number, because the keyring may
    // hold logins from other tests. The fallback -1 can never equal a size, so a missing count
    // fails.
    EXPECT_EQ(static_cast<int>(entries.size()), written.value->value_or(-1));
    // Searched for by site, since its place among the other logins is not known.
    auto kim = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.origin == site; });
    ASSERT_NE(kim, entries.end());
    EXPECT_EQ(kim->username, "kim");
    EXPECT_EQ(kim->password, "k,\"ey\nring");
    // Cleans up, because the keyring outlives this test.
    store->remove(SavedLogin{site, "kim", {}, {}});
}

TEST_F(PasswordManagerTest, ImportRefusesFifosHugeFilesAndNonExports) {
    // The same sentence parse throws; files turned away before parsing must give it too.
    const std::string refusal = "This file is not a password export. Choose the CSV file that Chrome or Firefox saved.";
    auto fifo = folder / "pipe.csv";
    // Opening a pipe for reading normally blocks until a writer appears, so an import that simply
    // opened the path would hang here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto fromFifo = import(fifo);  // must answer although nobody writes to the pipe
    EXPECT_EQ(fromFifo.error, refusal);

    auto huge = folder / "huge.csv";
    {
        std::string header = "url,username,password\n";
        // A valid 22-byte row, so the size is the only reason to refuse this file.
        std::string row = "https://a.test,ada,pw\n";
        testing::writeFile(huge, header);
        // Opened for appending, so that the header stays the first line.
        FILE* file = std::fopen(huge.c_str(), "a");
        ASSERT_NE(file, nullptr);
        std::string block;
        while (block.size() < (1u << 20)) block += row;
        // Each block is just over 1 MiB, which makes the file a little more than 70 MiB.
        for (int i = 0; i < 70; ++i) std::fwrite(block.data(), 1, block.size(), file);
        std::fclose(file);
    }
    EXPECT_EQ(import(huge).error, refusal);
    EXPECT_EQ(import(folder.path()).error, refusal);  // a folder
    testing::writeFile(folder / "notes.csv", "title,body\nx,y\n");
    EXPECT_EQ(import(folder / "notes.csv").error, refusal);
    // A missing file gets its own message, since choosing another kind of export would not help.
    EXPECT_NE(import(folder / "missing.csv").error.find("could not be read"), std::string::npos);
    // None of the refused files may leave a login behind, not even the large one with its valid
    // rows.
    EXPECT_TRUE(store->allLogins().empty());
}

TEST_F(PasswordManagerTest, ImportReadsLatin1) {
    // The byte F6 is ö in Latin-1 and is not valid UTF-8 before an r, so the text cannot be read
    // as UTF-8.
    testing::writeFile(folder / "latin1.csv", "url,username,password\nhttps://a.test,j\xF6rg,pw\n");
    ASSERT_TRUE(import(folder / "latin1.csv").ok());
    // The name arrives converted to UTF-8, where ö is the two bytes C3 B6.
    EXPECT_EQ(manager.logins.get().at(0).username, "j\xC3\xB6rg");
}

TEST(LockEvents, ScreenSaverSignalLocksPasswords) {
    ASSERT_TRUE(testing::keyringSession().failure.empty()) << testing::keyringSession().failure;
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    auto events = std::make_shared<LockEvents>();
    events->start(true);
    auto authenticator = std::make_shared<FakeAuthenticator>();
    // The only manager here that is given lock events; the signal has to reach it through them.
    PasswordManager manager{std::make_shared<MemoryCredentialStore>(), authenticator, preferences, events};
    bool unlocked = false;
    // The flag is read right after this call without running the loop, which works because the
    // fake answers at once.
    manager.unlock("show a saved password", [&](Outcome<bool> granted) { unlocked = granted.value.value_or(false); });
    ASSERT_TRUE(unlocked && manager.isUnlocked.get());
    // The subscription is made once the bus connection is up; keep emitting until it is heard.
    bool heard = testing::runUntil(
        [&] {
            testing::runInSession("gdbus emit --session --object-path /org/freedesktop/ScreenSaver "
                                  "--signal org.freedesktop.ScreenSaver.ActiveChanged false >/dev/null 2>&1");
            // A signal carrying false means the screen saver has ended, and that must not lock
            // anything.
            EXPECT_TRUE(manager.isUnlocked.get());
            testing::runInSession("gdbus emit --session --object-path /org/freedesktop/ScreenSaver "
                                  "--signal org.freedesktop.ScreenSaver.ActiveChanged true >/dev/null 2>&1");
            // Lets the event loop deliver the signal before the state is looked at.
            testing::spin(50);
            return !manager.isUnlocked.get();
        },
        5000);
    // False when the time limit passed with the manager still unlocked.
    EXPECT_TRUE(heard);
}

}  // namespace
}  // namespace vesk
