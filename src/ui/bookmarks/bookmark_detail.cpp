// The bookmarks manager's detail: one bookmark's form, or what the selection of several allows.

#include "ui/bookmarks/bookmarks_window.h"

#include "core/addressbar/address_display.h"
#include "ui/bookmarks/bookmarks_window_common.h"
#include "ui/design/favicon.h"

namespace vesk {

using namespace bookmarks_window_common;

namespace {

// The detail pane's column, clear of the pane's edges and top.
Gtk::Box* detailColumn(int spacing) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, spacing);
    column->set_margin_start(16);
    column->set_margin_end(16);
    column->set_margin_top(50);
    return column;
}

// `open` at the start of the row, Delete at its end.
Gtk::Box* openAndDelete(Gtk::Button& open, std::function<void()> remove) {
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    auto* deletes = vesk_controls::button({"Delete"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::regular});
    deletes->signal_clicked().connect(std::move(remove));
    // The button's cell takes all the spare width while the button itself keeps its natural size,
    // and that pushes Delete to the far end.
    open.set_hexpand(true);
    open.set_halign(Gtk::Align::START);
    buttons->append(open);
    buttons->append(*deletes);
    return buttons;
}

}  // namespace

// Builds no form itself. refresh() does, once here for the present selection and again on each
// change of the selection or the collection.
BookmarkDetail::BookmarkDetail(BookmarksManagerModel& model, BookmarkIcons icons)
    : Gtk::Box(Gtk::Orientation::VERTICAL), model_(model), icons_(std::move(icons)) {
    set_size_request(280, -1);
    for (auto* signal : {&model_.selection.changed(), &model_.collection.changed()}) {
        observed_ += signal->connect([this] { refresh(); });
    }
    refresh();
}

// The callbacks capture `this`, so they are cut before the members they use go away.
BookmarkDetail::~BookmarkDetail() { observed_.cut(); }

// Stores the form's edits. It reads the text from the live fields and goes by formBookmark_, not
// by the selection, because refresh() calls it when the selection has already moved on. With no
// form up it does nothing.
void BookmarkDetail::commit() {
    if (!formBookmark_ || !name_ || !address_) return;
    const std::string id = formBookmark_->id;
    // formBookmark_ is a copy from when the form was built, so the stored bookmark is looked up
    // again by id. If it has been deleted since, the edits are dropped.
    auto current = std::find_if(model_.collection.get().bookmarks.begin(), model_.collection.get().bookmarks.end(),
                                [&](const Bookmark& b) { return b.id == id; });
    if (current == model_.collection.get().bookmarks.end()) return;
    const std::string name = name_->text(), address = address_->text();
    // Only what the user changed since the form loaded: an edit made elsewhere stays.
    bool nameChanged = name != loadedName_, addressChanged = address != loadedAddress_;
    if (!nameChanged && !addressChanged) return;
    // An unchanged field takes the stored value, not the loaded one. Loaded as "A", renamed "B"
    // elsewhere, with only the address edited here: "B" is stored with the new address.
    std::string title = nameChanged ? name : current->title;
    std::string url = addressChanged ? address : current->url;
    if (model_.update(id, title, url)) {
        address_->setError(std::nullopt);
    } else {
        // A refused address must not cost the user a new name, so the title is stored again with
        // the address the bookmark already has. Clearing addressChanged leaves loadedAddress_
        // alone, so the refused text still counts as an edit at the next commit.
        address_->setError("Enter a web address, such as example.com.");
        model_.update(id, title, current->url);
        addressChanged = false;
    }
    // What was stored becomes the new baseline, so a second commit without typing returns early.
    if (nameChanged) loadedName_ = name;
    if (addressChanged) loadedAddress_ = address;
}

