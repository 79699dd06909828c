#pragma once
// Values crossing into and out of page scripts.

#include <optional>
#include <string>

#include <glib.h>

#include "core/base/json.h"

typedef struct _JSCValue JSCValue;

namespace vesk::web {

// A JSON object as the named-arguments dictionary of a script call (a{sv}); floating reference.
GVariant* scriptArguments(const Json& object);
// A script's answer as JSON; nothing for undefined or a value JSON cannot hold.
std::optional<Json> jsonFromScript(JSCValue* value);

// Text from a page with lone UTF-16 surrogates replaced by U+FFFD, always valid UTF-8.
std::string validUTF8(std::string_view text);

}  // namespace vesk::web
