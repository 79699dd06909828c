#include "ui/composer/composer_note.h"

#include <algorithm>
#include <utility>

#include <giomm/menu.h>
#include <glibmm/main.h>
#include <gtkmm/eventcontrollermotion.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/image.h>
#include <gtkmm/menubutton.h>

#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/commands/composer_keys.h"
#include "core/composer/composer_note_rules.h"
#include "core/composer/composer_workspace.h"
#include "core/site/title_cleaner.h"
#include "core/wording/calendar.h"
#include "ui/composer/composer_styles.h"
#include "ui/composer/context_chips.h"
#include "ui/composer/project_picker.h"
#include "ui/composer/reading_block_sheet.h"
#include "ui/composer/route_views.h"
#include "ui/design/accessibility.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/menu_label.h"
#include "ui/design/symbols.h"
#include "ui/design/text_scale.h"
#include "ui/onboarding/onboarding_steps.h"
#include "ui/pointing/element_views.h"
#include "ui/spelling/field_spelling.h"

namespace vesk {
namespace {

using namespace composer_views;
using RD = ComposerModel::RouteDisplay;
using Problem = ComposerModel::Problem;

std::string providerKey(AgentProvider provider) { return provider == AgentProvider::codex ? "codex" : "claude"; }
std::string accessKey(AgentAccess access) { return access == AgentAccess::projectWrite ? "projectWrite" : "readOnly"; }
using composer_note::accessName;

double lineHeight() { return vesk_text_scale::pt(23); }

// A popover of the note under what opened it; `autohide` as GTK's.
std::unique_ptr<Gtk::Popover> notePopover(Gtk::Widget& note, bool autohide) {
    auto popover = std::make_unique<Gtk::Popover>();
    popover->add_css_class("vesk-composer-popover");
    popover->set_has_arrow(false);
    popover->set_autohide(autohide);
    popover->set_halign(Gtk::Align::START);
    popover->set_position(Gtk::PositionType::BOTTOM);
    popover->set_parent(note);
    return popover;
}

}  // namespace

ComposerNote::ComposerNote(ComposerModel& model, ComposerWorkspace& workspace, bool docked, double width)
    : Gtk::Box(Gtk::Orientation::VERTICAL),
      model_(model),
      workspace_(workspace),
      docked_(docked),
      width_(width),
      workspaceAlive_(workspace.lifetime()) {
    composer_styles::install();
    add_css_class("vesk-composer-note");
    add_css_class(docked ? "vesk-elevation-e1" : "vesk-elevation-e3");
    if (docked) add_css_class("docked");
    set_overflow(Gtk::Overflow::HIDDEN);
    set_valign(Gtk::Align::START);
    g_object_set(gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    setWidth(width);

    replying_.add_css_class("vesk-composer-replying");
    replying_.set_xalign(0);
    replying_.set_ellipsize(Pango::EllipsizeMode::END);
    append(replying_);
    header_.add_css_class("vesk-composer-header");
    append(header_);
    textRegion_.add_css_class("vesk-composer-text");
    makeField();
    textRegion_.append(*field_);
    append(textRegion_);
    append(rows_);

    pickerPopover_ = notePopover(*this, true);
    pickerPopover_->signal_closed().connect([this] {
        if (model_.pickerOpen.get()) model_.pickerOpen.set(false);
    });
    elementPopover_ = notePopover(*this, false);
    readingPopover_ = notePopover(*this, false);
    readingPopover_->add_css_class("vesk-reading-popover");
    // Opened from the keyboard or a click it holds the focus; Escape or a click outside closes it
    // and gives the focus back to the text.
    readingPopover_->signal_closed().connect([this] {
        if (!readingOpen_ || !readingPopover_->get_autohide()) return;
        readingOpen_ = false;
        readingTimer_.cancel();
        model_.focusRequest.set(model_.focusRequest.get() + 1);
    });
    makeActions();

    observe();
    refresh();
    // A note made after a focus request takes the focus once it is shown.
    if (model_.focusRequest.get() != 0) followFocusRequest();
}

void ComposerNote::makeField() {
    field_ = Gtk::make_managed<VeskTextArea>("", "Task or question", 2, 8, lineHeight());
    field_->view().set_wrap_mode(Gtk::WrapMode::WORD_CHAR);
    field_->view().add_css_class("vesk-composer-field");
    field_spelling::attach(field_->view());
    field_->handle = [this](const ComposerKey& key) { return handle(key); };
    field_->focusChanged = [this](bool focused) {
        if (workspaceAlive_.isOver()) return;
        model_.focusChanged(focused);
        if (focused) add_css_class("focused");
        else remove_css_class("focused");
    };
    field_->dropped = [this](const std::vector<std::string>& links) { model_.attach(links, {}); };
    field_->replaceText(model_.text.get());
    field_->signalEdited().connect([this](const std::string& text) {
        if (text != model_.text.get()) model_.setText(text);
    });
}

void ComposerNote::observe() {
    for (auto* signal : {&model_.changed}) links_ += signal->connect([this] { scheduleRefresh(); });
    links_ += model_.text.observe([this] {
        field_->replaceText(model_.text.get());
        scheduleRefresh();
    });
    links_ += model_.chips.observe([this] { scheduleRefresh(); });
    links_ += model_.candidates.observe([this] { scheduleRefresh(); });
    links_ += model_.waitingForRoute.observe([this] { scheduleRefresh(); });
    links_ += model_.destination.observe([this] { scheduleRefresh(); });
    links_ += model_.isOffline.observe([this] { scheduleRefresh(); });
    links_ += model_.pickerOpen.observe([this] { followPicker(); });
    links_ += model_.openElementID.observe([this] { followElementPopover(); });
    links_ += model_.focusRequest.observe([this] { followFocusRequest(); });
    links_ += model_.readingSheet.observe([this] { followReadingSheet(); });
    links_ += workspace_.targetThreadID().observe([this] { scheduleRefresh(); });
    links_ += workspace_.provider().observe([this] { scheduleRefresh(); });
    links_ += workspace_.access().observe([this] { scheduleRefresh(); });
    links_ += workspace_.allowWebsiteInteraction().observe([this] { scheduleRefresh(); });
    links_ += workspace_.projectLibrary().projects.observe([this] { scheduleRefresh(); });
}

// Lets go of the popovers when GTK disposes the note, which comes before the destructor.
void ComposerNote::release() {
    if (field_) field_->focusChanged = nullptr;
    rowMenus_.clear();
    links_.cut();
    pageIconLink_.disconnect();
    readingTimer_.cancel();
    if (sheet_) sheet_->hide();
    if (elementDismiss_) {
        if (auto* window = elementDismiss_->get_widget()) window->remove_controller(elementDismiss_);
        elementDismiss_.reset();
    }
    for (auto* popover : {&pickerPopover_, &readingPopover_, &reasonPopover_, &elementPopover_, &signInPopover_}) {
        if (*popover && (*popover)->get_parent()) (*popover)->unparent();
    }
}

void ComposerNote::setWidth(double width) {
    width_ = width;
    set_size_request(static_cast<int>(width), docked_ ? static_cast<int>(dockedHeight) : -1);
}

bool ComposerNote::handle(const ComposerKey& key) {
    using Kind = ComposerKey::Kind;
    // Docked among other controls, Tab leaves the field; Ctrl+P opens the picker.
    if (key.kind == Kind::cycle && docked_) return false;
    switch (key.kind) {
    case Kind::cycle: model_.cycle(key.forward); break;
    case Kind::pick: model_.pick(key.index); break;
    case Kind::send: model_.send(false); break;
    case Kind::sendAndOpen: model_.send(true); break;
    case Kind::chooseProject: model_.pickerOpen.set(!model_.pickerOpen.get()); break;
    case Kind::toggleAccess: model_.toggleAccess(); break;
    case Kind::escape: model_.escape(); break;
    case Kind::pointAt: model_.pointAt(); break;
    }
    return true;
}

void ComposerNote::scheduleRefresh() {
    if (refreshPending_) return;
    refreshPending_ = true;
    auto alive = life_.watch();
    main_loop::soon([this, alive] {
        if (alive.isOver()) return;
        refreshPending_ = false;
        refresh();
    });
}

void ComposerNote::refresh() {
    refreshPending_ = false;
    if (workspaceAlive_.isOver()) return;
    followPageIcon();
    const AgentThread* target = workspace_.targetThread();
    replying_.set_visible(target != nullptr);
    if (target) replying_.set_text("Replying in \u201C" + target->title + "\u201D");
    field_->setPlaceholder(composer_note::placeholder(target != nullptr, docked_, model_.page() != nullptr));
    accessibility::label(*this, composer_note::cardLabel(model_.isPageQuestion(), model_.page() != nullptr));
    rebuildHeader();
    followReadingOffer();
    Display display = model_.routeDisplay();
    book_ = workspace_.projectSeals();
    std::string signature = rowsSignature(display);
    if (signature != rowsSignature_ && rowsHeld()) return;
    if (signature != rowsSignature_) {
        rowsSignature_ = signature;
        rebuildRows(display);
    }
    std::string key = composer_note::routeKey(display, model_.problem());
    if (routeKey_ && *routeKey_ != key) rows_.lift();
    routeKey_ = key;
    if (std::exchange(pickerWaits_, false) && model_.pickerOpen.get()) followPicker();
}

bool ComposerNote::rowsHeld() const {
    return std::ranges::any_of(rowMenus_, [](Gtk::MenuButton* button) {
        auto* menu = button->get_popover();
        return menu && menu->get_visible();
    });
}

// The rows that changed while the menu was open are built once it has closed.
void ComposerNote::watchMenu(Gtk::MenuButton& button) {
    rowMenus_.push_back(&button);
    auto* menu = button.get_popover();
    if (!menu) return;
    auto alive = life_.watch();
    menu->signal_closed().connect([this, alive] {
        if (!alive.isOver()) scheduleRefresh();
    });
}

void ComposerNote::rebuildHeader() {
    std::vector<ComposerChip> visible;
    std::string signature;
    for (const auto& chip : model_.chips.get()) {
        if (!chip.attached && !chip.is<ReadingOffer>()) continue;
        visible.push_back(chip);
        signature += chip.id() + (chip.attached ? "+" : "-") + chip.label() + "|";
    }
    if (SiteIconPointer icon = pageIcon()) signature += std::to_string(reinterpret_cast<std::uintptr_t>(icon.get()));
    bool canPoint = model_.canPoint();
    signature += canPoint ? "|point" : "";
    signature += "|" + providerKey(model_.provider());
    bool shown = !visible.empty() || canPoint;
    header_.set_visible(shown);
    if (!shown) textRegion_.remove_css_class("under-header");
    else textRegion_.add_css_class("under-header");
    if (signature == headerSignature_) return;
    headerSignature_ = signature;
    if (chipsRow_) header_.remove(*chipsRow_);
    chipsRow_ = nullptr;
    if (!shown) return;
    ContextChipsActions actions;
    if (canPoint) {
        actions.point = [this] { model_.pointAt(); };
        for (const auto& [combo, action] : composer_keys::claims()) {
            if (auto* key = std::get_if<ComposerKey>(&action); key && key->kind == ComposerKey::Kind::pointAt)
                actions.pointShortcut = combo.description();
        }
    }
    actions.detailsOnly = [this](const PointedElement& element) {
        return !pointed_element_prompt::sendsPicture(element, model_.provider(), workspace_.inputFilter(), workspace_.draftsDirectory());
    };
    actions.agentName = displayName(model_.provider());
    actions.attach = [this](const ComposerChip& chip) { model_.attach(chip.kind); };
    actions.remove = [this](const ComposerChip& chip) { model_.remove(chip); };
    actions.openElement = [this](const ComposerChip& chip) {
        std::optional<std::string> id = chip.id().substr(std::string("element:").size());
        model_.openElementID.set(model_.openElementID.get() == id ? std::nullopt : id);
    };
    actions.readingHover = [this](bool inside) { readingHovered(inside, std::nullopt); };
    actions.readingOpen = [this] {
        readingTimer_.cancel();
        showReadingPopover(true, !readingOpen_);
    };
    actions.showReading = [this] { model_.showReadingBlock(); };
    chipsRow_ = Gtk::make_managed<ContextChipsRow>(visible, actions, pageIcon(), true, width_ - 34);
    header_.append(*chipsRow_);
}

std::string ComposerNote::rowsSignature(const Display& display) const {
    auto problem = model_.problem();
    std::string out = composer_note::routeKey(display, problem);
    out += "|" + std::to_string(model_.canSend()) + std::to_string(model_.waitingForRoute.get()) + model_.sendTitle(docked_);
    out += "|" + providerKey(model_.provider()) + accessKey(workspace_.access().get()) +
           std::to_string(workspace_.allowWebsiteInteraction().get()) + workspace_.targetThreadID().get().value_or("");
    if (auto reason = composer_note::routeReason(display)) out += "|" + *reason;
    for (const auto& chip : model_.chips.get()) out += "|" + chip.id() + std::to_string(chip.attached);
    for (const auto& thread : model_.recentThreads()) out += "|" + thread.id + thread.title;
    if (const auto* clarify = std::get_if<RD::Clarify>(&display)) {
        out += "|" + clarify->message + clarify->problem.value_or("") + std::to_string(clarify->canSearchDeeper);
        for (const auto& each : clarify->candidates) out += "|" + each.project.path + each.reason;
    }
    if (const auto* routed = std::get_if<RD::Routed>(&display)) out += "|" + routed->best.project.name;
    if (const auto* page = std::get_if<RD::Page>(&display)) out += "|" + page->title;
    if (const auto* chosen = std::get_if<RD::Chosen>(&display)) out += "|" + chosen->project.name;
    out += std::to_string(static_cast<int>(width_));
    out += "|" + std::to_string(reinterpret_cast<std::uintptr_t>(pageIcon().get()));
    return out;
}

void ComposerNote::rebuildRows(const Display& display) {
    if (reasonPopover_) {
        if (reasonPopover_->get_parent()) reasonPopover_->unparent();
        reasonPopover_.reset();
    }
    rowMenus_.clear();
    while (auto* child = rows_.get_first_child()) rows_.remove(*child);
    pickerAnchor_ = nullptr;
    optionsButton_ = nullptr;
    if (auto problem = model_.problem()) {
        auto* route = routeRow(display);
        route->add_css_class("vesk-composer-route");
        route->add_css_class("above-problem");
        rows_.append(*route);
        rows_.append(*problemRow(
            *problem, [this, problem = *problem] { act(problem); },
            [this, provider = problem->provider](Gtk::Widget& button) { showSignInHelp(provider, button); }));
    } else if (const auto* clarify = std::get_if<RD::Clarify>(&display)) {
        rows_.append(*clarifyRows(*clarify));
    } else {
        auto* route = routeRow(display);
        route->add_css_class("vesk-composer-route");
        rows_.append(*route);
        if (const auto* confirm = std::get_if<RD::Confirm>(&display)) rows_.append(*confirmRow(confirm->project));
    }
    if (model_.pickerOpen.get()) followPicker();
}

Gtk::Widget* ComposerNote::routeRow(const Display& display) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->append(*attachmentMenu());
    auto* where = destination(display);
    pickerAnchor_ = where;
    row->append(*where);
    row->append(*spacer(4));
    row->append(*optionsMenu(display));
    auto* send = sendButton(model_.sendTitle(false), model_.canSend() || model_.waitingForRoute.get(), false,
                            [this] { model_.send(false); });
    send->set_tooltip_text("Return to send \u00B7 Ctrl+Return to send and open");
    row->append(*send);
    return row;
}

Gtk::Widget* ComposerNote::destination(const Display& display) {
    auto openPicker = [this] { model_.pickerOpen.set(true); };
    double cap = composer_note::nameCap(width_);
    if (std::holds_alternative<RD::Idle>(display)) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        plain(*button);
        button->add_css_class("vesk-auto");
        auto* label = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
        label->append(*composer_views::label("Auto"));
        label->append(*symbol("chevron.down", 9, nullptr));
        button->set_child(*label);
        button->set_tooltip_text("Vesk chooses a destination from your message \u00B7 Click to choose");
        accessibility::label(*button, "Automatic destination, choose a project");
        button->signal_clicked().connect(openPicker);
        return button;
    }
    if (std::holds_alternative<RD::Choosing>(display)) return routingCapsule(openPicker);
    DestinationChipOptions options;
    if (const auto* routed = std::get_if<RD::Routed>(&display)) {
        options = {routed->best.project.name, book_.pigment(routed->best.project.path), std::nullopt, false, true, cap};
    } else if (const auto* chosen = std::get_if<RD::Chosen>(&display)) {
        options = {chosen->project.name, book_.pigment(chosen->project.path), std::nullopt, false, true, cap};
    } else if (const auto* confirm = std::get_if<RD::Confirm>(&display)) {
        options = {confirm->project.name, book_.pigment(confirm->project.path), std::nullopt, false, true, cap};
    } else if (const auto* onPage = std::get_if<RD::Page>(&display)) {
        TabPointer page = model_.page();
        options.name = page ? "This page" : model_.answerWithoutProjectTitle();
        if (page) options.favicon = FaviconMark{page->favicon.get(), onPage->url};
    } else if (const auto* continuing = std::get_if<RD::Continuing>(&display)) {
        options.name = continuing->projectName;
        if (continuing->isPage) options.favicon = FaviconMark{nullptr, "https://" + continuing->projectKey};
        else options.pigment = book_.pigment(continuing->projectKey);
        options.chevron = false;
        options.enabled = false;
        options.help = "This thread belongs to " + continuing->projectName + ". Start a new thread in Task options to change it.";
        return destinationChip(options, book_, nullptr);
    } else {
        auto* empty = Gtk::make_managed<Gtk::Box>();
        return empty;
    }
    return destinationChip(options, book_, openPicker);
}

