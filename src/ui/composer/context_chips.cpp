/*
 * Builds the row of chips for what goes, or could go, with the task. The constructor orders the
 * chips, measures throwaway rows from row() to learn how many fit the given width, then builds one
 * last row with that count and keeps it. row() gives each shown chip the view for its kind and
 * puts the rest behind a menu button. Clicks change nothing here: they call the caller's actions
 * with the chip.
 */
#include "ui/composer/context_chips.h"

#include <memory>

#include <giomm/menu.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/eventcontrollerfocus.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/menubutton.h>

#include "core/composer/composer_note_rules.h"
#include "ui/composer/route_views.h"
#include "ui/design/accessibility.h"
#include "ui/design/layouts.h"
#include "ui/pointing/element_views.h"

namespace vesk {
namespace {

using namespace composer_views;

constexpr double kElementMaxWidth = 280;
constexpr double kElementSharedMaxWidth = 200;
constexpr int kAttachedMaxWidth = 330;
// Taken off kAttachedMaxWidth before the chip's content is capped: 330 - 16 leaves 314 for icon,
// name, detail and remove button together.
constexpr int kAttachedPadding = 7 + 9;
constexpr int kDetailMaxWidth = 190;

// At most `cap` wide: a long child is cut at the end (`clips`) or keeps its own ellipsis.
Gtk::Widget* capped(Gtk::Widget& child, int cap, bool clips) {
    auto* holder = Gtk::make_managed<Fenced>(child);
    holder->set_layout_manager(WidthCap::create(cap, clips));
    // GTK does not clip children to a widget's bounds by default, so without this a child cut by
    // the cap would still be drawn past the edge.
    if (clips) holder->set_overflow(Gtk::Overflow::HIDDEN);
    return holder;
}

const char* iconOf(const ComposerChip& chip) {
    if (chip.is<ComposerChip::Link>()) return "link";
    if (chip.is<ComposerChip::File>()) return "doc";
    if (chip.is<ComposerAttachment>()) return "square.stack";
    if (chip.is<ReadingOffer>()) return "book";
    if (chip.is<ComposerChip::Selection>()) return "text.quote";
    if (chip.is<ComposerChip::Console>()) return "terminal";
    return "doc";
}

}  // namespace

ContextChipsRow::ContextChipsRow(std::vector<ComposerChip> chips, ContextChipsActions actions, SiteIconPointer favicon,
                                 bool compact, double width)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL), actions_(std::move(actions)), favicon_(std::move(favicon)), compact_(compact) {
    // Counted over all chips, including ones that end up in the menu, and before the first row()
    // call, because the views read elements_ for their widths and for the limit of three.
    for (const auto& chip : chips) elements_ += chip.is<PointedElement>() ? 1 : 0;
    auto ordered = composer_note::prioritized(chips);
    // Each limit asked about is tried with a real row, measured whole, because leaving a chip out
    // also adds or changes the "N more" button. Natural width is compared, not minimum, so a row
    // that would fit only by squeezing its labels is refused. The candidate is unmanaged, so the
    // unique_ptr destroys it after measuring.
    inline_ = composer_note::inlineCount(ordered.size(), [&](int limit) {
        std::unique_ptr<Gtk::Box> candidate(row(ordered, limit));
        int minimum = 0, natural = 0, minBase = 0, natBase = 0;
        candidate->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, minBase, natBase);
        return natural <= width;
    });
    // Has to come after the measuring: each row() call resets reading_ and elementChips_, and only
    // this last one points them at widgets that stay.
    append(*Gtk::manage(row(ordered, inline_)));
}

