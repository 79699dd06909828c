#pragma once
// The sites on which a password, payment-card or one-time-code field was seen in this run. A
// sensitive site's page content never reaches a model. Main thread only.

#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sigc++/signal.h>

#include "core/site/site_origin.h"

namespace vesk {

class SensitivePageDetector {
public:
    // The kind of sensitive field, in the order page scripts look for them.
    enum class Signal { password, ccNumber, ccCSC, ccExp, ccExpMonth, ccExpYear, oneTimeCode, currentPassword, newPassword };

    static std::string_view rawValue(Signal signal);
    static std::optional<Signal> signal(std::string_view raw);
    // The raw values of every signal but `password`, which a field's type gives, in case order.
    static const std::vector<std::string_view>& autocompleteTokens();

    // The process-wide detector.
    static SensitivePageDetector& shared();

    // Keeps the flagged sites across launches in `file` (owner-only): the sites stored there count
    // as flagged from now on, and each new flag is written back. A damaged file is left as it is.
    void remember(const std::filesystem::path& file);

    // Records the site with its first signal; false when the site was already flagged.
    bool flag(const SiteOrigin& origin, Signal signal);
    // Whether the address's site was flagged; false for no address or one without a web origin.
    bool isSensitive(std::optional<std::string_view> url) const;

    const std::unordered_map<SiteOrigin, Signal>& origins() const { return origins_; }
    // Emits each site when it is first flagged.
    sigc::signal<void(const SiteOrigin&)>& flagged() { return flagged_; }

private:
    void save() const;

    std::unordered_map<SiteOrigin, Signal> origins_;
    std::optional<std::filesystem::path> file_;
    sigc::signal<void(const SiteOrigin&)> flagged_;
};

}  // namespace vesk