Gtk::Widget* ComposerNote::confirmRow(const AgentProject& project) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->append(*hairline());
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 9);
    row->add_css_class("vesk-composer-confirm");
    auto* pencil = symbol("pencil", 13);
    pencil->set_size_request(15, -1);
    row->append(*pencil);
    row->append(*label(composer_note::allowEditsTitle(project.name), {"title", "ink"}));
    row->append(*spacer(8));
    auto* readOnly = vesk_controls::button({"Read only"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    readOnly->set_valign(Gtk::Align::CENTER);
    readOnly->signal_clicked().connect([this] { model_.continueReadOnly(); });
    row->append(*readOnly);
    column->append(*row);
    return column;
}

Gtk::Widget* ComposerNote::clarifyRows(const RD::Clarify& clarify) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    column->add_css_class("vesk-composer-clarify");
    column->append(*hairline());
    auto question = composer_note::question(clarify.message);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
    line->add_css_class("vesk-composer-question");
    if (question.asks) {
        auto* glyph = Gtk::make_managed<ActivityGlyph>(12, false, "Written by Vesk");
        glyph->set_valign(Gtk::Align::CENTER);
        line->append(*glyph);
        line->append(*label("Which project?", {"title", "ink"}));
    }
    if (question.message) {
        auto* message = label(*question.message, {question.asks ? "message" : "title", question.asks ? "ink3" : "ink"});
        message->set_wrap(true);
        message->set_lines(2);
        message->set_ellipsize(Pango::EllipsizeMode::END);
        message->set_hexpand(true);
        line->append(*message);
    }
    column->append(*line);
    auto* cards = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    cards->add_css_class("vesk-composer-candidates");
    for (std::size_t i = 0; i < clarify.candidates.size() && i < 3; ++i) {
        const auto& candidate = clarify.candidates[i];
        bool selected = clarify.picked && *clarify.picked == candidate.project.path;
        cards->append(*candidateCard(candidate, static_cast<int>(i) + 1, selected, book_,
                                     [this, project = candidate.project] { model_.choose(project); }));
    }
    if (clarify.searchingDeeper) {
        auto* searching = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        searching->set_size_request(-1, 28);
        searching->set_margin_start(12);
        searching->append(*Gtk::make_managed<ActivityGlyph>(12, false));
        searching->append(*label("Searching your project index\u2026", {"line", "ink2"}));
        cards->append(*searching);
    } else if (clarify.problem) {
        auto* problem = label(*clarify.problem, {"line", "ink2"});
        problem->set_wrap(true);
        problem->set_margin_start(12);
        problem->set_margin_end(12);
        cards->append(*problem);
    }
    column->append(*cards);
    column->append(*hairline());
    auto* bottom = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    bottom->add_css_class("vesk-composer-bottom");
    bottom->append(*attachmentMenu());
    auto* choose = Gtk::make_managed<Gtk::Button>();
    plain(*choose);
    choose->add_css_class("vesk-auto");
    bool noProjects = true;
    for (const auto& project : workspace_.projectLibrary().projects.get())
        if (workspace_.projectLibrary().availableProjectIDs.get().contains(project.path)) noProjects = false;
    if (noProjects) {
        choose->set_child(*label("Add folder"));
        choose->signal_clicked().connect([this] {
            if (!chooseFolder) return;
            // The chooser may answer after the note has gone.
            chooseFolder([this, alive = life_.watch()](std::optional<AgentProject> project) {
                if (project && !alive.isOver()) model_.choose(*project);
            });
        });
    } else {
        choose->set_child(*label("Choose a project"));
        choose->set_tooltip_text("Choose a project  Ctrl+P");
        choose->signal_clicked().connect([this] { model_.pickerOpen.set(true); });
    }
    pickerAnchor_ = choose;
    bottom->append(*choose);
    bottom->append(*spacer(8));
    bottom->append(*optionsMenu(clarify));
    bottom->append(*sendButton(model_.sendTitle(false), model_.canSend(), false, [this] { model_.send(false); }));
    column->append(*bottom);
    return column;
}

