#include "core/passwords/registrable_domain.h"

#include <algorithm>
#include <vector>

#include <glib.h>
#include <libpsl.h>

#include "core/text/unicode.h"

namespace vesk::RegistrableDomain {
namespace {

// The system's newest list, else the one built into libpsl; loaded once, kept for the process.
const psl_ctx_t* suffixes() {
    static const psl_ctx_t* context = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return context;
}

bool allDigits(std::string_view text) {
    for (const char* at = text.data(); at < text.data() + text.size(); at = g_utf8_next_char(at)) {
        if (!g_unichar_isdigit(g_utf8_get_char(at))) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> of(std::string_view hostText) {
    std::string host = unicode::lowercased(hostText);
    while (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty() || host.find(':') != std::string::npos) return std::nullopt;
    std::vector<std::string_view> labels;
    std::string_view rest = host;
    for (;;) {
        auto dot = rest.find('.');
        labels.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    if (labels.size() < 2 || std::any_of(labels.begin(), labels.end(), [](auto label) { return label.empty(); })) {
        return std::nullopt;
    }
    if (std::all_of(labels.begin(), labels.end(), allDigits)) return std::nullopt;
    const psl_ctx_t* context = suffixes();
    if (!context) return std::nullopt;
    const char* domain = psl_registrable_domain(context, host.c_str());
    if (!domain) return std::nullopt;
    return std::string(domain);
}

}  // namespace vesk::RegistrableDomain
