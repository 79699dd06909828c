#include "core/passwords/password_records.h"

namespace vesk {

std::string PasswordOffer::question() const {
    std::string site = origin.hostLabel();
    if (confirmingInsecure) return site + " is not secure: this password was sent unencrypted. Save it anyway?";
    if (isUpdate) return "Update the saved password" + (username.empty() ? "" : " for " + username) + " on " + site + "?";
    return "Save password for " + site + "?";
}

std::string PasswordOffer::description() const {
    return "PasswordOffer(" + origin.description() + ", " + username + ", update: " + (isUpdate ? "true" : "false") + ")";
}

}  // namespace vesk
