#include "core/passwords/credential_store.h"

#include <algorithm>

#include "core/site/address.h"
#include "core/site/local_origin.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

// The address with each "@" of its user information written "%40": as a page's origin is parsed, the
// last "@" before the host ends the user information.
std::string withUserAtsEscaped(std::string_view url) {
    auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    std::size_t start = scheme + 3;
    std::string_view authority = url.substr(start, url.find_first_of("/?#", start) - start);
    auto at = authority.rfind('@');
    if (at == std::string_view::npos) return std::string(url);
    std::string escaped(url.substr(0, start));
    for (char c : authority.substr(0, at)) escaped += c == '@' ? std::string("%40") : std::string(1, c);
    escaped += url.substr(start + at);
    return escaped;
}

}  // namespace

std::optional<LoginOrigin> LoginOrigin::make(std::string_view schemeText, std::string_view hostText, std::optional<int> port) {
    std::string scheme = unicode::lowercased(schemeText);
    std::string host = unicode::lowercased(hostText);
    while (!host.empty() && host.back() == '.') host.pop_back();
    if ((scheme != "http" && scheme != "https") || host.empty() || host.find(' ') != std::string::npos) return std::nullopt;
    int defaultPort = scheme == "https" ? 443 : 80;
    if (port && (*port == 0 || *port == defaultPort)) port.reset();
    return LoginOrigin{std::move(scheme), std::move(host), port};
}

std::optional<LoginOrigin> LoginOrigin::fromURL(std::string_view url) {
    auto parts = parseAddress(withUserAtsEscaped(url));
    if (!parts || parts->scheme.empty() || !parts->host || parts->host->empty()) return std::nullopt;
    return make(parts->scheme, *parts->host, parts->port < 0 ? std::nullopt : std::optional<int>(parts->port));
}

std::string LoginOrigin::description() const { return scheme + "://" + hostLabel(); }

std::string LoginOrigin::hostLabel() const {
    // An IPv6 address keeps its brackets, so its colons are not read as the port's.
    std::string shown = host.find(':') == std::string::npos ? host : "[" + host + "]";
    return port ? shown + ":" + std::to_string(*port) : shown;
}

bool LoginOrigin::isSecure() const { return scheme == "https" || LocalOrigin::isLoopback(host); }

void to_json(Json& json, const LoginOrigin& origin) {
    json = Json{{"scheme", origin.scheme}, {"host", origin.host}};
    if (origin.port) json["port"] = *origin.port;
}

void from_json(const Json& json, LoginOrigin& origin) {
    origin.scheme = json.at("scheme").get<std::string>();
    origin.host = json.at("host").get<std::string>();
    origin.port = json.contains("port") ? std::optional<int>(json.at("port").get<int>()) : std::nullopt;
}

CredentialStoreError CredentialStoreError::keyring(int code, const std::string& detail) {
    std::string message = detail.empty() ? "Keyring error " + std::to_string(code) + "." : "Keyring: " + detail;
    return CredentialStoreError(Kind::keyring, code, message);
}

CredentialStoreError CredentialStoreError::noService(int code) {
    CredentialStoreError error(
        Kind::keyring, code,
        "No keyring service is running. Start GNOME Keyring or another Secret Service, then try again.");
    error.serviceMissing_ = true;
    return error;
}

CredentialStoreError CredentialStoreError::noCollection(int code) {
    return CredentialStoreError(
        Kind::keyring, code,
        "There is no default keyring to keep passwords in: the login keyring may have been "
        "deleted. Make a keyring in Passwords and Keys and set it as the default, then try again.");
}

CredentialStoreError CredentialStoreError::locked() {
    return CredentialStoreError(Kind::locked, 0,
                                "The keyring stayed locked. Unlock it when Vesk asks, then try again.");
}

CredentialStoreError CredentialStoreError::notFound() {
    return CredentialStoreError(Kind::notFound, 0, "This password is no longer saved.");
}

CredentialStoreError CredentialStoreError::duplicate() {
    return CredentialStoreError(Kind::duplicate, 0, "A password for this account name is already saved for this site.");
}

MemoryCredentialStore::Item* MemoryCredentialStore::find(const std::string& id) {
    auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.login.id() == id; });
    return found == items_.end() ? nullptr : &*found;
}

std::vector<SavedLogin> MemoryCredentialStore::allLogins() {
    std::lock_guard guard(lock_);
    std::vector<SavedLogin> logins;
    for (const auto& item : items_) logins.push_back(item.login);
    return logins;
}

std::string MemoryCredentialStore::password(const SavedLogin& login) {
    std::lock_guard guard(lock_);
    if (Item* item = find(login.id())) return item->password;
    throw CredentialStoreError::notFound();
}

CredentialSaveResult MemoryCredentialStore::save(const LoginOrigin& origin, const std::string& username, const std::string& password) {
    std::lock_guard guard(lock_);
    if (Item* item = find(origin.description() + "|" + username)) {
        if (item->password == password) return CredentialSaveResult::unchanged;
        item->password = password;
        return CredentialSaveResult::updated;
    }
    Date at = now();
    items_.push_back({SavedLogin{origin, username, at, at}, password});
    return CredentialSaveResult::added;
}

void MemoryCredentialStore::update(const SavedLogin& login, const std::string& username, const std::string& password) {
    std::lock_guard guard(lock_);
    Item* stored = find(login.id());
    if (!stored) throw CredentialStoreError::notFound();
    SavedLogin replacement{login.origin, username, stored->login.created, now()};
    if (replacement.id() != stored->login.id() && find(replacement.id())) throw CredentialStoreError::duplicate();
    *stored = {std::move(replacement), password};
}

void MemoryCredentialStore::remove(const SavedLogin& login) {
    std::lock_guard guard(lock_);
    auto found = std::find_if(items_.begin(), items_.end(), [&](const Item& item) { return item.login.id() == login.id(); });
    if (found != items_.end()) items_.erase(found);
}

}  // namespace vesk
