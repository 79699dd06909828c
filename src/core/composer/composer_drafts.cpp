/*
 * Files what the user has not sent under one current key and hands it back while it is under ten
 * minutes old. The window's state decides the key, and save, current and forgetCurrent then work
 * on that key, so the caller sets it before using them. The start field's text has its own fixed
 * key and can be written or forgotten whatever the current key is.
 */
#include "core/composer/composer_drafts.h"

#include <algorithm>

#include "core/grouping/tab_clustering.h"
#include "core/text/unicode.h"

namespace vesk {

std::string ComposerDrafts::key(BrowserSurface surface, const BrowserTab* tab) {
    if (surface == BrowserSurface::projects) return "projects";
    if (surface == BrowserSurface::history) return "history";
    // The tab's id and its address both count, so a tab that navigates gets another draft. A tab
    // without an address shares the start key.
    if (tab && !tab->url.get().empty()) return tab->id() + " " + tab_clustering::normalizeURL(tab->url.get());
    return kStart;
}

bool ComposerDrafts::worthKeeping(const ComposerDraft& draft) {
    return !unicode::trimmed(draft.text).empty() || draft.destination != ComposerDestination::automatic() ||
           std::any_of(draft.chips.begin(), draft.chips.end(), [](const ComposerChip& chip) {
               // A draft with nothing but page, selection, console or reading chips is not kept.
               return chip.attached && (chip.is<ComposerChip::Link>() || chip.is<ComposerChip::File>() ||
                                        chip.is<ComposerAttachment>() || chip.is<PointedElement>());
           });
}

bool ComposerDrafts::fresh(const ComposerDraft& draft, Date at) {
    // At exactly 600 seconds a draft is already stale.
    return std::chrono::duration<double>(at - draft.savedAt).count() < kLifetime;
}

void ComposerDrafts::save(const ComposerDraft& draft) {
    if (worthKeeping(draft)) {
        drafts_[key_] = draft;
    } else {
        drafts_.erase(key_);
    }
    // Age is measured at the new draft's own saving time, so the one just stored has age zero and
    // stays.
    std::erase_if(drafts_, [&](const auto& entry) { return !fresh(entry.second, draft.savedAt); });
}

std::optional<ComposerDraft> ComposerDrafts::current(Date now) {
    auto found = drafts_.find(key_);
    if (found == drafts_.end()) return std::nullopt;
    if (fresh(found->second, now)) return found->second;
    drafts_.erase(found);
    return std::nullopt;
}

std::set<std::string> ComposerDrafts::elementIDs(Date now) const {
    std::set<std::string> ids;
    for (const auto& [key, draft] : drafts_) {
        if (!fresh(draft, now)) continue;
        for (const auto& chip : draft.chips) {
            if (auto element = chip.as<PointedElement>()) ids.insert(element->id);
        }
    }
    return ids;
}

void ComposerDrafts::keepStart(const std::string& text, Date now) {
    if (unicode::trimmed(text).empty()) {
        drafts_.erase(kStart);
    } else {
        drafts_[kStart] = ComposerDraft{text, ComposerDestination::automatic(), {}, now};
    }
}

void ComposerDrafts::forgetStart() {
    startTab_.reset();
    drafts_.erase(kStart);
}

bool ComposerDrafts::startHeldElsewhere(const std::optional<std::string>& tab, const BrowserModel* window) const {
    if (!startTab_ || !tab || *startTab_ == *tab) return false;
    // A closed owner, or one that has since navigated, no longer holds the text.
    TabPointer owner = window ? window->tab(*startTab_) : nullptr;
    return owner && owner->isEmptyStartTab();
}

}  // namespace vesk
