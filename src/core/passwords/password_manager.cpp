#include "core/passwords/password_manager.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/files/library_paths.h"
#include "core/files/preferences.h"
#include "core/files/private_files.h"
#include "core/passwords/device_owner.h"
#include "core/passwords/keyring_credential_store.h"
#include "core/passwords/password_csv.h"
#include "core/passwords/registrable_domain.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

template <class T>
Outcome<T> attempt(const std::function<T()>& work) {
    try {
        return Outcome<T>::success(work());
    } catch (const std::exception& error) {
        return Outcome<T>::failure(error.what());
    }
}

std::string plural(int count, const std::string& one, const std::string& many) {
    return count == 1 ? one : std::to_string(count) + many;
}

// One unlock for the whole import; a keyring left locked saves nothing.
void unlockForImport(CredentialStore& store) {
    try {
        store.unlock();
    } catch (const CredentialStoreError& error) {
        if (error.kind() != CredentialStoreError::Kind::locked) throw;
        throw std::runtime_error(
            "The keyring stayed locked, so no passwords were imported. Import again and unlock the keyring when "
            "asked.");
    }
}

}  // namespace

std::string PasswordManager::ImportSummary::sentence() const {
    int imported = added + updated;
    std::string text = imported == 1 ? "Imported 1 password." : "Imported " + std::to_string(imported) + " passwords.";
    if (unchanged > 0) text += " " + std::to_string(unchanged) + " were already saved.";
    if (skipped > 0) text += " " + plural(skipped, "1 row was not a website login.", " rows were not website logins.");
    if (failed > 0) text += " " + plural(failed, "1 could not be saved.", " could not be saved.");
    return text;
}

PasswordManager::PasswordManager(std::shared_ptr<CredentialStore> store, std::shared_ptr<PasswordAuthenticating> authenticator,
                                 Preferences& preferences, std::shared_ptr<LockEvents> lockEvents)
    : store_(std::move(store)), authenticator_(std::move(authenticator)), preferences_(preferences), lockEvents_(std::move(lockEvents)) {
    auto sites = preferences_.get<std::vector<std::string>>(neverSaveKey, {});
    std::sort(sites.begin(), sites.end());
    neverSaved.set(std::move(sites));
    if (lockEvents_) lockConnection_ += lockEvents_->locked().connect([this] { lock(); });
}

PasswordManager::~PasswordManager() { life_.end(); }

PasswordManager& PasswordManager::shared() {
    static PasswordManager* manager = [] {
        auto authenticator = std::make_shared<DeviceOwnerAuthenticator>();
        if (library_paths::isTestRun()) {
            auto name = "vesk-test-passwords-" + std::to_string(::getpid()) + ".json";
            static Preferences preferences(library_paths::testSupport() / name);
            return new PasswordManager(std::make_shared<MemoryCredentialStore>(), authenticator, preferences, nullptr);
        }
        auto events = std::make_shared<LockEvents>();
        events->start();
        return new PasswordManager(std::make_shared<KeychainCredentialStore>(library_paths::profile()), authenticator,
                                   Preferences::shared(), events);
    }();
    return *manager;
}

template <class Work, class Finish>
void PasswordManager::background(Work work, Finish finish) {
    auto alive = life_.watch();
    std::thread([work = std::move(work), finish = std::move(finish), alive]() mutable {
        auto result = std::make_shared<decltype(work())>(work());
        main_loop::post(alive.guard([finish = std::move(finish), result]() mutable { finish(std::move(*result)); }));
    }).detach();
}

void PasswordManager::reload(std::function<void()> done) {
    background([store = store_] { return attempt<std::vector<SavedLogin>>([&] { return store->allLogins(); }); },
               [this, done = std::move(done)](Outcome<std::vector<SavedLogin>> outcome) {
                   loaded_ = true;
                   if (outcome.ok()) {
                       auto sorted = std::move(*outcome.value);
                       std::stable_sort(sorted.begin(), sorted.end(), [](const SavedLogin& a, const SavedLogin& b) {
                           return std::tie(a.origin.host, a.username, a.origin.scheme) <
                                  std::tie(b.origin.host, b.username, b.origin.scheme);
                       });
                       logins.set(std::move(sorted));
                       problem.set(std::nullopt);
                   } else {
                       problem.set(outcome.error);
                   }
                   if (done) done();
               });
}

