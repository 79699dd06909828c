#pragma once
// Where saved addresses are kept: the desktop keyring (one item per address under the schema
// "org.vesk.Address", a named profile's under "org.vesk.Address.Profile" with its name as
// "profile", its fields as the secret), or an owner-only file of the support folder when
// no keyring answers or that file already holds them. Blocking calls, made off the main thread;
// failures throw std::runtime_error with the sentence to show.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/passwords/saved_address.h"

namespace vesk {

class AddressStore {
public:
    virtual ~AddressStore() = default;
    virtual std::vector<SavedAddress> all() = 0;
    // Adds the address, or replaces the one with its id.
    virtual void put(const SavedAddress& address) = 0;
    virtual void remove(const std::string& id) = 0;
};

// {"addresses": [...]} in a 0600 file, replaced whole. A file that cannot be read is left as it is
// and every call says so; an entry that is not an address is skipped.
class FileAddressStore : public AddressStore {
public:
    explicit FileAddressStore(std::filesystem::path file) : file_(std::move(file)) {}
    std::vector<SavedAddress> all() override;
    void put(const SavedAddress& address) override;
    void remove(const std::string& id) override;
    const std::filesystem::path& file() const { return file_; }

private:
    void write(const std::vector<SavedAddress>& addresses);
    std::filesystem::path file_;
};

class KeyringAddressStore : public AddressStore {
public:
    // The addresses of a profile: the default one's when none.
    explicit KeyringAddressStore(std::optional<std::string> profile = std::nullopt) : profile_(std::move(profile)) {}
    std::vector<SavedAddress> all() override;
    void put(const SavedAddress& address) override;
    void remove(const std::string& id) override;

    // Every address of a named profile, as the profile is removed.
    static void removeProfile(const std::string& profile);

    static constexpr const char* schemaName = "org.vesk.Address";
    static constexpr const char* profileSchemaName = "org.vesk.Address.Profile";

private:
    std::optional<std::string> profile_;
};

// The profile's keyring items, or `file` once it exists or when no Secret Service answers.
class KeyringOrFileAddressStore : public AddressStore {
public:
    KeyringOrFileAddressStore(std::filesystem::path file, std::optional<std::string> profile)
        : file_(std::move(file)), keyring_(std::move(profile)) {}
    std::vector<SavedAddress> all() override;
    void put(const SavedAddress& address) override;
    void remove(const std::string& id) override;

private:
    template <class Work>
    auto either(Work work);
    FileAddressStore file_;
    KeyringAddressStore keyring_;
};

}  // namespace vesk
