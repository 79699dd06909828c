#pragma once
// The note's context chips: the front page's chips kept in step with its tab, the selection probe,
// attaching, links, files, tab groups and pointed elements. The list is the note's, read and
// written through `Host`, so its reactions stay the note's. Main loop only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "core/composer/composer_chip.h"
#include "core/composer/composer_records.h"

namespace vesk {

class ComposerAttachments {
public:
    class Host : public ComposerChipList {
    public:
        // The page the chips are about, while there is one.
        virtual TabPointer attachmentPage() const = 0;
    };

    // What the chips show of the front page.
    struct Front {
        std::string url;
        std::string title;
        std::vector<std::string> consoleErrors;
    };

    explicit ComposerAttachments(Host& host) : host_(host) {}
    ComposerAttachments(const ComposerAttachments&) = delete;
    ComposerAttachments& operator=(const ComposerAttachments&) = delete;

    // The page's chips in step with the front page.
    void refresh();
    // Refreshes when the front page's console errors change, until `stopWatching`.
    void watchPage();
    void stopWatching() { pageObservation_.cut(); }
    // Asks the front page for its selection; a selection chip follows when it has one.
    void probeSelection();
    void stopProbe() { selectionProbe_.reset(); }

    // Attaches the offered chip of `kind` (links, files, tabs and elements by their payload);
    // false when none is offered.
    bool attach(const ComposerChip::Kind& kind);
    void attachLinks(const std::vector<std::string>& links, const std::map<std::string, std::string>& titles);
    // The tab group's chip, in place of another.
    void attachTabs(const ComposerAttachment& attachment);
    // Dropped text, in place of the selection.
    void attachText(const std::string& text);
    void addElements(const std::vector<PointedElement>& elements);
    void chooseSource(const SourceRef& source, const std::string& elementID);
    std::optional<ComposerAttachment> attachedTabs() const;
    std::vector<PointedElement> pointedElements() const;

    // The user took the page chip off: a mention of the page no longer attaches it.
    void declinePage() { pageDeclined_ = true; }
    void forgetDeclined() { pageDeclined_ = false; }
    // The text mentions the page while its chip is only offered.
    bool mentionAttachesPage(const std::string& text) const;

    static std::vector<ComposerChip> refreshed(const std::vector<ComposerChip>& chips,
                                               const std::optional<Front>& front);
    static std::vector<ComposerChip> withLinks(std::vector<ComposerChip> chips, const std::vector<std::string>& links,
                                               const std::map<std::string, std::string>& titles,
                                               const std::string& home);

private:
    Host& host_;
    bool pageDeclined_ = false;
    std::optional<std::string> selectionProbe_;
    Subscriptions pageObservation_;
    Lifetime life_;
};

}  // namespace vesk
