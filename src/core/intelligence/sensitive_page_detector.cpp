/*
 * Keeps a map from site origin to the first sensitive field kind seen there, and answers whether
 * an address belongs to such a site. remember() loads earlier flags from a JSON file and turns on
 * saving; flag() adds a site, saves the map and then notifies listeners. Without a successful
 * remember() the flags last only as long as the detector.
 */
#include "core/intelligence/sensitive_page_detector.h"

#include <glib.h>

#include "core/base/enum_names.h"
#include "core/base/json.h"
#include "core/files/private_files.h"

namespace vesk {
namespace {

using Signal = SensitivePageDetector::Signal;

// These strings are also the values in the stored file, so after renaming one, remember() would
// skip older entries with that name.
constexpr enum_names::Table<Signal, 9> kNames{{
    {Signal::password, "password"},
    {Signal::ccNumber, "cc-number"},
    {Signal::ccCSC, "cc-csc"},
    {Signal::ccExp, "cc-exp"},
    {Signal::ccExpMonth, "cc-exp-month"},
    {Signal::ccExpYear, "cc-exp-year"},
    {Signal::oneTimeCode, "one-time-code"},
    {Signal::currentPassword, "current-password"},
    {Signal::newPassword, "new-password"},
}};

}  // namespace

std::string_view SensitivePageDetector::rawValue(Signal signal) {
    return enum_names::nameOf(kNames, signal, "password");
}

std::optional<Signal> SensitivePageDetector::signal(std::string_view raw) { return enum_names::valueOf(kNames, raw); }

const std::vector<std::string_view>& SensitivePageDetector::autocompleteTokens() {
    static const std::vector<std::string_view> tokens = [] {
        std::vector<std::string_view> list;
        for (const auto& [value, name] : kNames)
            if (value != Signal::password) list.push_back(name);
        return list;
    }();
    return tokens;
}

SensitivePageDetector& SensitivePageDetector::shared() {
    static SensitivePageDetector detector;
    return detector;
}

void SensitivePageDetector::remember(const std::filesystem::path& file) {
    // Saving stays off until the end of this method sets the file, so after an early return later
    // flags do not overwrite what is on disk.
    file_.reset();
    private_files::removeStaleTemporaries({file});
    try {
        private_files::refuseLink(file);
    } catch (const FileError& error) {
        g_warning("Vesk sensitive sites: %s", error.what());
        return;
    }
    if (auto bytes = private_files::read(file)) {
        auto stored = json::parse(*bytes);
        if (!stored || !stored->is_object()) {
            g_warning("Vesk sensitive sites: %s could not be read and is left as it is", file.c_str());
            return;
        }
        for (const auto& [key, value] : stored->items()) {
            auto origin = SiteOrigin::fromURL(key);
            auto kind = value.is_string() ? signal(value.get<std::string>()) : std::nullopt;
            // Entries with an unknown kind or no origin are skipped, and a site already flagged
            // keeps its signal.
            if (origin && kind) origins_.emplace(*origin, *kind);
        }
    }
    file_ = file;
    private_files::tighten(file);
}

void SensitivePageDetector::save() const {
    if (!file_) return;
    Json stored = Json::object();
    for (const auto& [origin, kind] : origins_) stored[origin.key()] = rawValue(kind);
    try {
        private_files::write(json::dump(stored), *file_);
    } catch (const std::exception& error) {
        // The site stays flagged in memory, and the next new flag writes the whole map again.
        g_warning("Vesk sensitive sites: %s", error.what());
    }
}

bool SensitivePageDetector::flag(const SiteOrigin& origin, Signal signal) {
    // emplace leaves an existing entry alone, so a repeat flag neither saves nor emits.
    if (!origins_.emplace(origin, signal).second) return false;
    save();
    flagged_.emit(origin);
    return true;
}

bool SensitivePageDetector::isSensitive(std::optional<std::string_view> url) const {
    if (!url) return false;
    auto origin = SiteOrigin::fromURL(*url);
    return origin && origins_.contains(*origin);
}

}  // namespace vesk
