#pragma once
// The names the browser and its HTTPS-Only extension share.

namespace vesk::web::https_upgrades {

// The message that hands every web process a new rule.
inline constexpr const char* kMessage = "vesk.https-only";
// The rule's key in the extensions' start data ("a{sv}").
inline constexpr const char* kStartKey = "https-only";

}  // namespace vesk::web::https_upgrades
