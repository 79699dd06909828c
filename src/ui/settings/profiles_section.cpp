#include "ui/settings/profiles_section.h"

#include "core/profiles/profile_names.h"

#include <memory>
#include <utility>

#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>

#include "core/base/main_loop.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/settings/form_rows.h"
#include "ui/settings/setting_form.h"

namespace vesk {

NewProfileSheet::NewProfileSheet(Profiles& profiles, std::function<void()> done)
    : profiles_(profiles), done_(std::move(done)) {
    set_modal(true);
    set_resizable(false);
    set_title("New Profile");
    set_default_size(420, -1);
    column_.set_margin(20);
    column_.set_size_request(380, -1);
    auto* title = Gtk::make_managed<Gtk::Label>("New Profile");
    title->set_xalign(0);
    title->add_css_class("title");
    column_.append(*title);
    name_.set_placeholder_text("Work");
    name_.set_activates_default(true);
    name_.set_max_length(64);
    accessibility::label(name_, "Profile name");
    column_.append(name_);
    column_.append(*form_rows::sheetNote(
        "A profile has its own cookies, site data, history, bookmarks, saved passwords, site permissions and "
        "settings. It opens in a window of its own.",
        48));
    column_.append(problemSlot_);
    column_.append(*form_rows::cancelAndSave(
        cancel_, create_, [this] { cancel(); }, [this] { create(); }));
    create_.set_label("Create");
    set_child(column_);
    set_default_widget(create_);
    form_rows::cancelOnEscapeAndClose(*this, [this] { cancel(); });
}

void NewProfileSheet::cancel() { done_(); }

void NewProfileSheet::create() {
    auto made = profiles_.create(name_.get_text());
    if (made.failed()) {
        problem_ = made.error;
        form_rows::showProblem(problemSlot_, problem_);
        return;
    }
    done_();
}

namespace profiles_section {
namespace {

// The sheet on screen; it deletes itself when done.
NewProfileSheet*& sheet() {
    static NewProfileSheet* open = nullptr;
    return open;
}

Gtk::Window* windowOf(Gtk::Widget& widget) { return dynamic_cast<Gtk::Window*>(widget.get_root()); }

using Problem = std::shared_ptr<std::optional<std::string>>;

void profileRow(Gtk::Box& box, Profiles& profiles, const ProfileMark& mark, const Problem& problem) {
    using Style = VeskButtonStyle;
    bool running = profiles.running().value_or(std::string(profile_names::kDefault)) == mark.name;
    bool named = mark.name != profile_names::kDefault;
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* open = vesk_controls::button({"Open in Window"}, {Style::Kind::quiet, Style::Size::small});
    accessibility::label(*open, "Open " + mark.name + " in a window");
    auto* owner = static_cast<LiveBox*>(&box);
    // After the click's signal: the rebuild replaces the button that was pressed.
    auto rebuilt =
        setting_form::whileAlive(*owner, [owner] { setting_form::afterSignal(*owner, [owner] { owner->rebuild(); }); });
    open->signal_clicked().connect([&profiles, name = mark.name, problem, rebuilt] {
        *problem = profiles.openInWindow(name);
        if (*problem) rebuilt();
    });
    buttons->append(*open);
    if (named) {
        bool listed = profiles.hasDesktopEntry(mark.name);
        auto* entry = vesk_controls::button({listed ? "In Applications" : "Add to Applications"},
                                            {Style::Kind::quiet, Style::Size::small});
        entry->set_sensitive(!listed);
        accessibility::label(
            *entry, listed ? mark.name + " is in the applications" : "Add " + mark.name + " to the applications");
        entry->signal_clicked().connect([&profiles, name = mark.name, problem, rebuilt] {
            *problem = profiles.addDesktopEntry(name);
            rebuilt();
        });
        buttons->append(*entry);
        auto* remove = vesk_controls::button({"Remove…"}, {Style::Kind::quiet, Style::Size::small});
        remove->set_sensitive(!running);
        accessibility::label(*remove, "Remove " + mark.name);
        remove->signal_clicked().connect([&profiles, remove, name = mark.name, problem, rebuilt] {
            confirmRemoval(name, windowOf(*remove), [&profiles, name, problem, rebuilt](bool confirmed) {
                if (!confirmed) return;
                *problem = profiles.remove(name);
                rebuilt();
            });
        });
        buttons->append(*remove);
    }
    std::string note = running ? "This window's profile" : named ? "" : "The profile Vesk starts in";
    SettingsForm::row(box, mark.name, note, buttons);
}

void rows(Gtk::Box& box, Profiles& profiles, const Problem& problem) {
    for (const auto& mark : profiles.all()) profileRow(box, profiles, mark, problem);
    auto* add = vesk_controls::button({"New Profile…"}, {});
    add->signal_clicked().connect([add, &profiles] { askNewProfile(profiles, windowOf(*add)); });
    SettingsForm::row(box, "Another profile", "Start it with vesk --profile NAME, or from its desktop entry.", add);
    if (*problem) box.append(*vesk_controls::errorLine(**problem));
}

}  // namespace

void askNewProfile(Profiles& profiles, Gtk::Window* parent) {
    if (!sheet()) {
        sheet() = new NewProfileSheet(profiles, [] {
            NewProfileSheet* done = std::exchange(sheet(), nullptr);
            if (!done) return;
            done->hide();
            main_loop::post([done] { delete done; });
        });
    }
    if (parent) sheet()->set_transient_for(*parent);
    sheet()->present();
}

NewProfileSheet* openSheet() { return sheet(); }

void confirmRemoval(const std::string& name, Gtk::Window* parent, std::function<void(bool)> answer) {
    auto* alert = new Gtk::MessageDialog("Remove the profile " + name + "?", false, Gtk::MessageType::WARNING,
                                         Gtk::ButtonsType::NONE, true);
    alert->set_secondary_text(
        "Its cookies, site data, history, bookmarks, site permissions and settings are deleted "
        "for good. Agents, projects and threads stay.");
    alert->add_button("Cancel", Gtk::ResponseType::CANCEL);
    alert->add_button("Remove", Gtk::ResponseType::ACCEPT)->add_css_class("destructive-action");
    alert->set_default_response(Gtk::ResponseType::CANCEL);
    if (parent) alert->set_transient_for(*parent);
    alert->signal_response().connect([alert, answer = std::move(answer)](int response) {
        alert->hide();
        answer(response == Gtk::ResponseType::ACCEPT);
        main_loop::post([alert] { delete alert; });
    });
    alert->present();
}

void add(SettingsForm& form, Profiles& profiles) {
    auto& section = form.section("Profiles",
                                 "Agents, projects and threads are shared by every profile: one machine, one set of "
                                 "project folders. Each profile keeps its own cookies, site data, history, bookmarks, "
                                 "saved passwords, site permissions and settings.");
    auto problem = std::make_shared<std::optional<std::string>>();
    auto* live = Gtk::make_managed<LiveBox>([&profiles, problem](Gtk::Box& box) { rows(box, profiles, problem); });
    live->watch(profiles.changed());
    section.append(*live);
}

}  // namespace profiles_section
}  // namespace vesk