void ComposerNote::makeActions() {
    actions_ = Gio::SimpleActionGroup::create();
    actions_->add_action("point", [this] { model_.pointAt(); });
    actions_->add_action_with_parameter("attach", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& value) {
        auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
        for (const auto& chip : model_.chips.get())
            if (chip.id() == id.raw()) {
                model_.attach(chip.kind);
                return;
            }
    });
    actions_->add_action("why", [this] { showRouteReason(); });
    actions_->add_action("searchDeeper", [this] {
        workspace_.router().searchDeeper();
    });
    actions_->add_action("answer", [this] { model_.answerWithoutProject(); });
    actions_->add_action("anywhere", [this] { model_.choose(model_.anywhereProject()); });
    actions_->add_action_with_parameter("thread", Glib::VARIANT_TYPE_STRING, [this](const Glib::VariantBase& value) {
        auto id = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw();
        if (id.empty()) {
            model_.continueThread(std::nullopt);
            return;
        }
        for (const auto& thread : model_.recentThreads())
            if (thread.id == id) model_.continueThread(thread);
    });
    auto agent = Gio::SimpleAction::create_radio_string("agent", providerKey(model_.provider()));
    agent->signal_change_state().connect([this, agent](const Glib::VariantBase& value) {
        auto key = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw();
        if (key == providerKey(model_.provider())) return;
        model_.setProvider(key == "codex" ? AgentProvider::codex : AgentProvider::claude);
        agent->set_state(value);
    });
    actions_->add_action(agent);
    auto access = Gio::SimpleAction::create_radio_string("access", accessKey(workspace_.access().get()));
    access->signal_change_state().connect([this, access](const Glib::VariantBase& value) {
        auto key = Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get().raw();
        if (key == accessKey(workspace_.access().get())) return;
        model_.setAccess(key == "projectWrite" ? AgentAccess::projectWrite : AgentAccess::readOnly);
        access->set_state(value);
    });
    actions_->add_action(access);
    auto websites = Gio::SimpleAction::create_bool("websites", workspace_.allowWebsiteInteraction().get());
    websites->signal_change_state().connect([this, websites](const Glib::VariantBase& value) {
        bool on = Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(value).get();
        workspace_.allowWebsiteInteraction().set(on);
        websites->set_state(value);
    });
    actions_->add_action(websites);
    actions_->add_action("sendOpen", [this] { model_.send(true); });
    insert_action_group("composer", actions_);
}

