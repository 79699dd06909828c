#pragma once
// What the password flow passes around: a captured login, the offer to save it, an account offered
// on a page. Their text forms leave the password out.

#include <optional>
#include <string>

#include "core/base/dates.h"
#include "core/base/outcome.h"
#include "core/passwords/credential_store.h"

namespace vesk {

struct PasswordSubmission {
    LoginOrigin origin;
    std::string username;
    std::string password;
    bool isMainFrame = true;
    std::string document;
    Date at;
};

struct PasswordOffer {
    std::string id;  // new for each offer
    LoginOrigin origin;
    std::string username;
    std::string password;
    bool isUpdate = false;
    bool confirmingInsecure = false;

    // The save bar's question.
    std::string question() const;
    // "PasswordOffer(<origin>, <user name>, update: true|false)".
    std::string description() const;

    bool operator==(const PasswordOffer& other) const {
        return id == other.id && confirmingInsecure == other.confirmingInsecure;
    }
};

struct AutofillMatch {
    enum class Kind { exact, sameSite };
    Kind kind = Kind::exact;
    std::string host;  // the login's own host, for sameSite

    static AutofillMatch exact() { return {}; }
    static AutofillMatch sameSite(std::string host) { return {Kind::sameSite, std::move(host)}; }
    bool operator==(const AutofillMatch&) const = default;
};

struct AutofillAccount {
    SavedLogin login;
    AutofillMatch match;
    std::string id() const { return login.id(); }
    bool operator==(const AutofillAccount&) const = default;
};

struct Done {};

}  // namespace vesk