Gtk::Box* ContextChipsRow::row(const std::vector<ComposerChip>& chips, int limit) {
    auto* box = new Gtk::Box(Gtk::Orientation::HORIZONTAL, 6);
    reading_ = nullptr;
    elementChips_.clear();
    // The cut follows the priority order, and a limit above the chip count is clamped. With 5
    // chips and a limit of 3, shown gets the first 3, rest the other 2, and the button reads "2
    // more".
    std::vector<ComposerChip> shown(chips.begin(), chips.begin() + std::min<std::size_t>(limit, chips.size()));
    std::vector<ComposerChip> rest(chips.begin() + shown.size(), chips.end());
    // Two passes put a reading offer first whatever its place among the shown chips; one past the
    // limit goes to the menu instead.
    for (const auto& chip : shown)
        if (chip.is<ReadingOffer>()) box->append(*readingView(chip));
    for (const auto& chip : shown)
        if (!chip.is<ReadingOffer>()) box->append(*chipView(chip));
    if (!rest.empty()) box->append(*more(rest));
    // elements_ also counts elements in the menu, so pointing is disabled at three even when fewer
    // element chips are visible.
    if (actions_.point) box->append(*pointView(elements_ >= 3));
    return box;
}

Gtk::Widget* ContextChipsRow::chipView(const ComposerChip& chip) {
    if (const auto* element = chip.as<PointedElement>())
        return elementView(chip, *element, elements_ >= 2 ? kElementSharedMaxWidth : kElementMaxWidth);
    if (chip.attached) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        if (chip.is<ComposerChip::Page>()) box->append(*favicon({favicon_, chip.pageURL}, 14, VeskColor::Token::paperSunk));
        else box->append(*symbol(iconOf(chip), chip.is<ComposerAttachment>() ? 11 : 11.5));
        box->append(*label(chip.name, {"name", "ink"}));
        if (!compact_ && !chip.detail.empty()) {
            auto* detail = label(chip.detail, {"detail", "ink2"});
            detail->set_ellipsize(Pango::EllipsizeMode::END);
            detail->set_xalign(0);
            // No clipping here: the label shortens itself with an ellipsis inside the 190 cap,
            // while the frame around the whole chip does clip.
            box->append(*capped(*detail, kDetailMaxWidth, false));
        }
        auto* remove = Gtk::make_managed<ReachingButton>(10, 6);
        plain(*remove);
        remove->set_child(*symbol("xmark", 8.5));
        remove->set_margin_start(2);
        remove->set_tooltip_text("Remove");
        accessibility::label(*remove, "Remove " + chip.name);
        // Captured by value, because the reference points into a vector that is gone once the row
        // is built. remove, like attach and openElement, is called without a check, so the caller
        // has to set it.
        remove->signal_clicked().connect([this, chip] { actions_.remove(chip); });
        box->append(*remove);
        // The name is never cut: past the cap the chip's end is.
        auto* frame = capped(*box, kAttachedMaxWidth - kAttachedPadding, true);
        frame->add_css_class("vesk-chip-attached");
        frame->set_halign(Gtk::Align::START);
        frame->set_tooltip_text(chip.label());
        g_object_set(frame->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
        accessibility::label(*frame, "Attached: " + chip.label());
        return frame;
    }
    auto* button = Gtk::make_managed<Gtk::Button>();
    plain(*button);
    button->add_css_class("vesk-chip-offered");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    box->append(*symbol("plus", 10, nullptr));
    box->append(*label(chip.offerLabel()));
    button->set_child(*box);
    // Only the tooltip is lowercased: a label "Page" would give "Attach page". g_utf8_strdown
    // returns a new string, which is freed once the tooltip has its text.
    gchar* lower = g_utf8_strdown(chip.offerLabel().c_str(), -1);
    button->set_tooltip_text(std::string("Attach ") + lower);
    g_free(lower);
    accessibility::label(*button, "Attach " + chip.offerLabel());
    button->signal_clicked().connect([this, chip] { actions_.attach(chip); });
    return button;
}

