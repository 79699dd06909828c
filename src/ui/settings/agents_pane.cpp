#include <memory>
#include <set>

#include <gdkmm/clipboard.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollerfocus.h>

#include "core/agents/agent_runtime.h"
#include "core/intelligence/background_runs.h"
#include "core/intelligence/intelligence_settings.h"
#include "core/onboardingscreen/agent_setup.h"
#include "core/settingsscreen/agent_pickers.h"
#include "ui/design/accessibility.h"
#include "ui/design/children.h"
#include "ui/design/controls.h"
#include "ui/design/live_view.h"
#include "ui/settings/setting_form.h"
#include "ui/settings/settings_panes.h"

namespace vesk::settings_panes {
namespace {

// What the pane remembers while it is shown: a running check and the commands just copied.
struct PaneState {
    bool checking = false;
    setting_form::CopiedCommands copied = std::make_shared<std::set<std::string>>();
};

using setting_form::secondary;

Gtk::Widget* commandRow(const std::string& command, const std::shared_ptr<PaneState>& state, LiveBox& owner) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->set_margin_top(2);
    auto* text = setting_form::text(command, {"vesk-settings-command", "vesk-ink"});
    text->set_selectable(true);
    row->append(*text);
    auto* copy = setting_form::copyButton(command, state->copied, owner);
    row->append(*copy);
    return row;
}

void statusRow(Gtk::Box& box, AgentProvider provider, const AgentProviderStatus& status, const std::string& home,
               const std::shared_ptr<PaneState>& state, LiveBox& owner) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    row->set_margin_top(2);
    row->set_margin_bottom(2);
    bool ready = status.isReady();
    auto* glyph = vesk_controls::iconGlyph(ready ? "checkmark.circle.fill" : "exclamationmark.circle", 15);
    glyph->add_css_class(ready ? "vesk-settings-ok" : "vesk-ink3");
    glyph->set_valign(Gtk::Align::START);
    accessibility::label(*glyph, ready ? "Ready" : "Not ready");
    row->append(*glyph);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    column->set_hexpand(true);
    column->append(*setting_form::text(displayName(provider), {"vesk-settings-name"}));
    AgentSetup setup(status, false);
    if (!status.installation) {
        column->append(*secondary("Not installed"));
        if (setup.requirement) column->append(*secondary(*setup.requirement));
        for (const auto& command : setup.commands) column->append(*commandRow(command, state, owner));
    } else {
        bool signedOut = !ready && !cli_installations::versionProblem(*status.installation) && status.authentication &&
                         status.authentication->signedIn == false;
        auto* message = secondary(signedOut ? "Not signed in" : status.message());
        message->set_selectable(true);
        column->append(*message);
        auto* line = setting_form::text(AgentSetup::installationLine(*status.installation, home),
                                        {"vesk-settings-command", "vesk-ink3"});
        line->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        line->set_tooltip_text(status.installation->url.string());
        column->append(*line);
        if (signedOut) column->append(*commandRow(AgentSetup::signInCommand(provider), state, owner));
    }
    row->append(*column);
    SettingsForm::add(box, *row);
}

template <class Tag>
int position(const std::vector<agent_pickers::Entry<Tag>>& entries, const std::optional<Tag>& current) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].tag == current) return static_cast<int>(i);
    }
    return -1;
}

template <class Tag>
std::vector<std::string> titlesOf(const std::vector<agent_pickers::Entry<Tag>>& entries) {
    std::vector<std::string> out;
    for (const auto& each : entries) out.push_back(each.title);
    return out;
}

template <class Tag>
Gtk::DropDown& entryPicker(Gtk::Box& section, const std::string& title, std::vector<agent_pickers::Entry<Tag>> entries,
                           const std::optional<Tag>& current, std::function<void(std::optional<Tag>)> choose) {
    auto& picker = SettingsForm::picker(section, title, titlesOf(entries), position(entries, current),
                                        [entries, choose = std::move(choose), current](int chosen) {
                                            const auto& tag = entries[static_cast<std::size_t>(chosen)].tag;
                                            if (tag != current) choose(tag);
                                        });
    return picker;
}

std::optional<std::string> stored(const std::map<AgentProvider, std::string>& table, AgentProvider provider) {
    auto found = table.find(provider);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// What a tool's tasks see of the browser's environment, and the field that names more.
void variablesSection(SettingsForm& form, IntelligenceSettings& settings) {
    auto& section =
        form.section("Environment",
                     "A task sees PATH, HOME, USER, SHELL, the language and time zone, TERM, the proxy variables and "
                     "its tool\u2019s "
                     "own sign-in variables (ANTHROPIC_\u2026 for Claude Code; OPENAI_\u2026 and CODEX_HOME for "
                     "Codex), never the rest "
                     "of Vesk\u2019s environment. Name more, separated by spaces, for one tool\u2019s tasks.");
    for (AgentProvider provider : AgentSetup::order) {
        auto* field = Gtk::make_managed<VeskField>("AWS_PROFILE GH_TOKEN");
        field->set_name("variables-" + std::string(rawValue(provider)));
        field->set_hexpand(true);
        auto found = settings.passedVariables.get().find(provider);
        if (found != settings.passedVariables.get().end()) {
            std::string names;
            for (const auto& name : found->second) names += (names.empty() ? "" : " ") + name;
            field->setText(names);
        }
        // Kept when the field is left or submitted, so that a name half typed is never passed.
        auto keep = [field, &settings, provider] {
            field->setError(settings.setPassedVariables(field->text(), provider));
        };
        field->signalSubmit().connect(keep);
        auto focus = Gtk::EventControllerFocus::create();
        focus->signal_leave().connect(keep);
        field->input().add_controller(focus);
        SettingsForm::row(section, displayName(provider) + " also sees", "", field);
    }
}

// Each run Vesk starts by itself, with what it sends and its switch.
void backgroundSection(SettingsForm& form, IntelligenceSettings& settings) {
    auto& section = form.section(
        "Runs Vesk starts by itself",
        "Each is a read-only agent run that nothing you type starts. None runs for a private window. Off, it never "
        "starts.");
    for (const auto& each : backgroundRuns()) {
        BackgroundRun run = each.run;
        auto& toggle = SettingsForm::toggle(section, std::string(each.title), std::string(each.sends),
                                            !settings.backgroundRunsOff.get().contains(run),
                                            [&settings, run](bool on) { settings.setBackgroundRun(run, on); });
        toggle.set_name("background-" + std::string(each.raw));
    }
}

}  // namespace

