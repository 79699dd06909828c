#include "ui/settings/addresses_section.h"

#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/settings/form_rows.h"
#include "ui/settings/setting_form.h"

namespace vesk {
AddressEditSheet::AddressEditSheet(const SavedAddress& address, AddressBook& book, std::function<void()> done)
    : address_(address), book_(book), done_(std::move(done)) {
    std::string heading = address_.id.empty() ? "Add Address" : "Edit Address";
    set_modal(true);
    set_resizable(false);
    set_title(heading);
    set_default_size(420, -1);
    add_css_class("vesk-password-sheet");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 14);
    column->set_margin(20);
    column->set_size_request(380, -1);
    auto* title = Gtk::make_managed<Gtk::Label>(heading);
    title->set_xalign(0);
    title->add_css_class("title");
    column->append(*title);
    auto* form = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    for (auto part : addressParts) {
        Gtk::Entry& input = entry(part);
        input.set_text(address_[part]);
        input.set_activates_default(true);
        accessibility::label(input, std::string(SavedAddress::title(part)));
        input.signal_changed().connect([this] { refresh(); });
        form->append(*form_rows::sheetField(std::string(SavedAddress::title(part)), input));
    }
    column->append(*form);
    column->append(problemSlot_);
    column->append(*form_rows::cancelAndSave(
        cancel_, save_, [this] { done_(); }, [this] { save(); }));
    set_child(*column);
    set_default_widget(save_);
    form_rows::cancelOnEscapeAndClose(*this, [this] { done_(); });
    refresh();
}

AddressEditSheet::~AddressEditSheet() { life_.end(); }

SavedAddress AddressEditSheet::typed() const {
    SavedAddress typed;
    typed.id = address_.id;
    for (auto part : addressParts) typed[part] = entries_[static_cast<std::size_t>(part)].get_text();
    return typed;
}

void AddressEditSheet::refresh() { save_.set_sensitive(SavedAddress::cleaned(typed()).has_value()); }

void AddressEditSheet::save() {
    if (!save_.get_sensitive()) return;
    book_.save(typed(), life_.guard([this](Outcome<SavedAddress> saved) {
        if (saved.ok()) return done_();
        problem_ = saved.error;
        form_rows::showProblem(problemSlot_, problem_);
    }));
}

AddressesSection::AddressesSection(AddressBook& book) : Gtk::Box(Gtk::Orientation::VERTICAL, 6), book_(book) {
    set_name("addresses-section");
    append(*form_rows::header("Addresses"));
    auto* list = form_rows::rowGroup();
    list->append(rows_);
    list->append(problemSlot_);
    auto* add =
        vesk_controls::button({"Add Address…"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    add->set_halign(Gtk::Align::START);
    add->set_margin_top(8);
    add->set_margin_bottom(8);
    add->signal_clicked().connect([this] { main_loop::post(life_.guard([this] { edit(SavedAddress{}); })); });
    list->append(*add);
    append(*list);
    auto* note = settingNote(
        "Vesk offers these on address and contact forms, never in a private window. They are kept in your "
        "computer’s keyring, or in a file only you can read when no keyring runs.");
    note->add_css_class("vesk-settings-footer");
    append(*note);
    observed_ += book_.addresses.observe([this] { rebuild(); });
    observed_ += book_.problem.observe([this] { form_rows::showProblem(problemSlot_, book_.problem.get()); });
    rebuild();
    signal_map().connect([this] { book_.reload(); });
}

AddressesSection::~AddressesSection() {
    life_.end();
    observed_.cut();
    if (sheet_) sheet_->destroy();
}

void AddressesSection::rebuild() {
    form_rows::clear(rows_);
    const auto& addresses = book_.addresses.get();
    if (addresses.empty()) {
        auto* line = form_rows::text("Addresses you save or add appear here.", "ink3");
        line->add_css_class("login");
        line->set_wrap(true);
        rows_.append(*line);
    }
    for (const auto& address : addresses) {
        if (rows_.get_first_child()) rows_.append(*Gtk::make_managed<Gtk::Separator>());
        rows_.append(*row(address));
    }
}

Gtk::Widget* AddressesSection::row(const SavedAddress& address) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    line->add_css_class("login");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    column->set_valign(Gtk::Align::CENTER);
    column->set_hexpand(true);
    auto* name = form_rows::text(address.title(), "ink");
    name->set_ellipsize(Pango::EllipsizeMode::END);
    column->append(*name);
    if (std::string summary = address.summary(); !summary.empty()) {
        auto* second = form_rows::text(summary, "user");
        second->add_css_class("ink3");
        second->set_ellipsize(Pango::EllipsizeMode::END);
        column->append(*second);
    }
    line->append(*column);
    auto* editButton = vesk_controls::iconButton("pencil", "Edit " + address.title(), std::nullopt, 24, 12);
    editButton->set_valign(Gtk::Align::CENTER);
    editButton->signal_clicked().connect(
        [this, address] { main_loop::post(life_.guard([this, address] { edit(address); })); });
    line->append(*editButton);
    auto* deleteButton = vesk_controls::iconButton("trash", "Delete " + address.title(), std::nullopt, 24, 12);
    deleteButton->set_valign(Gtk::Align::CENTER);
    deleteButton->signal_clicked().connect(
        [this, address] { main_loop::post(life_.guard([this, address] { remove(address); })); });
    line->append(*deleteButton);
    return line;
}

void AddressesSection::edit(const SavedAddress& address) {
    form_rows::presentSheet(sheet_, *this, life_, [&](std::function<void()> close) {
        return new AddressEditSheet(address, book_, std::move(close));
    });
}

void AddressesSection::remove(const SavedAddress& address) {
    book_.remove(address.id, life_.guard([this](Outcome<Done> removed) {
        if (!removed.ok()) form_rows::showProblem(problemSlot_, removed.error);
    }));
}

}  // namespace vesk
