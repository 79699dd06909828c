// The note's context chips: what it offers for the page, the selection probe, attaching and drops.
#include "core/composer/composer_attachments.h"

#include <algorithm>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/text/unicode.h"

namespace vesk {

// Builds the list in a fixed order: page, selection, the other chips in their old order, console.
// An old list of link, attached page and selection becomes page (still attached), selection, link.
// Without a front page the page, selection and console chips all drop out.
std::vector<ComposerChip> ComposerAttachments::refreshed(const std::vector<ComposerChip>& old,
                                                         const std::optional<Front>& front) {
    std::vector<ComposerChip> next;
    const ComposerChip* oldPage = nullptr;
    const ComposerChip* oldSelection = nullptr;
    const ComposerChip* oldConsole = nullptr;
    for (const auto& chip : old) {
        if (chip.is<ComposerChip::Page>()) {
            // Only the first chip of each page-bound kind is remembered, so duplicates disappear
            // on the next refresh.
            if (!oldPage) oldPage = &chip;
        } else if (chip.is<ComposerChip::Selection>()) {
            if (!oldSelection) oldSelection = &chip;
        } else if (chip.is<ComposerChip::Console>()) {
            if (!oldConsole) oldConsole = &chip;
        }
    }
    if (front) {
        ComposerChip pageChip = ComposerChip::page(front->url, front->title);
        // The chip is rebuilt from the tab's present address and title; only the attached state
        // carries over.
        pageChip.attached = oldPage && oldPage->attached;
        next.push_back(pageChip);
        if (oldSelection) next.push_back(*oldSelection);
    }
    for (const auto& chip : old) {
        if (!chip.is<ComposerChip::Page>() && !chip.is<ComposerChip::Selection>() && !chip.is<ComposerChip::Console>()) {
            next.push_back(chip);
        }
    }
    // The console chip exists only while there are errors, and its lines are replaced with the
    // current ones.
    if (front && !front->consoleErrors.empty()) {
        next.push_back(ComposerChip::console(front->consoleErrors, front->url, oldConsole && oldConsole->attached));
    }
    return next;
}

void ComposerAttachments::refresh() {
    std::optional<Front> front;
    if (TabPointer tab = host_.attachmentPage())
        front = Front{tab->url.get(), tab->title.get(), tab->consoleErrors.get()};
    auto next = refreshed(host_.chipList(), front);
    // An unchanged list is not written back, which spares the host a needless reaction to every
    // refresh.
    if (next != host_.chipList()) host_.setChipList(std::move(next));
}

void ComposerAttachments::watchPage() {
    // Dropping the old subscription first leaves one observer at most, on the current tab, however
    // often this is called.
    pageObservation_.cut();
    TabPointer tab = host_.attachmentPage();
    if (!tab) return;
    // The refresh is posted to the main loop instead of running inside the notification, and the
    // guard ties the posted call to this object's lifetime.
    pageObservation_ += tab->consoleErrors.observe([this] { main_loop::post(life_.guard([this] { refresh(); })); });
}

bool ComposerAttachments::attach(const ComposerChip::Kind& kind) {
    // Brings the chips up to date first, so the search runs on what the front page offers now.
    refresh();
    auto list = host_.chipList();
    auto found = std::find_if(list.begin(), list.end(), [&](const ComposerChip& chip) {
        // The kinds are compared before the payload. Page, selection, console and reading chips
        // match by kind alone, so the first one in the list is taken.
        if (chip.kind.index() != kind.index()) return false;
        // Kinds with a payload compare it too.
        if (std::holds_alternative<ComposerChip::Link>(kind) || std::holds_alternative<ComposerChip::File>(kind) ||
            std::holds_alternative<ComposerAttachment>(kind) || std::holds_alternative<PointedElement>(kind)) {
            return chip.kind == kind;
        }
        return true;
    });
    if (found == list.end()) return false;
    found->attached = true;
    // `kind` may be read from the list the host replaces.
    const bool page = std::holds_alternative<ComposerChip::Page>(kind);
    host_.setChipList(list);
    // Attaching the page again cancels an earlier refusal, so later mentions count once more.
    if (page) pageDeclined_ = false;
    return true;
}

bool ComposerAttachments::mentionAttachesPage(const std::string& text) const {
    if (pageDeclined_ || !host_.attachmentPage() || !composer_chips::mentionsPage(text)) return false;
    const auto& list = host_.chipList();
    return std::any_of(list.begin(), list.end(),
                       [](const ComposerChip& chip) { return chip.is<ComposerChip::Page>() && !chip.attached; });
}

// Every probe gets a fresh token, and an answer is used only while its token is the current one. A
// newer probe or `stopProbe` therefore turns a late answer into nothing.
void ComposerAttachments::probeSelection() {
    TabPointer tab = host_.attachmentPage();
    if (!tab || !tab->webView) {
        selectionProbe_.reset();
        return;
    }
    std::string token = newUUID();
    selectionProbe_ = token;
    std::string address = tab->url.get();
    tab->webView->pageContext(1.0, life_.guard([this, token, address](PageContext context) {
        if (selectionProbe_ != token) return;
        std::string selection(unicode::trimmed(context.selection));
        if (selection.empty()) return;
        TabPointer now = host_.attachmentPage();
        // The page may have navigated or been switched during the read; text selected on one
        // address must not become a chip for another.
        if (!now || now->url.get() != address) return;
        auto list = host_.chipList();
        // An existing selection chip wins, so dropped text is not displaced by what the page has
        // selected.
        if (std::any_of(list.begin(), list.end(), [](const ComposerChip& chip) { return chip.is<ComposerChip::Selection>(); })) {
            return;
        }
        // Goes behind the first chip, where the page chip stands after a refresh: page, link
        // becomes page, selection, link. An empty list takes it at the start.
        list.insert(list.empty() ? list.begin() : list.begin() + 1, ComposerChip::selection(selection, address));
        host_.setChipList(list);
    }));
}

std::optional<ComposerAttachment> ComposerAttachments::attachedTabs() const {
    for (const auto& chip : host_.chipList()) {
        if (auto tabs = chip.as<ComposerAttachment>(); tabs && chip.attached) return *tabs;
    }
    return std::nullopt;
}

void ComposerAttachments::attachTabs(const ComposerAttachment& attachment) {
    auto list = host_.chipList();
    // At most one tab group is kept, as all such chips share the id "tabs".
    std::erase_if(list, [](const ComposerChip& chip) { return chip.is<ComposerAttachment>(); });
    list.insert(list.begin(), ComposerChip::tabs(attachment));
    host_.setChipList(list);
}

void ComposerAttachments::attachText(const std::string& text) {
    auto list = host_.chipList();
    std::erase_if(list, [](const ComposerChip& chip) { return chip.is<ComposerChip::Selection>(); });
    TabPointer tab = host_.attachmentPage();
    // The dropped text takes the selection's place and records the front page's address, or none
    // when there is no page.
    list.insert(list.begin(), ComposerChip::selection(text, tab ? std::optional(tab->url.get()) : std::nullopt));
    host_.setChipList(list);
}

std::vector<ComposerChip> ComposerAttachments::withLinks(std::vector<ComposerChip> list,
                                                         const std::vector<std::string>& links,
                                                         const std::map<std::string, std::string>& titles,
                                                         const std::string& home) {
    for (const auto& link : links) {
        ComposerChip chip = ComposerChip::link(link, std::nullopt);
        // A file address that GLib cannot turn into a local path yields null and falls through to
        // the link branches, so it still becomes a chip.
        if (char* path = link.starts_with("file:") ? g_filename_from_uri(link.c_str(), nullptr, nullptr) : nullptr) {
            chip = ComposerChip::file(path, home);
            // GLib allocates the path; the chip has its own copy by now.
            g_free(path);
        } else if (auto title = titles.find(link); title != titles.end()) {
            chip = ComposerChip::link(link, title->second);
        }
        std::string id = chip.id();
        // Ids compare links by address and files by path, both against the given list and against
        // links added in this loop. The earlier chip stays as it was, even if the new one has a
        // title.
        if (std::any_of(list.begin(), list.end(), [&](const ComposerChip& each) { return each.id() == id; })) continue;
        list.push_back(chip);
    }
    return list;
}

void ComposerAttachments::attachLinks(const std::vector<std::string>& links,
                                      const std::map<std::string, std::string>& titles) {
    const char* home = g_get_home_dir();
    host_.setChipList(withLinks(host_.chipList(), links, titles, home ? home : ""));
}

std::vector<PointedElement> ComposerAttachments::pointedElements() const {
    std::vector<PointedElement> elements;
    for (const auto& chip : host_.chipList()) {
        if (auto element = chip.as<PointedElement>()) elements.push_back(*element);
    }
    return elements;
}

void ComposerAttachments::addElements(const std::vector<PointedElement>& elements) {
    auto list = host_.chipList();
    for (const auto& element : elements) {
        // Has to match what `ComposerChip::id` builds for an element, or the duplicate check stops
        // finding it.
        std::string id = "element:" + element.id;
        if (std::any_of(list.begin(), list.end(), [&](const ComposerChip& chip) { return chip.id() == id; })) continue;
        list.push_back(ComposerChip::element(element));
    }
    host_.setChipList(list);
}

void ComposerAttachments::chooseSource(const SourceRef& source, const std::string& elementID) {
    auto list = host_.chipList();
    for (auto& chip : list) {
        auto element = chip.as<PointedElement>();
        if (!element || element->id != elementID) continue;
        PointedElement updated = *element;
        updated.source = source;
        // The choice is made, so the alternatives go. The chip is then built anew from the
        // element, which also refreshes its visible detail and leaves it attached.
        updated.candidates.clear();
        chip = ComposerChip::element(updated);
        host_.setChipList(list);
        return;
    }
}

}  // namespace vesk
