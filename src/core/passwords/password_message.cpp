#include "core/passwords/password_message.h"

#include <glib.h>

namespace vesk {
namespace {

constexpr long maxSecret = 4096;
constexpr long maxToken = 64;

std::optional<std::string> text(const Json& body, const char* key, long limit) {
    auto found = body.find(key);
    if (found == body.end() || !found->is_string()) return std::nullopt;
    const std::string& value = found->get_ref<const std::string&>();
    if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) return std::nullopt;
    if (g_utf8_strlen(value.data(), static_cast<gssize>(value.size())) > limit) return std::nullopt;
    return value;
}

std::optional<bool> flag(const Json& body, const char* key) {
    auto found = body.find(key);
    if (found == body.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

std::optional<Rect> rect(const Json& body) {
    auto found = body.find("rect");
    if (found == body.end() || !found->is_array() || found->size() != 4) return std::nullopt;
    for (const auto& number : *found) {
        if (!number.is_number()) return std::nullopt;
    }
    return Rect{(*found)[0].get<double>(), (*found)[1].get<double>(), (*found)[2].get<double>(), (*found)[3].get<double>()};
}

std::optional<int> length(const Json& body, const char* key) {
    auto found = body.find(key);
    if (found == body.end() || !found->is_number_integer()) return std::nullopt;
    auto value = found->get<long long>();
    if (value < 0 || value > maxSecret) return std::nullopt;  // the engine's -1: none given
    return static_cast<int>(value);
}

// A new-password field's minlength, maxlength and pattern.
PasswordRules rules(const Json& body) {
    return PasswordRules{length(body, "minLength"), length(body, "maxLength"),
                         text(body, "pattern", 1024).value_or("")};
}

}  // namespace

std::optional<PasswordMessage::Kind> PasswordMessage::kindFrom(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    auto type = text(body, "type", 32);
    if (!type) return std::nullopt;
    if (*type == "submitted") {
        auto password = text(body, "password", maxSecret);
        if (!password || password->empty()) return std::nullopt;
        auto username = text(body, "username", maxSecret);
        if (!username && text(body, "username", 1 << 30)) return std::nullopt;  // present but too long
        return Submitted{username.value_or(""), *password};
    }
    if (*type == "identifier") {
        auto username = text(body, "username", maxSecret);
        if (!username || username->empty()) return std::nullopt;
        return Identifier{*username};
    }
    if (*type == "ready") {
        return Ready{flag(body, "hasPassword").value_or(false)};
    }
    if (*type == "focus") {
        auto token = text(body, "token", maxToken);
        auto role = text(body, "role", 16);
        auto box = rect(body);
        bool hasPassword = flag(body, "hasPassword").value_or(false);
        if (!token || !role || !box) return std::nullopt;
        std::optional<PasswordFieldRole> named;
        if (*role == "username") named = PasswordFieldRole::username;
        if (*role == "password") named = PasswordFieldRole::password;
        if (*role == "newPassword") named = PasswordFieldRole::newPassword;
        if (*role == "address") named = PasswordFieldRole::address;
        if (!named) return std::nullopt;
        return Focus{*token, *named, *box, hasPassword, rules(body)};
    }
    if (*type == "frameFocus") {
        auto box = rect(body);
        if (!box) return std::nullopt;
        return FrameFocus{*box};
    }
    if (*type == "filled") {
        auto filled = flag(body, "filled");
        return Filled{filled.value_or(false)};
    }
    if (*type == "addressSubmitted") {
        auto fields = body.find("address");
        if (fields == body.end() || !fields->is_object()) return std::nullopt;
        SavedAddress address;
        for (auto field : addressParts) {
            auto value = text(*fields, SavedAddress::key(field).data(), SavedAddress::fieldLimit);
            if (!value && fields->contains(std::string(SavedAddress::key(field))))
                return std::nullopt;  // not text, or too long
            address[field] = value.value_or("");
        }
        auto cleaned = SavedAddress::cleaned(std::move(address));
        if (!cleaned) return std::nullopt;
        return AddressSubmitted{*cleaned};
    }
    if (*type == "formGone") return FormGone{};
    if (*type == "blur") return Blur{};
    if (*type == "moved") return Moved{};
    return std::nullopt;
}

std::optional<LoginOrigin> PasswordMessage::originFrom(const Json& body) {
    auto origin = text(body, "origin", 2048);
    if (!origin || *origin == "null") return std::nullopt;
    return LoginOrigin::fromURL(*origin);
}

}  // namespace vesk