void BookmarkDetail::refresh() {
    auto selected = model_.selected();
    // Rebuilding here would throw away half-typed text and the focus whenever the collection
    // changes, as it does after the form's own commit.
    if (formBookmark_ && selected && selected->id == formBookmark_->id) return;  // the form stays while it shows
    // Must run before the children are removed below: it reads the fields' text.
    commit();
    formBookmark_.reset();
    // The fields go with the column that owns them, and commit() tests these pointers for null.
    name_ = address_ = nullptr;
    while (auto* child = get_first_child()) remove(*child);
    if (selected) return showForm(*selected);
    // No single bookmark is to be shown from here on. A count of 0 gets the hint, 2 gets "2
    // bookmarks" and the shared actions.
    auto count = model_.selection.get().size();
    if (count < 2) {
        auto* hint = label("Select a bookmark to rename it, change its address or move it.", "vesk-bookmarks-hint");
        hint->set_wrap(true);
        hint->set_margin_start(16);
        hint->set_margin_end(16);
        hint->set_margin_top(50);
        append(*hint);
        return;
    }
    auto* column = detailColumn(12);
    column->append(*label(std::to_string(count) + " bookmarks", "vesk-bookmarks-title"));
    auto* move = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
    move->append(*label("Move to", "vesk-bookmarks-caption"));
    auto* picker = Gtk::make_managed<BookmarkFolderPicker>(model_.collection.get().folderPaths());
    // select() does not call onChoose, so showing the present folder moves nothing.
    picker->select(model_.sharedFolder(model_.selection.get()));
    picker->onChoose = [this](const Folder& folder) { model_.move(model_.selection.get(), folder); };
    move->append(*picker);
    column->append(*move);
    auto* open =
        vesk_controls::button({"Open in New Tabs"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::regular});
    open->signal_clicked().connect([this] { model_.openInNewTabs(model_.selection.get()); });
    column->append(*openAndDelete(*open, [this] { model_.remove(model_.selection.get()); }));
    append(*column);
}

// Records the bookmark and its loaded values, which commit() compares against, then builds the
// fields. refresh() has emptied the pane by now.
void BookmarkDetail::showForm(const Bookmark& bookmark) {
    formBookmark_ = bookmark;
    loadedName_ = bookmark.title;
    loadedAddress_ = bookmark.url;
    auto* column = detailColumn(14);
    auto* top = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    auto* icon = Gtk::make_managed<FaviconView>(20, VeskColor{VeskColor::Token::paper});
    icon->setPageURL(bookmark.url);
    icon->setIcon(icons_ ? icons_(bookmark.url) : nullptr);
    top->append(*icon);
    top->append(*label(AddressDisplay(bookmark.url).host, "vesk-bookmarks-hint"));
    column->append(*top);
    auto field = [&](const std::string& caption, Gtk::Widget& control) {
        auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 5);
        box->append(*label(caption, "vesk-bookmarks-caption"));
        box->append(control);
        column->append(*box);
    };
    name_ = Gtk::make_managed<VeskField>("Name");
    name_->setText(bookmark.title);
    address_ = Gtk::make_managed<VeskField>("https://");
    address_->setText(bookmark.url);
    name_->signalSubmit().connect([this] { commit(); });
    address_->signalSubmit().connect([this] { commit(); });
    VeskField* address = address_;
    // Typing in the name clears an address error left by a failed commit. The lambda holds this
    // form's own field rather than address_, which refresh() resets.
    name_->input().signal_changed().connect([address] { address->setError(std::nullopt); });
    field("Name", *name_);
    field("Address", *address_);
    auto* picker = Gtk::make_managed<BookmarkFolderPicker>(model_.collection.get().folderPaths());
    picker->select(BookmarkCollection::normalForm(bookmark.folder));
    // `bookmark` is a reference good only for this call, so the handlers below keep their own copy
    // of the id.
    std::string id = bookmark.id;
    picker->onChoose = [this, id](const Folder& folder) { model_.move({id}, folder); };
    field("Folder", *picker);
    auto* open =
        vesk_controls::button({"Open in New Tab"}, {VeskButtonStyle::Kind::primary, VeskButtonStyle::Size::regular});
    open->signal_clicked().connect([this, id] {
        // Storing first means an address just typed is the one that opens. The bookmark is then
        // found afresh by id: after a refused address the stored one opens, and if the bookmark is
        // gone nothing does.
        commit();
        for (const auto& b : model_.collection.get().bookmarks) {
            if (b.id == id) return model_.open(b.url, LinkDisposition::foregroundTab);
        }
    });
    auto* buttons = openAndDelete(*open, [this, id] { model_.remove({id}); });
    buttons->set_margin_top(4);
    column->append(*buttons);
    append(*column);
}

}  // namespace vesk
