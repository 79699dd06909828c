#pragma once
// "Kept on this page": the address chip's section for the kept passages of a tab's address, the
// ones the page still holds first, then those it no longer holds, each with Go to, Copy and
// Remove. It asks the model to look for the passages again whenever the tab's address changes.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/memory/kept_passages_model.h"

namespace vesk {

class KeptSection : public Gtk::Box {
public:
    // `closePopover` closes the chip's popover before "Go to" scrolls the page.
    KeptSection(KeptPassagesModel& model, TabPointer tab, std::function<void()> closePopover = {});
    ~KeptSection() override;

    // Found and missing passages of the tab's address, newest kept first.
    struct Lists {
        std::vector<KeptPassage> found;
        std::vector<KeptPassage> missing;
    };
    static Lists lists(const KeptPassagesModel& model, const BrowserTab& tab);
    // "1 passage no longer on this page", "3 passages no longer on this page".
    static std::string missingHeading(std::size_t count);

private:
    void rebuild();
    void scheduleRebuild();
    void check();
    Gtk::Widget* row(const KeptPassage& passage, bool missing);
    void copy(const KeptPassage& passage);

    KeptPassagesModel& model_;
    TabPointer tab_;
    std::function<void()> closePopover_;
    std::optional<std::string> copied_;
    OwnedTimer rebuildSoon_;
    OwnedTimer copiedReset_;
    Subscriptions observations_;
    Lifetime life_;
};

}  // namespace vesk