std::vector<AutofillAccount> PasswordManager::accounts(const LoginOrigin& origin, const std::vector<SavedLogin>& logins) {
    auto site = RegistrableDomain::of(origin.host);
    std::vector<AutofillAccount> found;
    for (const auto& login : logins) {
        if (login.origin.port != origin.port) continue;
        bool schemeFits = login.origin.scheme == origin.scheme || (login.origin.scheme != "https" && origin.scheme == "https");
        if (!schemeFits) continue;
        if (login.origin.host == origin.host) {
            found.push_back({login, AutofillMatch::exact()});
        } else if (site && RegistrableDomain::of(login.origin.host) == site) {
            found.push_back({login, AutofillMatch::sameSite(login.origin.host)});
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const AutofillAccount& a, const AutofillAccount& b) {
        bool aExact = a.match.kind == AutofillMatch::Kind::exact;
        bool bExact = b.match.kind == AutofillMatch::Kind::exact;
        if (aExact != bExact) return aExact;
        std::string aName = unicode::lowercased(a.login.username);
        std::string bName = unicode::lowercased(b.login.username);
        return std::tie(aName, a.login.origin.host) < std::tie(bName, b.login.origin.host);
    });
    return found;
}

void PasswordManager::accounts(const LoginOrigin& origin, std::function<void(std::vector<AutofillAccount>)> done) {
    if (loaded_) {
        done(accounts(origin, logins.get()));
        return;
    }
    reload([this, origin, done = std::move(done)] { done(accounts(origin, logins.get())); });
}

void PasswordManager::offer(const PasswordSubmission& submission, std::function<void(std::optional<PasswordOffer>)> done) {
    const auto& never = neverSaved.get();
    if (submission.password.empty() || std::find(never.begin(), never.end(), submission.origin.host) != never.end()) {
        done(std::nullopt);
        return;
    }
    SavedLogin login{submission.origin, submission.username, std::nullopt, std::nullopt};
    background([store = store_, login] { return attempt<std::string>([&] { return store->password(login); }); },
               [submission, done = std::move(done)](Outcome<std::string> stored) {
                   if (stored.ok() && *stored.value == submission.password) {
                       done(std::nullopt);
                       return;
                   }
                   done(PasswordOffer{newUUID(), submission.origin, submission.username, submission.password, stored.ok(), false});
               });
}

void PasswordManager::save(const PasswordOffer& offer, std::function<void(Outcome<CredentialSaveResult>)> done) {
    background(
        [store = store_, offer] {
            return attempt<CredentialSaveResult>([&] { return store->save(offer.origin, offer.username, offer.password); });
        },
        [this, done = std::move(done)](Outcome<CredentialSaveResult> outcome) {
            if (!outcome.ok()) return done(std::move(outcome));
            reload([done, outcome] { done(outcome); });
        });
}

void PasswordManager::writeNeverSaved() { preferences_.set(neverSaveKey, neverSaved.get()); }

void PasswordManager::neverSave(const std::string& site) {
    auto sites = neverSaved.get();
    if (std::find(sites.begin(), sites.end(), site) != sites.end()) return;
    sites.push_back(site);
    std::sort(sites.begin(), sites.end());
    neverSaved.set(std::move(sites));
    writeNeverSaved();
}

void PasswordManager::allowSaving(const std::string& site) {
    auto sites = neverSaved.get();
    std::erase(sites, site);
    neverSaved.set(std::move(sites));
    writeNeverSaved();
}

void PasswordManager::unlock(const std::string& reason, std::function<void(Outcome<bool>)> done) {
    if (isUnlocked.get()) {
        done(Outcome<bool>::success(true));
        return;
    }
    authenticator_->authenticate(reason, life_.guard([this, done = std::move(done)](Outcome<bool> answer) {
        if (answer.ok() && *answer.value) isUnlocked.set(true);
        done(std::move(answer));
    }));
}

void PasswordManager::lock() { isUnlocked.set(false); }

void PasswordManager::password(const SavedLogin& login, const std::string& reason, std::function<void(Outcome<std::string>)> done) {
    unlock(reason, [this, login, done = std::move(done)](Outcome<bool> granted) {
        if (!granted.ok()) return done(Outcome<std::string>::failure(granted.error));
        if (!*granted.value) return done(Outcome<std::string>{});
        background([store = store_, login] { return attempt<std::string>([&] { return store->password(login); }); }, done);
    });
}