Gtk::Widget* ContextChipsRow::elementView(const ComposerChip& chip, const PointedElement& element, double maxWidth) {
    // Without a detailsOnly callback the picture is taken to go along. When the answer is true,
    // the thumbnail gets no image, and the tooltip, the note and the accessible name all say so.
    bool detailsOnly = actions_.detailsOnly && actions_.detailsOnly(element);
    auto detail = pointed_element_prompt::chipDetail(element);
    std::string detailsLine = pointed_element_views::detailsOnlyLine(element, actions_.agentName);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    box->add_css_class("vesk-chip-element");
    auto* open = Gtk::make_managed<Gtk::Button>();
    plain(*open);
    auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    inner->append(*Gtk::make_managed<ElementThumbnail>(detailsOnly ? std::nullopt : element.imageURL, 20));
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    line->append(*label("Element", {"name", "ink"}));
    line->append(*label(" \u00B7 " + detail.name + " \u00B7 ", {"detail", "ink2"}));
    line->append(*label(detail.place, {detail.isFile ? "file" : "detail", "ink2"}));
    // The text line gets what is left of the chip's width: 280 - 58 = 222 for a lone element, 200
    // - 58 = 142 when there are several.
    inner->append(*Gtk::make_managed<FadingLine>(*line, maxWidth - 58));
    open->set_child(*inner);
    open->set_tooltip_text(detailsOnly ? detailsLine : chip.label());
    accessibility::label(*open, "Show what will be sent");
    open->signal_clicked().connect([this, chip] { actions_.openElement(chip); });
    if (detailsOnly) {
        // The note follows the element's line without a gap.
        auto* joined = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
        joined->append(*open);
        auto* note = label(" \u00B7 details only", {"detail", "ink3"});
        note->set_tooltip_text(detailsLine);
        joined->append(*note);
        box->append(*joined);
    } else {
        box->append(*open);
    }
    auto* remove = Gtk::make_managed<ReachingButton>(10, 6);
    plain(*remove);
    remove->set_child(*symbol("xmark", 8.5));
    remove->set_tooltip_text("Remove");
    accessibility::label(*remove, "Remove element");
    remove->signal_clicked().connect([this, chip] { actions_.remove(chip); });
    box->append(*remove);
    g_object_set(box->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(*box, "Attached: " + chip.label() + (detailsOnly ? ", details only" : ""));
    elementChips_[element.id] = box;
    return box;
}

// Null for an unknown id and also for an element that went to the menu, so callers have to handle
// a missing chip.
Gtk::Widget* ContextChipsRow::elementChip(const std::string& elementID) const {
    auto found = elementChips_.find(elementID);
    return found == elementChips_.end() ? nullptr : found->second;
}

Gtk::Widget* ContextChipsRow::pointView(bool full) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    plain(*button);
    button->add_css_class("vesk-chip-point");
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    box->append(*symbol("scope", 12, "ink2"));
    box->append(*label("+ Point at\u2026", {"ink2"}));
    button->set_child(*box);
    constexpr const char* kFull = "Up to 3 elements; remove one to point again";
    button->set_tooltip_text(full ? std::string(kFull) : "Point at part of the page  " + actions_.pointShortcut);
    accessibility::label(*button, "Point at part of the page");
    gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, full ? kFull : "", -1);
    button->set_sensitive(!full);
    button->set_opacity(full ? 0.5 : 1);
    button->signal_clicked().connect([this] {
        if (actions_.point) actions_.point();
    });
    return button;
}

