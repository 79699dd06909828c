#pragma once
// Where saved addresses are kept: the desktop keyring (one item per address under the schema
// "org.vesk.Address", its fields as the secret), or an owner-only file of the support folder when
// no keyring answers or that file already holds them. Blocking calls, made off the main thread;
// failures throw std::runtime_error with the sentence to show.

#include <filesystem>
#include <memory>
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
    std::vector<SavedAddress> all() override;
    void put(const SavedAddress& address) override;
    void remove(const std::string& id) override;

    static constexpr const char* schemaName = "org.vesk.Address";
};

// The keyring, or `file` once it exists or when no Secret Service answers.
class KeyringOrFileAddressStore : public AddressStore {
public:
    explicit KeyringOrFileAddressStore(std::filesystem::path file) : file_(std::move(file)) {}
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
