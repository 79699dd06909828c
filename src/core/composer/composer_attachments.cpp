// The composer's chips: what it offers for the page, the selection probe, attaching, removing and drops.
#include <algorithm>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/composer/composer_model.h"
#include "core/text/unicode.h"
#include "core/composer/composer_workspace.h"

namespace vesk {

void ComposerModel::refreshChips() {
    const auto& old = chips.get();
    std::vector<ComposerChip> next;
    const ComposerChip* oldPage = nullptr;
    const ComposerChip* oldSelection = nullptr;
    const ComposerChip* oldConsole = nullptr;
    for (const auto& chip : old) {
        if (chip.is<ComposerChip::Page>()) {
            if (!oldPage) oldPage = &chip;
        } else if (chip.is<ComposerChip::Selection>()) {
            if (!oldSelection) oldSelection = &chip;
        } else if (chip.is<ComposerChip::Console>()) {
            if (!oldConsole) oldConsole = &chip;
        }
    }
    if (TabPointer tab = page()) {
        ComposerChip pageChip = ComposerChip::page(tab->url.get(), tab->title.get());
        pageChip.attached = oldPage && oldPage->attached;
        next.push_back(pageChip);
        if (oldSelection) next.push_back(*oldSelection);
    }
    for (const auto& chip : old) {
        if (!chip.is<ComposerChip::Page>() && !chip.is<ComposerChip::Selection>() && !chip.is<ComposerChip::Console>()) {
            next.push_back(chip);
        }
    }
    if (TabPointer tab = page(); tab && !tab->consoleErrors.get().empty()) {
        next.push_back(ComposerChip::console(tab->consoleErrors.get(), tab->url.get(), oldConsole && oldConsole->attached));
    }
    if (next != old) setChips(std::move(next));
}

void ComposerModel::watchPage() {
    pageObservation_.cut();
    TabPointer tab = page();
    if (!tab) return;
    pageObservation_ += tab->consoleErrors.observe([this] { later([this] { refreshChips(); }); });
}

void ComposerModel::attach(const ComposerChip::Kind& kind) {
    if (std::holds_alternative<ReadingOffer>(kind)) {
        fillReading();
        return;
    }
    refreshChips();
    auto list = chips.get();
    auto found = std::find_if(list.begin(), list.end(), [&](const ComposerChip& chip) {
        if (chip.kind.index() != kind.index()) return false;
        // Kinds with a payload compare it too.
        if (std::holds_alternative<ComposerChip::Link>(kind) || std::holds_alternative<ComposerChip::File>(kind) ||
            std::holds_alternative<ComposerAttachment>(kind) || std::holds_alternative<PointedElement>(kind)) {
            return chip.kind == kind;
        }
        return true;
    });
    if (found == list.end()) return;
    found->attached = true;
    setChips(list);
    if (std::holds_alternative<ComposerChip::Page>(kind)) {
        pageChipDeclined_ = false;
        scheduleReading(false);
    }
}

void ComposerModel::probeSelection() {
    TabPointer tab = page();
    if (!tab || !tab->webView) {
        selectionProbe_.reset();
        return;
    }
    std::string token = newUUID();
    selectionProbe_ = token;
    std::string address = tab->url.get();
    auto alive = life_.watch();
    tab->webView->pageContext(1.0, [this, alive, token, address](PageContext context) {
        if (alive.isOver() || selectionProbe_ != token) return;
        std::string selection(unicode::trimmed(context.selection));
        if (selection.empty()) return;
        TabPointer now = page();
        if (!now || now->url.get() != address) return;
        auto list = chips.get();
        if (std::any_of(list.begin(), list.end(), [](const ComposerChip& chip) { return chip.is<ComposerChip::Selection>(); })) {
            return;
        }
        list.insert(list.empty() ? list.begin() : list.begin() + 1, ComposerChip::selection(selection, address));
        setChips(list);
    });
}

std::optional<ComposerAttachment> ComposerModel::attachedTabs() const {
    for (const auto& chip : chips.get()) {
        if (auto tabs = chip.as<ComposerAttachment>(); tabs && chip.attached) return *tabs;
    }
    return std::nullopt;
}

void ComposerModel::attachTabs(const ComposerAttachment& attachment) {
    auto list = chips.get();
    std::erase_if(list, [](const ComposerChip& chip) { return chip.is<ComposerAttachment>(); });
    list.insert(list.begin(), ComposerChip::tabs(attachment));
    setChips(list);
}

void ComposerModel::remove(const ComposerChip& chip) {
    auto list = chips.get();
    std::string id = chip.id();
    auto found = std::find_if(list.begin(), list.end(), [&](const ComposerChip& each) { return each.id() == id; });
    if (found == list.end()) return;
    if (auto offer = found->as<ReadingOffer>()) {
        reading_.drop();
        ReadingOffer reset = *offer;
        reset.block.reset();
        *found = ComposerChip::reading(reset, false);
        setChips(list);
        return;
    }
    if (auto element = found->as<PointedElement>()) {
        if (openElementID.get() == element->id) openElementID.set(std::nullopt);
        bool heldBySend = false;
        if (lastSend.get()) {
            for (const auto& each : lastSend.get()->draft.chips) heldBySend = heldBySend || each.id() == id;
        }
        if (!heldBySend) pointed_element_drafts::remove(workspace_.draftsDirectory(), element->id);
    }
    bool isPage = found->is<ComposerChip::Page>();
    if (isPage || found->is<ComposerChip::Console>()) {
        found->attached = false;
    } else {
        list.erase(found);
    }
    setChips(list);
    if (isPage) {
        pageChipDeclined_ = true;
        if (destination.get().kind == Destination::Kind::page) setDestination(Destination::automatic());
        scheduleReading(false);
    }
}

void ComposerModel::receiveDrop(const std::vector<std::string>& links, const std::optional<std::string>& droppedText) {
    summon(Origin::command());
    if (!links.empty()) {
        attach(links, {});
        return;
    }
    if (!droppedText) return;
    std::string trimmed(unicode::trimmed(*droppedText));
    if (trimmed.empty()) return;
    auto list = chips.get();
    std::erase_if(list, [](const ComposerChip& chip) { return chip.is<ComposerChip::Selection>(); });
    TabPointer tab = page();
    list.insert(list.begin(), ComposerChip::selection(trimmed, tab ? std::optional(tab->url.get()) : std::nullopt));
    setChips(list);
}

void ComposerModel::attach(const std::vector<std::string>& links, const std::map<std::string, std::string>& titles) {
    auto list = chips.get();
    const char* home = g_get_home_dir();
    for (const auto& link : links) {
        ComposerChip chip = ComposerChip::link(link, std::nullopt);
        if (char* path = link.starts_with("file:") ? g_filename_from_uri(link.c_str(), nullptr, nullptr) : nullptr) {
            chip = ComposerChip::file(path, home ? home : "");
            g_free(path);
        } else if (auto title = titles.find(link); title != titles.end()) {
            chip = ComposerChip::link(link, title->second);
        }
        std::string id = chip.id();
        if (std::any_of(list.begin(), list.end(), [&](const ComposerChip& each) { return each.id() == id; })) continue;
        list.push_back(chip);
    }
    setChips(list);
}

std::vector<PointedElement> ComposerModel::pointedElements() const {
    std::vector<PointedElement> elements;
    for (const auto& chip : chips.get()) {
        if (auto element = chip.as<PointedElement>()) elements.push_back(*element);
    }
    return elements;
}

void ComposerModel::scheduleReading(bool immediately) {
    std::optional<PageReading::Search> search;
    if (presentation.get() != Presentation::docked && words(text.get()) > 2) {
        TabPointer front = page();
        const auto& list = chips.get();
        bool pageAttached = std::any_of(list.begin(), list.end(), [](const ComposerChip& chip) {
            return chip.is<ComposerChip::Page>() && chip.attached;
        });
        std::optional<std::string> pageURL = front ? std::optional(front->url.get()) : std::nullopt;
        search = PageReading::Search{std::string(unicode::trimmed(text.get())), pageAttached ? pageURL : std::nullopt,
                                     pageURL};
    }
    reading_.schedule(std::chrono::milliseconds(immediately ? 0 : static_cast<int>(timing.routeDelay * 1000)), search);
}

void ComposerModel::textChanged() {
    if (!pageChipDeclined_ && page() && composer_chips::mentionsPage(text.get())) {
        const auto& list = chips.get();
        bool offered = std::any_of(list.begin(), list.end(), [](const ComposerChip& chip) {
            return chip.is<ComposerChip::Page>() && !chip.attached;
        });
        if (offered) attach(ComposerChip::Kind{ComposerChip::Page{}});
    }
    scheduleReading(false);
    if (!workspace_.targetThread() && destination.get().kind == Destination::Kind::automatic) {
        if (words(text.get()) > 2) {
            schedulePreview(false);
        } else {
            cancelPreview();
        }
    }
}

void ComposerModel::pageAttachmentsChanged() {
    if (workspace_.targetThread() || destination.get().kind != Destination::Kind::automatic) return;
    if (routerHoldsPreview() || preview_.isScheduled()) schedulePreview(false);
}

}  // namespace vesk
