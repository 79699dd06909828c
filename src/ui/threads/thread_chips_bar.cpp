#include "ui/threads/thread_chips_bar.h"

#include <algorithm>
#include <giomm/simpleactiongroup.h>
#include <glibmm/main.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/snapshot.h>

#include "core/agents/agent_model_name.h"
#include "core/base/next_turn.h"
#include "core/browser/browser_model.h"
#include "core/commands/key_combo.h"
#include "core/threads/agent_hub.h"
#include "core/workspace/threads_workspace.h"
#include "ui/design/accessibility.h"
#include "ui/design/agent_mark.h"
#include "ui/design/controls.h"
#include "ui/design/menu_label.h"
#include "ui/design/text_scale.h"
#include "ui/threads/thread_menu.h"
#include "ui/threads/thread_widgets.h"

namespace vesk {

namespace tw = thread_widgets;
using Chip = ThreadChipsBar::Chip;
using Kind = ThreadStatus::Kind;

ThreadChipsBarView::ThreadChipsBarView(ThreadContext context)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 4), context_(std::move(context)) {
    add_css_class("vesk-chips-bar");
    add_css_class("hairline-bottom");
    set_size_request(-1, 42);
    auto group = Gio::SimpleActionGroup::create();
    // Acts after the menu's activation: the rebuild it causes replaces the menu's button.
    auto* workspace = context_.workspace;
    group->add_action_with_parameter("select", Glib::VariantType("s"), [workspace](const Glib::VariantBase& parameter) {
        std::string id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(parameter).get();
        tw::afterClick([workspace, id] {
            if (workspace) workspace->hub().selectedThreadID.set(id);
        });
    });
    insert_action_group("chips", group);
}

void ThreadChipsBarView::show(std::vector<Chip> chips, std::optional<std::string> selected, std::optional<AgentThread> shown) {
    chips_ = std::move(chips);
    selected_ = std::move(selected);
    shown_ = std::move(shown);
    rebuild();
}

double ThreadChipsBarView::textWidth(const std::string& text) {
    auto layout = create_pango_layout(text);
    layout->set_font_description(vesk_font::system(12.5, Pango::Weight::MEDIUM));
    int width = 0, height = 0;
    layout->get_pixel_size(width, height);
    return width;
}

// A box's allocation goes to its layout manager, never through a vfunc: drawing notices a new width.
void ThreadChipsBarView::snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) {
    Gtk::Box::snapshot_vfunc(snapshot);
    if (get_width() == builtWidth_ || refit_.connected()) return;
    refit_ = main_loop::soon([this] { rebuild(); });
}

void ThreadChipsBarView::rebuild() {
    refit_.disconnect();
    tw::clear(*this);
    builtWidth_ = get_width();
    auto measure = [this](const std::string& text) { return textWidth(text); };
    // Before the first allocation every chip counts as fitting; the allocation refits.
    int room = builtWidth_ - trailingInset_;
    shownChips_ = builtWidth_ > 0 ? ThreadChipsBar::shown(chips_, std::max(room, 0), selected_, measure) : chips_;
    for (const auto& chip : shownChips_) append(*chipView(chip));
    if (shownChips_.size() < chips_.size()) {
        append(*overflowMenu(ThreadChipsBar::overflow(chips_, shownChips_), chips_.size() - shownChips_.size()));
    }
    append(*tw::spacer());
    if (shown_) {
        append(*ThreadMenuItems::button(*shown_, context_, 24));
    }
    KeyCombo closeKeys('e', {KeyCombo::Modifier::shift, KeyCombo::Modifier::command});
    auto* close = vesk_controls::iconButton("xmark", "Close threads", closeKeys.description(), 24, 10.5);
    close->set_valign(Gtk::Align::CENTER);
    close->signal_clicked().connect([browser = std::weak_ptr<BrowserModel>(context_.browser)] {
        tw::afterClick([browser] {
            if (auto live = browser.lock()) live->threadsPanelVisible.set(false);
        });
    });
    append(*close);
    if (trailingInset_ > 0) {
        auto* clear = Gtk::make_managed<Gtk::Box>();
        clear->set_size_request(std::max(trailingInset_ - get_spacing(), 0), -1);
        append(*clear);
    }
}

