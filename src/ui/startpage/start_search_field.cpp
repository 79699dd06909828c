#include "ui/startpage/start_search_field.h"

#include <algorithm>

#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>

#include "core/addressbar/address_history.h"
#include "core/base/main_loop.h"
#include "core/composer/composer_model.h"
#include "core/search/search_engine.h"
#include "core/text/unicode.h"
#include "core/toasts/toast_center.h"
#include "core/workspace/workspace_model.h"
#include "ui/design/accessibility.h"

namespace vesk {
namespace {

constexpr int kRowLimit = 8;
using Kind = AddressSuggestion::Kind;

std::string sendTitle(const StartSendRow& row) {
    const char* agent = row.agent == AgentProvider::codex ? "Codex" : "Claude Code";
    if (!row.project) return std::string("Ask ") + agent + " about this\u2026";
    return "Send to " + row.project->name + " \u00B7 " + agent;
}

}  // namespace

StartSearchField::StartSearchField(std::shared_ptr<BrowserModel> browser, WorkspaceModel* workspace, ToastCenter* toasts)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 0), browser_(std::move(browser)), workspace_(workspace), toasts_(toasts) {
    add_css_class("vesk-start-field");
    text_.set_placeholder_text("Search, enter an address, or send a task");
    text_.set_hexpand(true);
    text_.set_valign(Gtk::Align::CENTER);
    g_object_set(text_.gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_TEXT_BOX, nullptr);
    accessibility::label(text_, "Search, address or task");
    text_.set_input_hints(Gtk::InputHints::NO_SPELLCHECK | Gtk::InputHints::NO_EMOJI);
    append(text_);

    popover_.add_css_class("vesk-suggestions");
    popover_.set_parent(*this);
    popover_.set_autohide(false);
    popover_.set_has_arrow(false);
    popover_.set_can_focus(false);
    popover_.set_focusable(false);
    popover_.set_position(Gtk::PositionType::BOTTOM);
    popover_.set_offset(0, 6);
    list_.append(addressList_);
    list_.append(sendList_);
    popover_.set_child(list_);
    addressList_.activate = [this](const AddressSuggestion& row, bool newTab) { activate({row}, newTab); };

    editor_.complete = [](const std::string&) { return std::optional<InlineCompletion>(); };
    editor_.handle = [this](const AddressFieldCommand& command) { return handle(command); };
    connections_.push_back(editor_.typed.observe([this] { typedChanged(); }));
    connections_.push_back(editor_.isEditing.observe([this] {
        if (!editor_.isEditing.get()) popover_.popdown();
    }));
    if (workspace_ && !privateWindow()) {
        if (auto draft = workspace_->composer().takeStartDraft()) editor_.reset(*draft);
    }
}

StartSearchField::~StartSearchField() {
    *alive_ = false;
    for (auto& connection : connections_) connection.disconnect();
    // A draft survives leaving the start page.
    if (workspace_ && !privateWindow()) workspace_->composer().keepStartDraft(editor_.typed.get());
    editor_.detach();
    popover_.unparent();
}

void StartSearchField::focusSoon() {
    main_loop::post([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) editor_.focus(editor_.typed.get());
    });
}

bool StartSearchField::privateWindow() const { return browser_->mode() == BrowsingMode::private_; }

void StartSearchField::typedChanged() {
    const auto& text = editor_.typed.get();
    highlighted_ = 0;
    if (unicode::trimmed(text).empty()) {
        rows_.clear();
        showRows();
        return;
    }
    auto send = sendRows(text);
    rows_ = StartSuggestions::rows(addressRows(text), send, !send.empty(), AddressSuggestions::isTaskLike(text),
                                   kRowLimit);
    showRows();
}

std::vector<AddressSuggestion> StartSearchField::addressRows(const std::string& text) {
    AddressSuggestions::Inputs in;
    in.query = text;
    const auto& groups = browser_->manualGroups.get();
    for (const TabPointer& each : browser_->tabs.get()) {
        if (each->agentOwner) continue;
        std::optional<std::string> group;
        for (const auto& candidate : groups)
            if (std::ranges::find(candidate.tabIDs, each->id()) != candidate.tabIDs.end()) {
                group = candidate.name;
                break;
            }
        in.tabs.push_back({each->id(), each->title.get(), each->url.get(), group});
    }
    if (workspace_ && workspace_->history) {
        if (auto history = std::dynamic_pointer_cast<AddressHistory>(workspace_->history->addressHistory))
            for (const auto& match : history->index().matches(text, 12)) in.history.push_back({match.title, match.url});
    }
    in.bookmarks = browser_->bookmarks.get();
    if (auto active = browser_->active()) in.activeTabID = active->id();
    in.engine = preferredSearchEngine();
    auto rows = AddressSuggestions::make(in);
    // Tasks go through the send rows here.
    std::erase_if(rows, [](const AddressSuggestion& row) { return row.kind == Kind::sendAsTask; });
    return rows;
}