void PasswordManager::update(const SavedLogin& login, const std::string& username, const std::string& password,
                             std::function<void(Outcome<bool>)> done) {
    unlock("change a saved password", [this, login, username, password, done = std::move(done)](Outcome<bool> granted) {
        if (!granted.ok()) return done(std::move(granted));
        if (!*granted.value) return done(Outcome<bool>::success(false));
        background(
            [store = store_, login, username, password] {
                return attempt<bool>([&] {
                    store->update(login, username, password);
                    return true;
                });
            },
            [this, done](Outcome<bool> outcome) {
                if (!outcome.ok()) return done(std::move(outcome));
                reload([done, outcome] { done(outcome); });
            });
    });
}

void PasswordManager::remove(const SavedLogin& login, std::function<void(Outcome<Done>)> done) {
    background(
        [store = store_, login] {
            return attempt<Done>([&] {
                store->remove(login);
                return Done{};
            });
        },
        [this, done = std::move(done)](Outcome<Done> outcome) {
            if (!outcome.ok()) return done(std::move(outcome));
            reload([done, outcome] { done(outcome); });
        });
}

std::string PasswordManager::readExport(const std::filesystem::path& file) {
    // Non-blocking, so that a FIFO or a device cannot hold the import; only regular files are read.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw std::runtime_error("The file " + file.filename().string() + " could not be read: " + std::strerror(errno) + ".");
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::uintmax_t>(info.st_size) > importLimit) {
        ::close(fd);
        throw PasswordCSV::ParseError();
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            int failure = errno;
            ::close(fd);
            throw std::runtime_error("The file " + file.filename().string() + " could not be read: " + std::strerror(failure) + ".");
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > importLimit) {  // it grew while being read
            ::close(fd);
            throw PasswordCSV::ParseError();
        }
    }
    ::close(fd);
    return bytes;
}

void PasswordManager::importCSV(const std::filesystem::path& file, std::function<void(Outcome<ImportSummary>)> done) {
    background(
        [store = store_, file] {
            return attempt<ImportSummary>([&] {
                std::string bytes = readExport(file);
                if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) {
                    gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8", "ISO-8859-1",
                                                 nullptr, nullptr, nullptr);
                    if (!converted) throw PasswordCSV::ParseError();
                    bytes = converted;
                    g_free(converted);
                }
                auto parsed = PasswordCSV::parse(bytes);
                ImportSummary summary;
                summary.skipped = parsed.skipped;
                if (!parsed.entries.empty()) unlockForImport(*store);
                for (std::size_t row = 0; row < parsed.entries.size(); ++row) {
                    const auto& entry = parsed.entries[row];
                    try {
                        switch (store->save(entry.origin, entry.username, entry.password)) {
                            case CredentialSaveResult::added: ++summary.added; break;
                            case CredentialSaveResult::updated: ++summary.updated; break;
                            case CredentialSaveResult::unchanged: ++summary.unchanged; break;
                        }
                    } catch (const CredentialStoreError& error) {
                        if (error.kind() != CredentialStoreError::Kind::locked) {
                            ++summary.failed;
                            continue;
                        }
                        // Locked again: the rest would only ask again.
                        summary.failed += static_cast<int>(parsed.entries.size() - row);
                        break;
                    } catch (const std::exception&) {
                        ++summary.failed;
                    }
                }
                return summary;
            });
        },
        [this, done = std::move(done)](Outcome<ImportSummary> outcome) {
            if (!outcome.ok()) return done(std::move(outcome));
            reload([done, outcome] { done(outcome); });
        });
}

void PasswordManager::exportCSV(const std::filesystem::path& file,
                                std::function<void(Outcome<std::optional<int>>)> done) {
    using Written = Outcome<std::optional<int>>;
    unlock("export saved passwords", [this, file, done = std::move(done)](Outcome<bool> granted) {
        if (!granted.ok()) return done(Written::failure(granted.error));
        if (!*granted.value) return done(Written::success(std::nullopt));
        background(
            [store = store_, file] {
                return attempt<std::optional<int>>([&] {
                    std::vector<PasswordCSV::Entry> entries;
                    for (const auto& login : store->allLogins()) {
                        entries.push_back({login.origin, login.username, store->password(login)});
                    }
                    try {
                        private_files::write(PasswordCSV::write(entries), file);
                    } catch (const FileError& error) {
                        throw std::runtime_error("The passwords could not be exported: " + std::string(error.what()) +
                                                 ". Choose another folder and export again.");
                    }
                    return std::optional<int>(static_cast<int>(entries.size()));
                });
            },
            done);
    });
}

}  // namespace vesk
