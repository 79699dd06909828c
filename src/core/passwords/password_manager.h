#pragma once
// The app-wide model of saved passwords: publishes the logins, the never-save sites, the last load
// problem and whether passwords are unlocked; decides what a page is offered; guards reading and
// changing a password behind the device owner's authentication. Main thread; every store call runs
// on a background thread and answers on the main loop.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/passwords/credential_store.h"
#include "core/passwords/password_records.h"

namespace vesk {

class Preferences;
class LockEvents;

class PasswordAuthenticating {
public:
    virtual ~PasswordAuthenticating() = default;
    // Answers on the main loop: true when the user proved to be the device owner, false when they did
    // not; the sentence saying why when nobody could ask them.
    virtual void authenticate(const std::string& reason, std::function<void(Outcome<bool>)> done) = 0;
};

class PasswordManager {
public:
    struct ImportSummary {
        int added = 0;
        int updated = 0;
        int unchanged = 0;
        int skipped = 0;
        int failed = 0;
        std::string sentence() const;
        // Every row of the file is in the store: only then may the file go.
        bool savedEveryRow() const { return failed == 0 && skipped == 0; }
        bool operator==(const ImportSummary&) const = default;
    };

    static constexpr const char* neverSaveKey = "VeskPasswordsNeverSave";
    // Files larger than this are not read by an import.
    static constexpr std::uintmax_t importLimit = 64u << 20;

    // `lockEvents` may be null: the unlock then lasts for the manager's life.
    PasswordManager(std::shared_ptr<CredentialStore> store, std::shared_ptr<PasswordAuthenticating> authenticator,
                    Preferences& preferences, std::shared_ptr<LockEvents> lockEvents);
    ~PasswordManager();
    PasswordManager(const PasswordManager&) = delete;
    PasswordManager& operator=(const PasswordManager&) = delete;

    // Over the keyring in normal runs; over a memory store and its own preferences in test runs.
    static PasswordManager& shared();

    Published<std::vector<SavedLogin>> logins;
    Published<std::vector<std::string>> neverSaved;
    Published<std::optional<std::string>> problem;
    Published<bool> isUnlocked{false};
    bool loaded() const { return loaded_; }

    void reload(std::function<void()> done = {});
    void accounts(const LoginOrigin& origin, std::function<void(std::vector<AutofillAccount>)> done);
    static std::vector<AutofillAccount> accounts(const LoginOrigin& origin, const std::vector<SavedLogin>& logins);
    void offer(const PasswordSubmission& submission, std::function<void(std::optional<PasswordOffer>)> done);
    void save(const PasswordOffer& offer, std::function<void(Outcome<CredentialSaveResult>)> done);
    void neverSave(const std::string& site);
    void allowSaving(const std::string& site);
    // As `PasswordAuthenticating::authenticate`; at once true while unlocked.
    void unlock(const std::string& reason, std::function<void(Outcome<bool>)> done);
    // No value and no error when the user did not unlock; the authenticator's sentence when nobody
    // could ask.
    void password(const SavedLogin& login, const std::string& reason, std::function<void(Outcome<std::string>)> done);
    // The value is false when the user did not unlock; an error as for `password`.
    void update(const SavedLogin& login, const std::string& username, const std::string& password,
                std::function<void(Outcome<bool>)> done);
    void remove(const SavedLogin& login, std::function<void(Outcome<Done>)> done);
    void importCSV(const std::filesystem::path& file, std::function<void(Outcome<ImportSummary>)> done);
    // After the owner check, every saved login with its password into `file` (mode 0600, replaced
    // whole). The value is the number written, or nothing when the user did not unlock; nothing is
    // written when any password cannot be read.
    void exportCSV(const std::filesystem::path& file, std::function<void(Outcome<std::optional<int>>)> done);

    // Passwords lock again (a lock event).
    void lock();

    // Reads a chosen export: a regular file of at most `importLimit` bytes, without waiting on it.
    // Throws the parser's error for anything else, and a sentence when it cannot be read.
    static std::string readExport(const std::filesystem::path& file);

private:
    template <class Work, class Finish>
    void background(Work work, Finish finish);
    void writeNeverSaved();

    std::shared_ptr<CredentialStore> store_;
    std::shared_ptr<PasswordAuthenticating> authenticator_;
    Preferences& preferences_;
    std::shared_ptr<LockEvents> lockEvents_;
    Subscriptions lockConnection_;
    bool loaded_ = false;
    Lifetime life_;
};

}  // namespace vesk
