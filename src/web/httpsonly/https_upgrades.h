#pragma once
// Hands HTTPS-Only Mode's rule to the web processes, whose extension upgrades every request of
// their pages by it: the processes running now, and those started later.

#include "core/httpsonly/https_only_rule.h"
#include "web/httpsonly/https_upgrades_protocol.h"

namespace vesk::web::https_upgrades {

// Sends `rule` when it differs from the last one sent; the first call also points the engine at
// the extension, so make it before the first web process starts.
void publish(const HTTPSOnlyRule& rule);

}  // namespace vesk::web::https_upgrades