Gtk::Widget* ComposerNote::attachmentMenu() {
    auto* button = Gtk::make_managed<Gtk::MenuButton>();
    button->add_css_class("vesk-plain");
    button->set_icon_name(symbols::iconName("plus"));
    button->set_tooltip_text("Add context \u00B7 You can also drop links and files");
    accessibility::label(*button, "Add context");
    button->set_valign(Gtk::Align::CENTER);
    auto menu = Gio::Menu::create();
    bool canPoint = model_.canPoint();
    if (canPoint) menu->append("Point at an element\u2026", "composer.point");
    bool offered = false;
    for (const auto& chip : model_.chips.get()) {
        if (chip.attached) continue;
        offered = true;
        auto item = Gio::MenuItem::create(menu_label::verbatim("Attach " + chip.label()), "");
        item->set_action_and_target("composer.attach", Glib::Variant<Glib::ustring>::create(chip.id()));
        menu->append_item(item);
    }
    if (!canPoint && !offered) menu->append("Drop a link or file into your message", "composer.nothing");
    button->set_menu_model(menu);
    watchMenu(*button);
    return button;
}

Gtk::Widget* ComposerNote::optionsMenu(const Display& display) {
    auto* button = Gtk::make_managed<Gtk::MenuButton>();
    button->add_css_class("vesk-plain");
    button->set_valign(Gtk::Align::CENTER);
    bool page = composer_note::isPage(display);
    std::string agent = displayName(model_.provider());
    std::string access = page ? "Read only" : accessName(workspace_.access().get());
    // The agent and the access the task will get stay in sight, not only in the menu.
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 5);
    auto* symbol = Gtk::make_managed<Gtk::Image>();
    symbol->set_from_icon_name(symbols::iconName("slider.horizontal.3"));
    face->append(*symbol);
    auto* caption = Gtk::make_managed<Gtk::Label>(composer_note::taskCaption(model_.provider(), workspace_.access().get(), page));
    caption->add_css_class("vesk-composer-task-caption");
    caption->set_ellipsize(Pango::EllipsizeMode::END);
    caption->set_max_width_chars(28);
    face->append(*caption);
    button->set_child(*face);
    button->set_tooltip_text("Task options \u00B7 " + agent + " \u00B7 " + access);
    accessibility::label(*button, "Task options, " + agent + ", " + access);
    optionsButton_ = button;

    auto menu = Gio::Menu::create();
    auto reason = composer_note::routeReason(display);
    if (reason && !reason->empty()) {
        auto first = Gio::Menu::create();
        first->append("Why this destination?", "composer.why");
        menu->append_section(first);
    }
    if (const auto* clarify = std::get_if<RD::Clarify>(&display)) {
        auto where = Gio::Menu::create();
        if (clarify->canSearchDeeper && !clarify->searchingDeeper) where->append("Search deeper", "composer.searchDeeper");
        where->append(model_.answerWithoutProjectTitle(), "composer.answer");
        bool routable = false;
        for (const auto& project : workspace_.projectLibrary().projects.get())
            routable = routable || workspace_.projectLibrary().availableProjectIDs.get().contains(project.path);
        if (!routable) where->append("Anywhere", "composer.anywhere");
        menu->append_section("Destination", where);
    }
    const AgentThread* target = workspace_.targetThread();
    if (!(page && !target)) {
        auto threads = Gio::Menu::create();
        auto fresh = Gio::MenuItem::create("Start a new thread", "");
        fresh->set_action_and_target("composer.thread", Glib::Variant<Glib::ustring>::create(""));
        threads->append_item(fresh);
        for (const auto& thread : model_.recentThreads()) {
            auto item = Gio::MenuItem::create(menu_label::verbatim("Continue: " + thread.title), "");
            item->set_action_and_target("composer.thread", Glib::Variant<Glib::ustring>::create(thread.id));
            threads->append_item(item);
        }
        auto section = Gio::Menu::create();
        section->append_submenu(target ? menu_label::verbatim("Continue: " + target->title) : "New thread", threads);
        menu->append_section(section);
    }
    auto agents = Gio::Menu::create();
    for (AgentProvider provider : {AgentProvider::codex, AgentProvider::claude}) {
        auto item = Gio::MenuItem::create(displayName(provider), "");
        item->set_action_and_target("composer.agent", Glib::Variant<Glib::ustring>::create(providerKey(provider)));
        agents->append_item(item);
    }
    menu->append_section("Agent", agents);
    if (auto agentAction = std::dynamic_pointer_cast<Gio::SimpleAction>(actions_->lookup_action("agent"))) {
        agentAction->set_enabled(target == nullptr);
        agentAction->set_state(Glib::Variant<Glib::ustring>::create(providerKey(model_.provider())));
    }
    if (auto accessAction = std::dynamic_pointer_cast<Gio::SimpleAction>(actions_->lookup_action("access")))
        accessAction->set_state(Glib::Variant<Glib::ustring>::create(accessKey(workspace_.access().get())));
    if (auto websites = std::dynamic_pointer_cast<Gio::SimpleAction>(actions_->lookup_action("websites")))
        websites->set_state(Glib::Variant<bool>::create(workspace_.allowWebsiteInteraction().get()));
    if (!page) {
        auto accessMenu = Gio::Menu::create();
        for (AgentAccess each : {AgentAccess::readOnly, AgentAccess::projectWrite}) {
            auto item = Gio::MenuItem::create(accessName(each), "");
            item->set_action_and_target("composer.access", Glib::Variant<Glib::ustring>::create(accessKey(each)));
            accessMenu->append_item(item);
        }
        accessMenu->append("Allow website clicks and typing", "composer.websites");
        menu->append_section("Access", accessMenu);
    }
    auto last = Gio::Menu::create();
    last->append("Send and open thread", "composer.sendOpen");
    menu->append_section(last);
    if (auto send = std::dynamic_pointer_cast<Gio::SimpleAction>(actions_->lookup_action("sendOpen")))
        send->set_enabled(model_.canSend() || model_.waitingForRoute.get());
    button->set_menu_model(menu);
    watchMenu(*button);
    return button;
}