Gtk::Widget* agents(Agents models) {
    auto* form = Gtk::make_managed<SettingsForm>();
    auto& runtime = models.runtime;
    auto& settings = models.settings;
    auto state = std::make_shared<PaneState>();

    form->content().append(*setting_form::text("Sign-in", {"vesk-settings-header"}));
    auto* signIn = Gtk::make_managed<LiveBox>([&runtime, state, home = models.home](Gtk::Box& box) {
        auto& owner = static_cast<LiveBox&>(box);
        for (AgentProvider provider : AgentSetup::order) {
            auto found = runtime.providers.get().find(provider);
            AgentProviderStatus status = found != runtime.providers.get().end() ? found->second : AgentProviderStatus{provider};
            statusRow(box, provider, status, home, state, owner);
        }
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        if (auto note = runtime.codexUpdateNote()) row->append(*settingNote(*note));
        auto* space = Gtk::make_managed<Gtk::Box>();
        space->set_hexpand(true);
        row->append(*space);
        if (state->checking || runtime.isCheckingInstallations.get()) row->append(*Gtk::make_managed<Spinner>(13, false, true));
        auto* again = vesk_controls::button({"Check Again"}, {});
        again->set_sensitive(!state->checking);
        again->signal_clicked().connect([&runtime, state, &owner] {
            state->checking = true;
            setting_form::afterSignal(owner, [&owner] { owner.rebuild(); });
            auto rebuild = children::lifetimeOf(owner).guard([&owner] { owner.rebuild(); });
            runtime.refreshAuthentication([rebuild, state] {
                state->checking = false;
                rebuild();
            });
        });
        row->append(*again);
        SettingsForm::add(box, *row);
    });
    signIn->add_css_class("vesk-settings-group");
    signIn->watch(runtime.providers.changed());
    signIn->watch(runtime.isCheckingInstallations.changed());
    signIn->watch(runtime.catalog.changed());
    form->content().append(*signIn);

    auto* choices = Gtk::make_managed<LiveBox>([&runtime, &settings, set = models.setTaskProvider](Gtk::Box& box) {
        auto ready = runtime.readyProviders();
        auto installed = runtime.installedProviders();
        auto header = [&box](const std::string& text) { box.append(*setting_form::text(text, {"vesk-settings-header"})); };
        auto group = [&box]() -> Gtk::Box& {
            auto* made = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
            made->add_css_class("vesk-settings-group");
            box.append(*made);
            return *made;
        };
        header("Organizing, search and routing");
        entryPicker<AgentProvider>(group(), "Answer with",
                                   agent_pickers::providerEntries(settings.intelligenceProvider.get(), ready, installed),
                                   settings.intelligenceProvider.get(),
                                   [&settings](std::optional<AgentProvider> chosen) { settings.setIntelligenceProvider(chosen); });
        header("Tasks");
        entryPicker<AgentProvider>(group(), "Send tasks to",
                                   agent_pickers::providerEntries(settings.taskProvider.get(), ready, installed),
                                   settings.taskProvider.get(), [set](std::optional<AgentProvider> chosen) {
                                       if (set) set(chosen);
                                   });
        const auto& catalog = runtime.catalog.get();
        for (AgentProvider provider : AgentSetup::order) {
            header(displayName(provider) + " tasks");
            auto& section = group();
            auto listed = agent_pickers::modelEntries(provider, catalog, settings);
            auto& model = entryPicker<std::string>(section, "Model", listed, stored(settings.taskModels.get(), provider),
                                                   [&settings, provider](std::optional<std::string> chosen) {
                                                       settings.setTaskModel(chosen, provider);
                                                   });
            model.set_sensitive(listed.size() > 1);
            auto efforts = agent_pickers::effortEntries(provider, catalog, settings);
            auto& effort = entryPicker<std::string>(section, "Effort", efforts, stored(settings.taskEfforts.get(), provider),
                                                    [&settings, provider](std::optional<std::string> chosen) {
                                                        settings.setTaskEffort(chosen, provider);
                                                    });
            effort.set_sensitive(efforts.size() > 1);
            if (auto effective = settings.taskModel(provider, catalog)) {
                if (const AgentModel* known = catalog.model(*effective, provider); known && !known->summary.empty()) {
                    auto* note = settingNote(known->summary);
                    note->set_margin_start(12);
                    note->set_margin_bottom(9);
                    section.append(*note);
                }
            }
        }
    }, Gtk::Orientation::VERTICAL, 6);
    choices->watch(settings.changed());
    choices->watch(runtime.providers.changed());
    choices->watch(runtime.catalog.changed());
    form->content().append(*choices);
    variablesSection(*form, settings);
    backgroundSection(*form, settings);
    return form;
}

}  // namespace vesk::settings_panes
