// Pointing at page elements from the composer: the picker's wiring, element chips and their pictures.
#include "core/base/main_loop.h"
#include "core/composer/composer_model.h"
#include "core/toasts/announcement.h"

namespace vesk {

void ComposerModel::configurePicker() {
    picker->projectForPage = life_.guard([this](const std::string& url) -> std::optional<AgentProject> {
        auto id = devServers->projectID(url);
        return id ? project(*id) : std::nullopt;
    });
    ModelInputFilter* filter = &workspace_.inputFilter;
    picker->withholdsText = [filter](const std::string& url) { return filter->detector().isSensitive(url); };
    std::filesystem::path drafts = workspace_.draftsDirectory;
    picker->draftFolder = [drafts](const std::string& id) { return drafts / id; };
    picker->onFinish = life_.guard([this](std::vector<PointedElement> elements) { receivePointed(elements); });
    picker->onCancel = life_.guard([this] { stopPointing(); });
}

bool ComposerModel::canPoint() const {
    auto window = browser_.lock();
    return page() && presentation.get() == Presentation::floating && window && window->mode() != BrowsingMode::private_;
}

void ComposerModel::pointAt() {
    if (!canPoint() || workspace_.composerOverlay.isPointing.get()) return;
    TabPointer tab = page();
    auto elements = pointedElements();
    if (elements.size() >= kElementLimit) {
        announcement::post("Up to 3 elements; remove one to point again.", announcement::kMedium);
        return;
    }
    pickerOpen.set(false);
    openElementID.set(std::nullopt);
    workspace_.composerOverlay.isPointing.set(true);
    pointingObservation_.cut();
    pointingObservation_ += tab->url.observe([this] { main_loop::post(life_.guard([this] { picker->end(true); })); });
    picker->begin(tab, static_cast<int>(elements.size()), elements);
}

void ComposerModel::receivePointed(const std::vector<PointedElement>& elements) {
    attachments_.addElements(elements);
    stopPointing();
}

void ComposerModel::stopPointing() {
    pointingObservation_.cut();
    if (workspace_.composerOverlay.isPointing.get()) {
        workspace_.composerOverlay.isPointing.set(false);
        focusRequest.set(focusRequest.get() + 1);
    }
}

void ComposerModel::sendElement(const TabPointer& tab, PagePoint point) {
    auto window = browser_.lock();
    if (!window || window->mode() == BrowsingMode::private_ || !tab || tab->agentOwner || !tab->webView) return;
    TabPointer active = window->active();
    if (!active || active->id() != tab->id()) window->select(tab);
    summon(Origin::command(), BrowserSurface::browse);
    if (pointedElements().size() >= kElementLimit) {
        for (const auto& chip : chips.get()) {
            if (chip.is<PointedElement>()) remove(chip);
        }
    }
    int index = static_cast<int>(pointedElements().size()) + 1;
    picker->pickOnce(tab, point, index, life_.guard([this](std::optional<PointedElement> element) {
        if (element) receivePointed({*element});
    }));
}

std::string ComposerModel::sentFacts(const PointedElement& element) {
    std::optional<std::filesystem::path> picture;
    if (pointed_element_prompt::sendsPicture(element, provider(), workspace_.inputFilter, workspace_.draftsDirectory))
        picture = element.imageURL;
    return pointed_element_prompt::block(element, picture, workspace_.inputFilter);
}

void ComposerModel::sweepPictures() {
    std::set<std::string> keep = drafts_.elementIDs(now_());
    for (const auto& element : pointedElements()) keep.insert(element.id);
    auto addAll = [&](const std::vector<ComposerChip>& list) {
        for (const auto& chip : list) {
            if (auto element = chip.as<PointedElement>()) keep.insert(element->id);
        }
    };
    if (lastSend.get()) addAll(lastSend.get()->draft.chips);
    // A queued follow-up copies its pictures only when its turn begins.
    for (const auto& [thread, messages] : workspace_.hub.queues.get()) {
        for (const auto& message : messages) {
            for (const auto& image : message.options.images) {
                if (image.parent_path().parent_path() == workspace_.draftsDirectory) {
                    keep.insert(image.parent_path().filename().string());
                }
            }
        }
    }
    pointed_element_drafts::sweep(workspace_.draftsDirectory, keep, 30);
}

}  // namespace vesk
