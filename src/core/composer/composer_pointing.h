#pragma once
// Pointing at page elements from the note: the picker's wiring, the element chips it adds, and
// their pictures kept on disk while a draft, the last send or a queued follow-up still needs them.
// It reads the note through `Note` and asks it through `Host` to come up for an element or drop a
// chip. Main loop only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/published.h"
#include "core/composer/composer_attachments.h"
#include "core/composer/composer_drafts.h"
#include "core/composer/composer_records.h"
#include "core/composer/composer_route.h"
#include "core/composer/composer_services.h"
#include "core/intelligence/model_input_filter.h"
#include "core/pointing/point_picker.h"
#include "core/threads/agent_hub.h"

namespace vesk {

// What pointing uses of the workspace: the filter for a withheld page, the folder of the pictures,
// the overlay's pointing flag and the hub whose queued follow-ups keep their pictures.
struct ComposerPointingServices {
    ModelInputFilter& inputFilter;
    const std::filesystem::path& draftsDirectory;
    Published<bool>& isPointing;
    AgentHub& hub;
};

class ComposerPointing {
public:
    static constexpr int kElementLimit = 3;
    using Clock = std::function<Date()>;

    // The note's fields pointing reads and the few it sets.
    struct Note {
        const Published<ComposerPresentation>& presentation;
        const Published<std::vector<ComposerChip>>& chips;
        const Published<std::optional<ComposerSentTask>>& lastSend;
        Published<bool>& pickerOpen;
        Published<std::optional<std::string>>& openElementID;
        Published<std::int64_t>& focusRequest;
        ComposerAttachments& attachments;
        const ComposerDrafts& drafts;
        const ComposerRoute& route;
        const std::weak_ptr<BrowserModel>& window;
        // The note's replaceable dev server facts and clock, read at each use.
        const std::shared_ptr<DevServerFacts>& devServers;
        const Clock& now;
    };

    class Host {
    public:
        virtual ~Host() = default;
        // The note comes up over the browse surface for an element the user sends it.
        virtual void summonForElement() = 0;
        virtual void removeChip(const ComposerChip& chip) = 0;
    };

    ComposerPointing(Host& host, Note note, ComposerPointingServices services);
    ComposerPointing(const ComposerPointing&) = delete;
    ComposerPointing& operator=(const ComposerPointing&) = delete;

    std::unique_ptr<PointPicker> picker = std::make_unique<PointPicker>();

    bool canPoint() const;
    void pointAt();
    void receivePointed(const std::vector<PointedElement>& elements);
    void stopPointing();
    // Ends a pointing under way without its result: the note goes away.
    void cancel();
    void sendElement(const TabPointer& tab, PagePoint point);
    // The block an element sends, with its picture when the agent takes it.
    std::string sentFacts(const PointedElement& element) const;
    // Removes the pictures nothing keeps any more.
    void sweepPictures();

private:
    void configurePicker();

    Host& host_;
    Note note_;
    ComposerPointingServices services_;
    Subscriptions observation_;
    Lifetime life_;
};

}  // namespace vesk
