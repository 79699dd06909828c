#pragma once
// The note's kept drafts: one for each surface, tab and address, kept ten minutes, and the start
// field's text, kept for the tab whose field held it. Main loop only.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/base/dates.h"
#include "core/browser/browser_model.h"
#include "core/composer/composer_records.h"

namespace vesk {

class ComposerDrafts {
public:
    static constexpr double kLifetime = 600;
    static constexpr const char* kStart = "start";

    ComposerDrafts() = default;
    ComposerDrafts(const ComposerDrafts&) = delete;
    ComposerDrafts& operator=(const ComposerDrafts&) = delete;

    // The draft's key for what the window shows: the surface, or the tab and its address.
    static std::string key(BrowserSurface surface, const BrowserTab* tab);
    // Something in it is worth coming back to: text, a destination, or a chip the user added.
    static bool worthKeeping(const ComposerDraft& draft);

    const std::string& currentKey() const { return key_; }
    void setCurrentKey(std::string key) { key_ = std::move(key); }
    const std::map<std::string, ComposerDraft>& all() const { return drafts_; }

    // Keeps `draft` under the current key when it is worth keeping, else forgets the key's; the
    // drafts past their lifetime at its saving go.
    void save(const ComposerDraft& draft);
    // The current key's draft while it is fresh at `now`; a stale one is forgotten.
    std::optional<ComposerDraft> current(Date now);
    void forgetCurrent() { drafts_.erase(key_); }
    // The pointed elements of the drafts fresh at `now`.
    std::set<std::string> elementIDs(Date now) const;

    // The start field's text kept while no start page shows; a blank one is forgotten.
    void keepStart(const std::string& text, Date now);
    void forgetStart();
    // The tab whose start field holds the start text; none: whichever start tab shows.
    void setStartTab(std::optional<std::string> tab) { startTab_ = std::move(tab); }
    // The start text belongs to another tab of `window` that still shows an empty start page.
    bool startHeldElsewhere(const std::optional<std::string>& tab, const BrowserModel* window) const;

private:
    static bool fresh(const ComposerDraft& draft, Date at);

    std::map<std::string, ComposerDraft> drafts_;
    std::string key_ = kStart;
    std::optional<std::string> startTab_;  // the tab whose field kept the start text
};

}  // namespace vesk
