#include "core/passwords/saved_address.h"

#include <iterator>

#include <glib.h>

#include "core/text/unicode.h"

namespace vesk {
namespace {

std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string comparable(const std::string& text) {
    std::string folded;
    bool space = false;
    for (char c : unicode::lowercased(trimmed(text))) {
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',';
        if (blank) {
            space = !folded.empty();
            continue;
        }
        if (space) folded += ' ';
        space = false;
        folded += c;
    }
    return folded;
}

std::string firstLine(const std::string& text) { return trimmed(text.substr(0, text.find('\n'))); }

struct PartInfo {
    std::string SavedAddress::*member;
    std::string_view key;
    std::string_view title;
};

// In the order of AddressPart.
constexpr PartInfo kParts[] = {
    {&SavedAddress::name, "name", "Name"},
    {&SavedAddress::organisation, "organisation", "Organisation"},
    {&SavedAddress::street, "street", "Street"},
    {&SavedAddress::city, "city", "City"},
    {&SavedAddress::postcode, "postcode", "Postcode"},
    {&SavedAddress::country, "country", "Country"},
    {&SavedAddress::email, "email", "Email"},
    {&SavedAddress::phone, "phone", "Phone"},
};
static_assert(std::size(kParts) == addressParts.size());

std::size_t index(AddressPart part) { return static_cast<std::size_t>(part); }

}  // namespace

std::string& SavedAddress::operator[](AddressPart field) {
    return const_cast<std::string&>(static_cast<const SavedAddress&>(*this)[field]);
}

const std::string& SavedAddress::operator[](AddressPart field) const { return this->*kParts[index(field)].member; }

std::string_view SavedAddress::key(AddressPart field) { return kParts[index(field)].key; }

std::string_view SavedAddress::title(AddressPart field) { return kParts[index(field)].title; }

bool SavedAddress::empty() const {
    for (auto field : addressParts) {
        if (!(*this)[field].empty()) return false;
    }
    return true;
}

std::string SavedAddress::title() const {
    for (auto field : {AddressPart::name, AddressPart::organisation, AddressPart::email}) {
        if (!(*this)[field].empty()) return (*this)[field];
    }
    return firstLine(street);
}

std::string SavedAddress::summary() const {
    std::string line = firstLine(street);
    if (!city.empty()) line += line.empty() ? city : ", " + city;
    if (line.empty()) line = email.empty() || title() == email ? phone : email;
    return line == title() ? "" : line;
}

bool SavedAddress::isCoveredBy(const SavedAddress& other) const {
    for (auto field : addressParts) {
        std::string mine = comparable((*this)[field]);
        if (!mine.empty() && mine != comparable(other[field])) return false;
    }
    return true;
}

std::optional<SavedAddress> SavedAddress::cleaned(SavedAddress address) {
    for (auto field : addressParts) {
        std::string& value = address[field];
        if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr)) {
            gchar* valid = g_utf8_make_valid(value.data(), static_cast<gssize>(value.size()));
            value = valid;
            g_free(valid);
        }
        value = trimmed(value);
        if (g_utf8_strlen(value.data(), -1) > fieldLimit) {
            const gchar* end = g_utf8_offset_to_pointer(value.data(), fieldLimit);
            value.resize(static_cast<std::size_t>(end - value.data()));
        }
    }
    if (address.empty()) return std::nullopt;
    return address;
}

void to_json(Json& json, const SavedAddress& address) {
    json = Json::object();
    json["id"] = address.id;
    for (auto field : addressParts) {
        if (!address[field].empty()) json[std::string(SavedAddress::key(field))] = address[field];
    }
}

SavedAddress addressFromJson(const Json& json) {
    SavedAddress address;
    if (!json.is_object()) return address;
    auto text = [&](std::string_view key) {
        auto found = json.find(std::string(key));
        return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    address.id = text("id");
    for (auto field : addressParts) address[field] = text(SavedAddress::key(field));
    return address;
}

}  // namespace vesk
