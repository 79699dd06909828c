#pragma once
// The row of context chips at the head of the composer note: attached chips with a remove
// button, dashed offered chips, the reading chip first, and at most three inline with the rest in
// a "N more" menu; fewer inline when the width does not allow three.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "core/composer/composer_chip.h"
#include "core/favicons/favicon_link.h"

namespace vesk {

struct ContextChipsActions {
    std::function<void(const ComposerChip&)> attach;
    std::function<void(const ComposerChip&)> remove;
    std::function<void(const ComposerChip&)> openElement;
    // Whether an element goes without its picture.
    std::function<bool(const PointedElement&)> detailsOnly;
    std::string agentName = "Claude Code";
    // Starts pointing; the row shows "+ Point at…" only when set.
    std::function<void()> point;
    std::string pointShortcut;
    std::function<void(bool)> readingHover;
    std::function<void()> readingOpen;
    std::function<void()> showReading;
};

class ContextChipsRow : public Gtk::Box {
public:
    // `favicon`: the current page's site icon, shown by the page chip.
    ContextChipsRow(std::vector<ComposerChip> chips, ContextChipsActions actions, SiteIconPointer favicon, bool compact,
                    double width);

    // The reading chip's view, when the row shows one inline.
    Gtk::Widget* readingChip() const { return reading_; }
    int inlineCount() const { return inline_; }
    // The chip of an element, when the row shows it inline.
    Gtk::Widget* elementChip(const std::string& elementID) const;

private:
    // A candidate row, not yet owned by anything.
    Gtk::Box* row(const std::vector<ComposerChip>& chips, int limit);
    Gtk::Widget* chipView(const ComposerChip& chip);
    Gtk::Widget* readingView(const ComposerChip& chip);
    Gtk::Widget* more(const std::vector<ComposerChip>& rest);
    Gtk::Widget* elementView(const ComposerChip& chip, const PointedElement& element, double maxWidth);
    Gtk::Widget* pointView(bool full);

    ContextChipsActions actions_;
    SiteIconPointer favicon_;
    bool compact_;
    Gtk::Widget* reading_ = nullptr;
    int inline_ = 0;
    int elements_ = 0;
    std::map<std::string, Gtk::Widget*> elementChips_;
};

}  // namespace vesk