std::vector<StartSendRow> StartSearchField::sendRows(const std::string& text) {
    if (!workspace_ || privateWindow()) return {};
    std::vector<AgentProject> routable;
    const auto& available = workspace_->library->availableProjectIDs.get();
    for (const auto& project : workspace_->library->projects.get())
        if (available.contains(project.path)) routable.push_back(project);
    auto& composer = workspace_->composer();
    return StartSuggestions::sendRows(text, composer.recentProjects(), routable, composer.anywhereProject(),
                                      workspace_->provider.get(), workspace_->runtime->readyProviders(), false);
}

void StartSearchField::showRows() {
    std::vector<AddressSuggestion> address;
    int addressHighlight = -1;
    while (auto* child = sendList_.get_first_child()) sendList_.remove(*child);
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        if (const auto* suggestion = rows_[i].address()) {
            if (i == highlighted_) addressHighlight = static_cast<int>(address.size());
            address.push_back(*suggestion);
            continue;
        }
        const StartSendRow row = *rows_[i].send();
        auto* button = Gtk::make_managed<Gtk::Button>();
        auto* label = Gtk::make_managed<Gtk::Label>(sendTitle(row));
        label->set_use_markup(false);
        label->set_xalign(0);
        button->set_child(*label);
        button->set_can_focus(false);
        button->add_css_class("vesk-start-send-row");
        if (i == highlighted_) button->add_css_class("highlighted");
        button->signal_clicked().connect([this, row] { send(row); });
        sendList_.append(*button);
    }
    addressList_.show(address, addressHighlight, browser_->tabs.get(), {});
    addressList_.set_visible(!address.empty());
    if (rows_.empty() || !editor_.isEditing.get()) {
        popover_.popdown();
        return;
    }
    list_.set_size_request(std::max(get_width(), 320), -1);
    popover_.set_pointing_to(Gdk::Rectangle(0, 0, get_width(), get_height()));
    popover_.popup();
}

bool StartSearchField::handle(const AddressFieldCommand& command) {
    using CommandKind = AddressFieldCommand::Kind;
    switch (command.kind) {
        case CommandKind::up:
        case CommandKind::down: {
            if (rows_.empty()) return false;
            const int step = command.kind == CommandKind::up ? -1 : 1;
            highlighted_ = std::clamp(highlighted_ + step, 0, static_cast<int>(rows_.size()) - 1);
            showRows();
            return true;
        }
        case CommandKind::escape:
            if (rows_.empty()) return false;
            rows_.clear();
            showRows();
            return true;
        case CommandKind::removeHighlighted:
            return removeHighlighted();
        case CommandKind::open:
            break;
    }
    if (command.newTab) {
        auto first = std::ranges::find_if(rows_, [](const StartFieldRow& row) { return row.send() != nullptr; });
        if (first != rows_.end()) {
            send(*first->send());
            return true;
        }
    }
    if (highlighted_ > 0 && highlighted_ < static_cast<int>(rows_.size())) {
        activate(rows_[highlighted_], command.newTab);
        return true;
    }
    auto text = std::string(unicode::trimmed(editor_.typed.get()));
    if (!text.empty()) {
        finish();
        open(text, command.newTab);
    }
    return true;
}

void StartSearchField::open(const std::string& text, bool newTab) {
    if (newTab) {
        browser_->newTab(text);
    } else if (auto tab = browser_->active()) {
        tab->navigate(text);
    }
}

void StartSearchField::activate(const StartFieldRow& row, bool newTab) {
    if (const auto* send = row.send()) return this->send(*send);
    const AddressSuggestion suggestion = *row.address();
    finish();
    switch (suggestion.kind) {
        case Kind::switchToTab:
            if (auto tab = browser_->tab(suggestion.payload)) browser_->select(tab);
            return;
        case Kind::suggestion:
            return open(searchURL(preferredSearchEngine(), suggestion.payload), newTab);
        default:
            return open(suggestion.payload, newTab);
    }
}

void StartSearchField::send(const StartSendRow& row) {
    if (!workspace_) return;
    ComposerModel::StartSendTarget target{row.project};
    if (workspace_->composer().sendFromStartPage(editor_.typed.get(), target, row.agent, std::nullopt, browser_)) {
        editor_.reset("");
        rows_.clear();
        showRows();
    }
}

bool StartSearchField::removeHighlighted() {
    if (!workspace_ || !workspace_->history || highlighted_ < 0 || highlighted_ >= static_cast<int>(rows_.size()))
        return false;
    const auto* suggestion = rows_[highlighted_].address();
    if (!suggestion || suggestion->kind != Kind::history) return false;
    auto undo = workspace_->history->removeFromHistory(suggestion->payload);
    typedChanged();
    if (toasts_ && undo)
        toasts_->show("Removed from history", ToastCenter::Kind::undo, std::nullopt, "Undo", undo, undo);
    return true;
}

void StartSearchField::finish() {
    editor_.reset("");
    editor_.blur();
    rows_.clear();
    showRows();
}

}  // namespace vesk