void ThreadChipsBarView::setTrailingInset(int points) {
    if (points == trailingInset_) return;
    trailingInset_ = points;
    rebuild();
}

Gtk::Widget* ThreadChipsBarView::chipView(const Chip& chip) {
    bool selected = selected_ && chip.thread.id == *selected_;
    std::optional<std::string> model = context_.workspace ? context_.workspace->hub().model(chip.thread) : std::nullopt;
    auto* row = tw::box(Gtk::Orientation::HORIZONTAL, 6);
    AgentMark::Options mark;
    mark.provider = chip.thread.provider;
    mark.model = model;
    mark.size = 18;
    mark.spoken = false;
    mark.surface = VeskColor{selected ? VeskColor::Token::paperRaised : VeskColor::Token::paper};
    mark.state = chip.status.kind == Kind::running ? SealState::running
                 : chip.status.kind == Kind::quiet ? SealState::quiet
                                                   : SealState::plain;
    auto* agent = Gtk::make_managed<AgentMark>(mark);
    agent->set_valign(Gtk::Align::CENTER);
    row->append(*agent);
    row->append(*tw::label(ThreadChipsBar::label(chip)));
    if (chip.status.kind == Kind::needsYou) {
        auto* dot = tw::box(Gtk::Orientation::HORIZONTAL, 0, {"dot"});
        dot->set_size_request(7, 7);
        dot->set_valign(Gtk::Align::CENTER);
        row->append(*dot);
    }
    std::string suffix = ThreadChipsBar::statusSuffix(chip.status);
    std::string spoken = suffix == " · Needs you" ? ", needs you" : suffix.empty() ? "" : ", running";
    auto* button = tw::plainButton(*row, chip.name + ", " + chip.thread.title + ", " +
                                             agent_model_name::label(chip.thread.provider, model) + spoken);
    button->add_css_class("vesk-chip");
    if (selected) {
        button->add_css_class("selected");
        button->add_css_class("vesk-elevation-e1");
        gtk_accessible_update_state(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_STATE_SELECTED, TRUE, -1);
    }
    button->set_valign(Gtk::Align::CENTER);
    button->set_tooltip_text(chip.name + " · " + chip.thread.title + " · " +
                             agent_model_name::help(chip.thread.provider, model) + suffix);
    std::string id = chip.thread.id;
    // Acts after the click: the rebuild it causes replaces this button.
    button->signal_clicked().connect([workspace = context_.workspace, id] {
        tw::afterClick([workspace, id] {
            if (workspace) workspace->hub().selectedThreadID.set(id);
        });
    });
    return button;
}

Gtk::Widget* ThreadChipsBarView::overflowMenu(const std::vector<ThreadChipsBar::Group>& groups, std::size_t count) {
    auto menu = Gio::Menu::create();
    for (const auto& [name, chips] : groups) {
        auto section = Gio::Menu::create();
        for (const auto& chip : chips) {
            auto item = Gio::MenuItem::create(menu_label::verbatim(chip.thread.title + ThreadChipsBar::statusSuffix(chip.status)), "");
            item->set_action_and_target("chips.select", Glib::Variant<Glib::ustring>::create(chip.thread.id));
            section->append_item(item);
        }
        menu->append_section(name, section);
    }
    auto* label = tw::box(Gtk::Orientation::HORIZONTAL, 3, {"overflow", "ink3"});
    label->append(*tw::symbol("chevron.down", 8.5));
    label->append(*tw::label(std::to_string(count) + " more"));
    auto* button = Gtk::make_managed<Gtk::MenuButton>();
    button->add_css_class("plain");
    button->set_has_frame(false);
    button->set_child(*label);
    button->set_menu_model(menu);
    button->set_valign(Gtk::Align::CENTER);
    button->set_margin_start(2);
    accessibility::label(*button, std::to_string(count) + " more " + (count == 1 ? "thread" : "threads"));
    return button;
}

}  // namespace vesk