void ComposerNote::showSignInHelp(AgentProvider provider, Gtk::Widget& button) {
    if (workspaceAlive_.isOver()) return;
    if (signInPopover_ && signInPopover_->get_parent()) signInPopover_->unparent();
    signInPopover_ = std::make_unique<Gtk::Popover>();
    signInPopover_->add_css_class("vesk-composer-popover");
    signInPopover_->add_css_class("plain");
    // On the note: the row with the button is rebuilt as the problem changes.
    signInPopover_->set_parent(*this);
    auto* help = onboarding_steps::signInHelp(workspace_.runtime(), provider, workspaceAlive_);
    help->set_margin(14);
    help->set_size_request(360, -1);
    signInPopover_->set_child(*help);
    graphene_rect_t bounds;
    if (gtk_widget_compute_bounds(button.gobj(), Gtk::Widget::gobj(), &bounds)) {
        signInPopover_->set_pointing_to(
            Gdk::Rectangle(static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
                           static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height)));
    }
    signInPopover_->popup();
}

void ComposerNote::showRouteReason() {
    if (!optionsButton_) return;
    if (reasonPopover_ && reasonPopover_->get_parent()) reasonPopover_->unparent();
    reasonPopover_ = std::make_unique<Gtk::Popover>();
    reasonPopover_->add_css_class("vesk-composer-popover");
    reasonPopover_->add_css_class("plain");
    reasonPopover_->set_parent(*optionsButton_);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    column->set_margin(18);
    column->set_size_request(320 - 36, -1);
    auto* title = label("Why this destination?", {"ink"});
    title->set_markup("<b>Why this destination?</b>");
    column->append(*title);
    auto reason = composer_note::routeReason(model_.routeDisplay());
    column->append(*reasonText(reason && !reason->empty() ? *reason : "You chose this destination."));
    auto* other = vesk_controls::button({"Choose another project"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    other->set_halign(Gtk::Align::START);
    other->signal_clicked().connect([this] {
        if (reasonPopover_) reasonPopover_->popdown();
        model_.pickerOpen.set(true);
    });
    column->append(*other);
    reasonPopover_->set_child(*column);
    reasonPopover_->popup();
}

void ComposerNote::act(const Problem& problem) {
    switch (problem.kind) {
    case Problem::Kind::agentMissing:
    case Problem::Kind::agentNotReady:
        if (problem.use) {
            model_.setProvider(*problem.use);
            return;
        }
        [[fallthrough]];
    case Problem::Kind::noAgents:
        if (openSettings) openSettings("agents");
        return;
    case Problem::Kind::routerUnreachable:
    case Problem::Kind::offline: model_.pickerOpen.set(true); return;
    case Problem::Kind::offlineConversation: return;
    }
}

void ComposerNote::placePopover(Gtk::Popover& popover, Gtk::Widget* anchor, double popoverWidth, bool) {
    double left = 18, bottom = get_height() - 40 + 34;
    if (anchor && anchor->get_mapped()) {
        double x = 0, y = 0;
        anchor->translate_coordinates(*this, 0, anchor->get_height(), x, y);
        left = x;
        bottom = y;
    }
    double x = composer_note::popoverX(width_, popoverWidth, left);
    Gdk::Rectangle rect(static_cast<int>(x), static_cast<int>(bottom) + 5, 1, 1);
    popover.set_pointing_to(rect);
}

void ComposerNote::followElementPopover() {
    if (!elementPopover_ || !elementPopover_->get_parent()) return;
    auto id = model_.openElementID.get();
    std::optional<PointedElement> element;
    for (const auto& chip : model_.chips.get()) {
        if (auto each = chip.as<PointedElement>(); each && id && each->id == *id) element = *each;
    }
    if (!element) {
        if (elementPopover_->get_visible()) elementPopover_->popdown();
        if (elementDismiss_) {
            if (auto* window = elementDismiss_->get_widget()) window->remove_controller(elementDismiss_);
            elementDismiss_.reset();
        }
        return;
    }
    bool detailsOnly = !pointed_element_prompt::sendsPicture(*element, model_.provider(), workspace_.inputFilter(),
                                                             workspace_.draftsDirectory());
    std::string elementID = element->id;
    auto alive = life_.watch();
    auto* card = Gtk::make_managed<PointedElementPopover>(*element, model_.sentFacts(*element), detailsOnly,
                                                          displayName(model_.provider()), [this, alive, elementID](const SourceRef& source) {
                                                              if (!alive.isOver()) model_.chooseSource(source, elementID);
                                                          });
    elementPopover_->set_child(*card);
    placePopover(*elementPopover_, chipsRow_ ? chipsRow_->elementChip(elementID) : nullptr, PointedElementPopover::width);
    elementPopover_->popup();
    if (elementDismiss_) return;
    // A click elsewhere in the window closes the card and still reaches what it was meant for.
    auto* window = dynamic_cast<Gtk::Widget*>(get_root());
    if (!window) return;
    elementDismiss_ = Gtk::GestureClick::create();
    elementDismiss_->set_button(0);
    elementDismiss_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    elementDismiss_->signal_pressed().connect([this, alive, window](int, double x, double y) {
        if (alive.isOver() || !elementPopover_->get_visible()) return;
        auto* content = elementPopover_->get_child();
        double cx = 0, cy = 0;
        if (content && window->translate_coordinates(*content, x, y, cx, cy) && cx >= 0 && cx < content->get_width() &&
            cy > -40 && cy < content->get_height()) {
            return;
        }
        main_loop::post([this, alive] {
            if (!alive.isOver()) model_.openElementID.set(std::nullopt);
        });
    });
    window->add_controller(elementDismiss_);
}

void ComposerNote::followPicker() {
    if (!pickerPopover_->get_parent()) return;
    if (!model_.pickerOpen.get()) {
        if (pickerPopover_->get_visible()) pickerPopover_->popdown();
        picker_ = nullptr;
        if (readingOpen_) showReadingPopover(true, false);
        return;
    }
    if (rowsHeld()) {
        pickerWaits_ = true;
        return;
    }
    if (readingPopover_->get_visible()) readingPopover_->popdown();
    if (!picker_) {
        picker_ = Gtk::make_managed<ProjectPicker>(model_, workspace_);
        picker_->importProject = chooseFolder;
        pickerPopover_->set_child(*picker_);
    }
    placePopover(*pickerPopover_, pickerAnchor_, ProjectPicker::width);
    pickerPopover_->popup();
}

void ComposerNote::followFocusRequest() {
    std::int64_t request = model_.focusRequest.get();
    if (request == servedFocus_) return;
    servedFocus_ = request;
    auto alive = life_.watch();
    main_loop::soon([this, alive] {
        if (alive.isOver() || !field_->view().get_root()) return;
        field_->view().grab_focus();
        auto buffer = field_->view().get_buffer();
        buffer->place_cursor(buffer->end());
    });
}

void ComposerNote::readingHovered(std::optional<bool> chip, std::optional<bool> popover) {
    if (chip) readingHover_.chip = *chip;
    if (popover) readingHover_.popover = *popover;
    readingTimer_.cancel();
    bool wanted = readingHover_.chip || readingHover_.popover;
    if (wanted == readingOpen_) return;
    readingTimer_.once(std::chrono::milliseconds(wanted ? 350 : 250), [this] {
        showReadingPopover(readingHover_.chip || readingHover_.popover, false);
    });
}

// A page's icon often arrives after the page: the note redraws when it does.
void ComposerNote::followPageIcon() {
    TabPointer page = model_.page();
    if (page == watchedPage_.lock()) return;
    pageIconLink_.disconnect();
    watchedPage_ = page;
    if (page) pageIconLink_ = page->favicon.observe([this] { scheduleRefresh(); });
}

SiteIconPointer ComposerNote::pageIcon() const {
    TabPointer page = model_.page();
    return page ? page->favicon.get() : nullptr;
}

// The window's stored icon of a page address; none when the address does not parse or the window
// is gone.
SiteIconPointer ComposerNote::cachedIcon(const std::string& url) const {
    auto browser = model_.browser();
    if (!browser || !g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) return nullptr;
    return browser->cachedIcon(url);
}

// An open popover follows the offer: a row less for each page left out, and it goes with the chip,
// giving the focus back to the text when it held it.
void ComposerNote::followReadingOffer() {
    auto chip = model_.readingChip();
    const ReadingOffer* offer = chip ? chip->as<ReadingOffer>() : nullptr;
    std::string pages;
    if (offer)
        for (const auto& page : offer->pages) pages += page.id + "|";
    if (pages == readingPages_) return;
    readingPages_ = pages;
    if (!readingPopover_->get_visible()) return;
    if (offer) {
        showReadingPopover(true, false);
        return;
    }
    bool heldFocus = readingPopover_->get_autohide();
    readingTimer_.cancel();
    readingHover_ = {};
    showReadingPopover(false, false);
    if (heldFocus) model_.focusRequest.set(model_.focusRequest.get() + 1);
}

bool ComposerNote::readingPopoverShown() const { return readingPopover_->get_visible(); }

void ComposerNote::showReadingPopover(bool shown, bool focus) {
    readingOpen_ = shown;
    if (!readingPopover_->get_parent()) return;
    auto chip = model_.readingChip();
    const ReadingOffer* offer = chip ? chip->as<ReadingOffer>() : nullptr;
    if (!shown || !offer || model_.pickerOpen.get() || !chipsRow_ || !chipsRow_->readingChip()) {
        if (readingPopover_->get_visible()) readingPopover_->popdown();
        return;
    }
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    column->add_css_class("pages");
    column->set_size_request(340, -1);
    auto* title = label("Pages you read", {"eyebrow", "ink3"});
    title->set_margin_bottom(6);
    column->append(*title);
    g_object_set(column->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_GROUP, nullptr);
    accessibility::label(*column, "Pages you read");
    Gtk::Button* first = nullptr;
    for (const auto& page : offer->pages) {
        auto* leave = readingRow(*column, page);
        if (!first) first = leave;
    }
    auto* show = vesk_controls::button({"Show what will be sent"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
    show->set_halign(Gtk::Align::START);
    show->add_css_class("flush-start");
    show->set_margin_top(6);
    show->signal_clicked().connect([this] { model_.showReadingBlock(); });
    auto* rule = hairline();
    rule->set_margin_top(8);
    column->append(*rule);
    column->append(*show);
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_enter().connect([this](double, double) { readingHovered(std::nullopt, true); });
    motion->signal_leave().connect([this] { readingHovered(std::nullopt, false); });
    column->add_controller(motion);
    readingFirst_ = first;
    bool takesFocus = focus || (readingPopover_->get_visible() && readingPopover_->get_autohide());
    if (readingPopover_->get_visible() && takesFocus != readingPopover_->get_autohide()) readingPopover_->popdown();
    readingOpen_ = true;
    readingPopover_->set_autohide(takesFocus);
    readingPopover_->set_child(*column);
    placePopover(*readingPopover_, chipsRow_->readingChip(), 340);
    readingPopover_->popup();
    if (focus && first) {
        // The popover's own surface takes the focus once it is shown.
        auto alive = life_.watch();
        auto focusFirst = [this, alive] {
            if (!alive.isOver() && readingFirst_) readingFirst_->grab_focus();
        };
        if (readingPopover_->get_mapped()) {
            main_loop::soon(focusFirst);
        } else {
            auto once = std::make_shared<sigc::connection>();
            *once = readingPopover_->signal_map().connect([focusFirst, once] {
                once->disconnect();
                main_loop::soon(focusFirst);
            });
        }
    }
}

// One page of the reading popover: its icon, title, visit and leave-out button, then its kept
// passage. Returns the leave-out button.
Gtk::Button* ComposerNote::readingRow(Gtk::Box& column, const ReadingPage& page) {
    bool parses = g_uri_is_valid(page.url.c_str(), G_URI_FLAGS_NONE, nullptr);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    row->add_css_class("page");
    std::optional<std::string> address = parses ? std::optional(page.url) : std::nullopt;
    row->append(*favicon({cachedIcon(page.url), address}, 14, VeskColor::Token::paperRaised));
    auto* name = label(TitleCleaner::clean(page.title, address), {"ink"});
    name->set_ellipsize(Pango::EllipsizeMode::END);
    name->set_hexpand(true);
    row->append(*name);
    row->append(*label(composer_note::visitText(page.visitedAt, page.seconds, Calendar::current()), {"visit", "ink3"}));
    auto* leave = Gtk::make_managed<Gtk::Button>();
    vesk_controls::veskPlainButton(*leave, {5, false});
    leave->add_css_class("leave");
    leave->set_child(*symbol("xmark", 9));
    leave->set_size_request(20, 20);
    leave->set_tooltip_text("Leave this page out");
    accessibility::label(*leave, "Leave out " + page.title);
    leave->signal_clicked().connect([this, id = page.id] { model_.removeReadingPage(id); });
    row->append(*leave);
    column.append(*row);
    if (page.kept) {
        auto* kept = label(*page.kept, {"kept", "ink2"});
        kept->set_ellipsize(Pango::EllipsizeMode::END);
        kept->set_single_line_mode(true);
        column.append(*kept);
    }
    return leave;
}

void ComposerNote::followReadingSheet() {
    const auto& block = model_.readingSheet.get();
    if (!block) {
        if (sheet_) sheet_->hide();
        return;
    }
    sheet_ = std::make_unique<ReadingBlockSheet>("Pages you read", *block, [this] { model_.readingSheet.set(std::nullopt); });
    sheet_->presentOver(*this);
}

}  // namespace vesk
