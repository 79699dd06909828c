#include "ui/card/kept_section.h"

#include <gdkmm/clipboard.h>
#include <glibmm/main.h>
#include <gdkmm/display.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/wording/vesk_time.h"
#include "ui/card/passage_quote.h"
#include "ui/card/section_parts.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/text_scale.h"

namespace vesk {

using section_parts::heading;
using section_parts::quietButton;

KeptSection::KeptSection(KeptPassagesModel& model, TabPointer tab, std::function<void()> closePopover)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), model_(model), tab_(std::move(tab)), closePopover_(std::move(closePopover)) {
    add_css_class("vesk-kept-section");
    set_halign(Gtk::Align::FILL);
    observations_ += model_.passages.observe([this] { scheduleRebuild(); });
    observations_ += model_.pages.observe([this] { scheduleRebuild(); });
    observations_ += tab_->url.observe([this] {
        scheduleRebuild();
        check();
    });
    rebuild();
    check();
}

KeptSection::~KeptSection() {
    life_.end();
    observations_.cut();
}

KeptSection::Lists KeptSection::lists(const KeptPassagesModel& model, const BrowserTab& tab) {
    auto passages = model.passagesOn(tab.url.get());
    std::reverse(passages.begin(), passages.end());  // newest kept first
    std::vector<std::string> missingIDs;
    if (auto state = model.pages.get().find(tab.id()); state != model.pages.get().end()) missingIDs = state->second.missing;
    Lists out;
    for (const auto& passage : passages) {
        bool missing = std::find(missingIDs.begin(), missingIDs.end(), passage.id) != missingIDs.end();
        (missing ? out.missing : out.found).push_back(passage);
    }
    return out;
}

std::string KeptSection::missingHeading(std::size_t count) {
    return count == 1 ? "1 passage no longer on this page" : std::to_string(count) + " passages no longer on this page";
}

void KeptSection::check() {
    model_.check(tab_);
}

// Rows go on the next turn of the main loop, never inside the click of one of their buttons.
void KeptSection::scheduleRebuild() {
    if (!rebuildSoon_.isPending()) rebuildSoon_.once(std::chrono::milliseconds(0), [this] { rebuild(); });
}

void KeptSection::rebuild() {
    while (auto* child = get_first_child()) remove(*child);
    auto [found, missing] = lists(model_, *tab_);
    if (!found.empty()) {
        append(*heading("Kept on this page"));
        for (const auto& passage : found) append(*row(passage, false));
    }
    if (!missing.empty()) {
        if (!found.empty()) {
            auto* hairline = Gtk::make_managed<Gtk::Box>();
            hairline->add_css_class("vesk-kept-hairline");
            hairline->set_margin_top(10);
            hairline->set_margin_bottom(10);
            append(*hairline);
        }
        append(*heading(missingHeading(missing.size())));
        for (const auto& passage : missing) append(*row(passage, true));
    }
}

Gtk::Widget* KeptSection::row(const KeptPassage& passage, bool missing) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    column->set_margin_top(8);
    column->append(*Gtk::make_managed<PassageQuote>(passage.quote, 3, 12.5, 17,
                                                    VeskColor{missing ? VeskColor::Token::ink3 : VeskColor::Token::ink}, false));
    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 2);
    std::string day = VeskTime::format(passage.createdAt, "MMMd", Calendar::current());
    auto* date = Gtk::make_managed<Gtk::Label>(day);
    date->add_css_class("vesk-ink3");
    date->add_css_class("vesk-kept-date");
    date->set_hexpand(true);
    date->set_xalign(0);
    date->set_margin_end(6);
    actions->append(*date);
    auto alive = life_.watch();
    if (!missing) {
        auto* go = quietButton("Go to");
        go->signal_clicked().connect([this, passage] {
            if (closePopover_) closePopover_();
            model_.goTo(passage, tab_);
        });
        actions->append(*go);
        auto* copyButton = quietButton(copied_ == passage.id ? "Copied" : "Copy");
        copyButton->signal_clicked().connect([this, passage] { copy(passage); });
        actions->append(*copyButton);
    }
    auto* removeButton = quietButton("Remove");
    removeButton->signal_clicked().connect([this, passage] { model_.remove(passage); });
    actions->append(*removeButton);
    column->append(*actions);
    accessibility::label(*column, "Kept " + day + ": " + passage.quote);
    return column;
}

void KeptSection::copy(const KeptPassage& passage) {
    get_clipboard()->set_text(passage.quote);
    copied_ = passage.id;
    scheduleRebuild();
    auto alive = life_.watch();
    std::string id = passage.id;
    copiedReset_.once(std::chrono::milliseconds(1200), [this, alive, id] {
        if (alive.isOver() || copied_ != id) return;
        copied_.reset();
        scheduleRebuild();
    });
}

}  // namespace vesk
