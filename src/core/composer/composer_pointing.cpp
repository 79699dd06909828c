/*
 * Connects the page picker to the note, so that elements the user points at become attachments. A
 * pointing session starts in pointAt(), which raises the shared isPointing flag and hands the tab
 * to the picker; the picker's callbacks then bring the elements back and end the session through
 * stopPointing(). sendElement() takes a shorter path, picking one element at a known point without
 * raising the flag. sweepPictures() works apart from both, gathering the ids still in use before
 * old pictures are cleared.
 */
#include "core/composer/composer_pointing.h"

#include <set>

#include "core/base/main_loop.h"
#include "core/pointing/drafts.h"
#include "core/pointing/prompt.h"
#include "core/toasts/announcement.h"

namespace vesk {

ComposerPointing::ComposerPointing(Host& host, Note note, ComposerPointingServices services)
    : host_(host), note_(note), services_(services) {
    configurePicker();
}

void ComposerPointing::configurePicker() {
    picker->projectForPage = life_.guard([this](const std::string& url) -> std::optional<AgentProject> {
        auto id = note_.devServers->projectID(url);
        return id ? note_.route.project(*id) : std::nullopt;
    });
    // This callback and the folder one below capture just what they use, a pointer to the filter
    // and a copy of the path, and not this object. The filter must therefore outlive the picker.
    ModelInputFilter* filter = &services_.inputFilter;
    picker->withholdsText = [filter](const std::string& url) { return filter->detector().isSensitive(url); };
    std::filesystem::path drafts = services_.draftsDirectory;
    picker->draftFolder = [drafts](const std::string& id) { return drafts / id; };
    picker->onFinish = life_.guard([this](std::vector<PointedElement> elements) { receivePointed(elements); });
    picker->onCancel = life_.guard([this] { stopPointing(); });
}

// Needs a page, the floating presentation and a live window that is not private. The window is
// held weakly, so it is locked here and counts as absent once it is gone.
bool ComposerPointing::canPoint() const {
    auto window = note_.window.lock();
    return note_.route.page() && note_.presentation.get() == ComposerPresentation::floating && window &&
           window->mode() != BrowsingMode::private_;
}

void ComposerPointing::pointAt() {
    if (!canPoint() || services_.isPointing.get()) return;
    TabPointer tab = note_.route.page();
    auto elements = note_.attachments.pointedElements();
    if (elements.size() >= kElementLimit) {
        announcement::post("Up to 3 elements; remove one to point again.", announcement::kMedium);
        return;
    }
    note_.pickerOpen.set(false);
    note_.openElementID.set(std::nullopt);
    services_.isPointing.set(true);
    // The previous session's subscription goes first, so only the tab being pointed at is watched.
    // A change of its address ends the picker, and that is posted to the main loop so the picker
    // is not ended from inside the address notification.
    observation_.cut();
    observation_ += tab->url.observe([this] { main_loop::post(life_.guard([this] { picker->end(true); })); });
    picker->begin(tab, static_cast<int>(elements.size()), elements);
}

void ComposerPointing::receivePointed(const std::vector<PointedElement>& elements) {
    note_.attachments.addElements(elements);
    stopPointing();
}

// Also reached after a single pick from sendElement(), when no session is on; the flag check then
// leaves the focus alone. The focus request is a counter, so each request is a new value even when
// the last one was the same kind.
void ComposerPointing::stopPointing() {
    observation_.cut();
    if (services_.isPointing.get()) {
        services_.isPointing.set(false);
        note_.focusRequest.set(note_.focusRequest.get() + 1);
    }
}

// Lowers the flag itself and, unlike stopPointing(), raises no focus request, since the note is
// going away.
void ComposerPointing::cancel() {
    if (!services_.isPointing.get()) return;
    picker->end(false);
    services_.isPointing.set(false);
    observation_.cut();
}

void ComposerPointing::sendElement(const TabPointer& tab, PagePoint point) {
    auto window = note_.window.lock();
    if (!window || window->mode() == BrowsingMode::private_ || !tab || tab->agentOwner || !tab->webView) return;
    TabPointer active = window->active();
    if (!active || active->id() != tab->id()) window->select(tab);
    host_.summonForElement();
    // At the limit pointAt() refuses, but here the new element takes the place of the old ones:
    // the host is asked to drop each element chip.
    if (note_.attachments.pointedElements().size() >= kElementLimit) {
        for (const auto& chip : note_.chips.get()) {
            if (chip.is<PointedElement>()) host_.removeChip(chip);
        }
    }
    // Counted after that removal, so the number continues from what is still attached: with two
    // elements the new one is 3.
    int index = static_cast<int>(note_.attachments.pointedElements().size()) + 1;
    picker->pickOnce(tab, point, index, life_.guard([this](std::optional<PointedElement> element) {
        if (element) receivePointed({*element});
    }));
}

std::string ComposerPointing::sentFacts(const PointedElement& element) const {
    std::optional<std::filesystem::path> picture;
    if (pointed_element_prompt::sendsPicture(element, note_.route.provider(), services_.inputFilter,
                                             services_.draftsDirectory))
        picture = element.imageURL;
    return pointed_element_prompt::block(element, picture, services_.inputFilter);
}

// An id missing from the keep set loses its protection, so anything new that holds on to a picture
// must add its id here before the sweep.
void ComposerPointing::sweepPictures() {
    std::set<std::string> keep = note_.drafts.elementIDs(note_.now());
    for (const auto& element : note_.attachments.pointedElements()) keep.insert(element.id);
    auto addAll = [&](const std::vector<ComposerChip>& list) {
        for (const auto& chip : list) {
            if (auto element = chip.as<PointedElement>()) keep.insert(element->id);
        }
    };
    if (note_.lastSend.get()) addAll(note_.lastSend.get()->draft.chips);
    // A queued follow-up copies its pictures only when its turn begins.
    const std::filesystem::path& drafts = services_.draftsDirectory;
    for (const auto& [thread, messages] : services_.hub.queues.get()) {
        for (const auto& message : messages) {
            for (const auto& image : message.options.images) {
                // Pictures lie one folder deep, as draftFolder lays them out, and the folder's
                // name is the element's id: an image at drafts/abc/shot.png keeps "abc". Images
                // from elsewhere fail the comparison and are passed over.
                if (image.parent_path().parent_path() == drafts) keep.insert(image.parent_path().filename().string());
            }
        }
    }
    pointed_element_drafts::sweep(drafts, keep, 30);
}

}  // namespace vesk
