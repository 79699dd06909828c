#pragma once
// An address and contact the fill menu offers on address forms: its fields, its text form, and
// whether one address already holds what another says.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/json.h"

namespace vesk {

// The fields in the order forms and the settings show them.
enum class AddressPart { name, organisation, street, city, postcode, country, email, phone };
inline constexpr std::array<AddressPart, 8> addressParts{
    AddressPart::name,     AddressPart::organisation, AddressPart::street, AddressPart::city,
    AddressPart::postcode, AddressPart::country,      AddressPart::email,  AddressPart::phone};

struct SavedAddress {
    std::string id;  // a UUID; empty for one not saved yet
    std::string name;
    std::string organisation;
    std::string street;
    std::string city;
    std::string postcode;
    std::string country;
    std::string email;
    std::string phone;

    std::string& operator[](AddressPart field);
    const std::string& operator[](AddressPart field) const;
    // The key the page script and the stored form use: "name", "organisation", "street"…
    static std::string_view key(AddressPart field);
    // "Name", "Organisation", "Street"… for the settings.
    static std::string_view title(AddressPart field);

    bool empty() const;
    // The name, else the organisation, else the email, else the street.
    std::string title() const;
    // The street's first line and the city, for the menu's second line.
    std::string summary() const;
    // Every field this one has is the same in `other` (blanks and case aside).
    bool isCoveredBy(const SavedAddress& other) const;
    // Fields trimmed, each at most `fieldLimit` characters of valid UTF-8; nothing when none is left.
    static std::optional<SavedAddress> cleaned(SavedAddress address);

    static constexpr long fieldLimit = 512;
    bool operator==(const SavedAddress&) const = default;
};

void to_json(Json& json, const SavedAddress& address);
// Fields that are missing or not text stay empty.
SavedAddress addressFromJson(const Json& json);

}  // namespace vesk