// Needs a chip holding a ReadingOffer, which row() checks, since offer is used without a null
// test. Attached, the view is a box with a main and a remove button; otherwise it is the main
// button alone. The code after the branches relies on that difference between view and main.
Gtk::Widget* ContextChipsRow::readingView(const ComposerChip& chip) {
    const auto* offer = chip.as<ReadingOffer>();
    std::string phrase = composer_note::pagesPhrase(offer->pages.size());
    Gtk::Widget* view = nullptr;
    Gtk::Button* main = Gtk::make_managed<Gtk::Button>();
    plain(*main);
    if (chip.attached) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        box->add_css_class("vesk-chip-attached");
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        inner->append(*symbol("book", 11.5));
        inner->append(*label(phrase + " you read", {"name", "ink"}));
        main->set_child(*inner);
        main->set_tooltip_text("Show the pages that go with the task");
        accessibility::label(*main, "Attached: " + phrase + " you read");
        main->signal_clicked().connect([this] { actions_.readingOpen(); });
        box->append(*main);
        auto* remove = Gtk::make_managed<Gtk::Button>();
        plain(*remove);
        remove->set_child(*symbol("xmark", 8.5));
        remove->set_margin_start(2);
        remove->set_tooltip_text("Remove");
        accessibility::label(*remove, "Remove the pages you read");
        remove->signal_clicked().connect([this, chip] { actions_.remove(chip); });
        box->append(*remove);
        view = box;
    } else {
        main->add_css_class("vesk-chip-offered");
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
        inner->append(*symbol("book", 11, nullptr));
        inner->append(*label("+ " + phrase + " you read " + offer->when));
        main->set_child(*inner);
        accessibility::label(*main, "Attach " + phrase + " you read " + offer->when);
        main->signal_clicked().connect([this, chip] { actions_.attach(chip); });
        view = main;
    }
    gtk_accessible_update_property(GTK_ACCESSIBLE(main->gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION,
                                   "Shows the pages that go with the task", -1);
    // Hover is watched on the whole chip, so moving from the main button to the remove button does
    // not count as leaving.
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this](double, double) {
        if (actions_.readingHover) actions_.readingHover(true);
    });
    motion->signal_leave().connect([this] {
        if (actions_.readingHover) actions_.readingHover(false);
    });
    view->add_controller(motion);
    // Keyboard users have no hover, so focus reaching the main button opens the pages. The
    // controller sits on main alone, so focus on the remove button does not.
    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect([this] {
        if (actions_.readingOpen) actions_.readingOpen();
    });
    main->add_controller(focus);
    reading_ = view;
    return view;
}

Gtk::Widget* ContextChipsRow::more(const std::vector<ComposerChip>& rest) {
    auto* button = Gtk::make_managed<Gtk::MenuButton>();
    button->add_css_class("vesk-plain");
    button->set_always_show_arrow(false);
    auto* text = label(std::to_string(rest.size()) + " more", {"vesk-chip-more"});
    button->set_child(*text);
    std::string tooltip;
    for (const auto& chip : rest) tooltip += (tooltip.empty() ? "" : "\n") + chip.label();
    button->set_tooltip_text(tooltip);
    accessibility::label(*button, std::to_string(rest.size()) + " more attachments");
    auto menu = Gio::Menu::create();
    auto group = Gio::SimpleActionGroup::create();
    int index = 0;
    for (const auto& chip : rest) {
        auto section = Gio::Menu::create();
        // The index advances for every chip, also for ones without a "show" item, so action names
        // stay unique. A reading offer followed by a file gives show0, act0 and act1, which the
        // menu reaches as more.show0, more.act0 and more.act1.
        std::string suffix = std::to_string(index++);
        if (chip.is<ReadingOffer>()) {
            group->add_action("show" + suffix, [this] { actions_.showReading(); });
            section->append("Show what will be sent", "more.show" + suffix);
        } else if (chip.is<PointedElement>()) {
            group->add_action("show" + suffix, [this, chip] { actions_.openElement(chip); });
            section->append("Show what will be sent", "more.show" + suffix);
        }
        if (chip.attached) {
            group->add_action("act" + suffix, [this, chip] { actions_.remove(chip); });
            section->append("Remove", "more.act" + suffix);
        } else {
            group->add_action("act" + suffix, [this, chip] { actions_.attach(chip); });
            section->append("Attach", "more.act" + suffix);
        }
        std::string title = chip.is<ReadingOffer>() ? composer_note::pagesPhrase(chip.as<ReadingOffer>()->pages.size()) + " you read"
                                                    : chip.label();
        menu->append_section(title, section);
    }
    // Menu items look their actions up from the button, so the group's name here has to match the
    // "more." prefix used above.
    button->insert_action_group("more", group);
    button->set_menu_model(menu);
    return button;
}

}  // namespace vesk
