#include "ui/settings/search_engine_sheet.h"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>

#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/settings/form_rows.h"

namespace vesk {
namespace {

Gtk::Box* field(const std::string& title, Gtk::Entry& input, const std::string& placeholder) {
    input.set_placeholder_text(placeholder);
    input.set_activates_default(true);
    accessibility::label(input, title);
    return form_rows::sheetField(title, input, 80);
}

}  // namespace

SearchEngineSheet::SearchEngineSheet(UserSearchEngine engine, Preferences& preferences, std::function<void()> done)
    : engine_(std::move(engine)), preferences_(preferences), done_(std::move(done)) {
    const std::string heading = engine_.id.empty() ? "Add Search Engine" : "Edit Search Engine";
    set_modal(true);
    set_resizable(false);
    set_title(heading);
    set_default_size(460, -1);
    column_.set_margin(20);
    column_.set_size_request(420, -1);
    auto* title = Gtk::make_managed<Gtk::Label>(heading);
    title->set_xalign(0);
    title->add_css_class("title");
    column_.append(*title);
    name_.set_text(engine_.name);
    address_.set_text(engine_.address);
    keyword_.set_text(engine_.keyword);
    column_.append(*field("Name", name_, "Wikipedia"));
    column_.append(*field("Address", address_, "https://en.wikipedia.org/w/index.php?search=%s"));
    column_.append(*field("Keyword", keyword_, "w"));
    column_.append(
        *form_rows::sheetNote("%s in the address stands for the words you search for. Type the keyword and "
                              "your words in the address field to search with this engine.",
                              50));
    column_.append(problemSlot_);
    column_.append(*form_rows::cancelAndSave(
        cancel_, save_, [this] { cancel(); }, [this] { save(); }));
    set_child(column_);
    set_default_widget(save_);
    form_rows::cancelOnEscapeAndClose(*this, [this] { cancel(); });
}

void SearchEngineSheet::setProblem(std::optional<std::string> problem) {
    problem_ = std::move(problem);
    form_rows::showProblem(problemSlot_, problem_);
}

void SearchEngineSheet::cancel() { done_(); }

void SearchEngineSheet::save() {
    UserSearchEngine edited = engine_;
    edited.name = name_.get_text();
    edited.address = address_.get_text();
    edited.keyword = keyword_.get_text();
    if (auto problem = user_search_engines::save(preferences_, edited)) return setProblem(problem);
    done_();
}

}  // namespace vesk
