/*
 * Lists the saved logins with search, reveal, copy, edit and delete, and below them offers CSV
 * import, CSV export and the sites never saved. The manager owns the data: the pane subscribes to
 * its values and redraws the part that changed, while its own state is limited to the revealed
 * passwords, the last import and export results and its current problem. Actions that need a
 * password or a file ask for it and continue in a callback, tied to life_ so that an answer
 * arriving after the pane is gone is dropped. In those answers an error with text is shown, and an
 * empty one from a password read is passed over in silence.
 */
#include "ui/settings/passwords_settings_pane.h"

#include <algorithm>

#include <gdk/gdk.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/separator.h>

#include "core/base/main_loop.h"
#include "core/base/next_turn.h"
#include "core/downloads/file_places.h"
#include "core/text/unicode.h"
#include "ui/design/accessibility.h"
#include "ui/design/controls.h"
#include "ui/design/css_text.h"
#include "ui/design/design_system.h"
#include "ui/design/file_choosers.h"
#include "ui/design/line_clamp.h"
#include "ui/design/spacer.h"
#include "ui/settings/form_rows.h"
#include "ui/settings/password_edit_sheet.h"
#include "ui/settings/setting_form.h"

namespace vesk {
namespace {

// Colours, spacing and font families only; the font sizes are added by installStyles() through
// css::sized.
constexpr const char* kStatic = R"css(
.vesk-passwords-pane { color: @vesk_ink; }
.vesk-passwords-pane .vesk-settings-group { padding: 4px 12px; }
.vesk-passwords-pane .vesk-settings-group > separator { background-color: @vesk_line; min-height: 1px; }
.vesk-passwords-pane .login { padding: 8px 0; }
.vesk-passwords-pane .bad { color: @vesk_bad; }
.vesk-passwords-pane .password { font-family: monospace; }
.vesk-passwords-pane entry { min-height: 28px; }
.vesk-password-sheet { background-color: @vesk_paper; color: @vesk_ink; }
.vesk-password-sheet .title { font-family: serif; font-weight: 600; }
)css";

// The rows come from form_rows, so its styles are installed along with the pane's own. The edit
// sheet is a window of its own, outside the pane's widget tree, which is why its rules start from
// .vesk-password-sheet.
void installStyles() {
    form_rows::installStyles();
    DesignSystem::install(FeatureStyles::passwordsPane, [] {
        return css::inks({".vesk-passwords-pane"}) + kStatic + css::sized({
            {".vesk-passwords-pane, .vesk-passwords-pane entry, .vesk-password-sheet", 13},
            {".vesk-passwords-pane .user, .vesk-passwords-pane .small", 12.5},
            {".vesk-passwords-pane .scheme, .vesk-passwords-pane .password", 11.5, " font-feature-settings: \"tnum\";"},
            {".vesk-password-sheet .title", 15},
        });
    });
}

Gtk::Label* text(const std::string& content, const std::string& kind) {
    auto* label = Gtk::make_managed<Gtk::Label>(content);
    label->set_xalign(0);
    if (!kind.empty()) label->add_css_class(kind);
    return label;
}

// The returned box is already in the pane; callers go on filling it there.
Gtk::Box* section(Gtk::Box& pane, const std::string& title) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 6);
    box->append(*form_rows::header(title));
    pane.append(*box);
    return box;
}

// Removing a managed child that nothing else references destroys it, so no pointer to a row may be
// kept across a rebuild.
void clear(Gtk::Box& box) {
    while (Gtk::Widget* child = box.get_first_child()) box.remove(*child);
}

// Plain text for pasting, marked as a secret for clipboard managers.
void copySecret(Gtk::Widget& widget, const std::string& secret) {
    // g_bytes_new copies the secret, so the clipboard does not depend on the caller's string. The
    // hint below is a literal and is only pointed to; 6 is its length without the closing zero.
    GBytes* plain = g_bytes_new(secret.data(), secret.size());
    GBytes* hint = g_bytes_new_static("secret", 6);
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    g_value_set_string(&value, secret.c_str());
    // The same secret is offered as a string value and as UTF-8 text, so that targets asking for
    // either can paste it. The third part carries only the hint, not the password.
    GdkContentProvider* parts[] = {gdk_content_provider_new_for_value(&value),
                                   gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", plain),
                                   gdk_content_provider_new_for_bytes("x-kde-passwordManagerHint", hint)};
    // The union takes ownership of the three providers, so they are not released here. The
    // clipboard takes its own reference to the union, which leaves this function's reference to be
    // dropped below.
    GdkContentProvider* provider = gdk_content_provider_new_union(parts, G_N_ELEMENTS(parts));
    gdk_clipboard_set_content(gtk_widget_get_clipboard(widget.gobj()), provider);
    g_object_unref(provider);
    g_value_unset(&value);
    g_bytes_unref(plain);
    g_bytes_unref(hint);
}

// The chooser answers later through the callback, with no path when nothing was chosen. A null
// window gives a chooser without a parent.
void chooseWithDesktop(Gtk::Window* over, std::function<void(std::optional<std::filesystem::path>)> chosen) {
    GtkFileChooserNative* chooser =
        file_choosers::make(over ? over->gobj() : nullptr, "Import Passwords", GTK_FILE_CHOOSER_ACTION_OPEN, "Import",
                            file_choosers::Filter{"CSV or text", {"text/csv", "text/plain"}, {"csv"}});
    // The desktop's chooser has no message line: the title says what to pick.
    gtk_native_dialog_set_title(GTK_NATIVE_DIALOG(chooser), "Choose the passwords CSV that Chrome or Firefox exported.");
    file_choosers::show(chooser, std::move(chosen));
}

// The file is named here and written by the manager, which replaces it whole.
void chooseExportWithDesktop(Gtk::Window* over, std::function<void(std::optional<std::filesystem::path>)> chosen) {
    GtkFileChooserNative* chooser =
        file_choosers::make(over ? over->gobj() : nullptr, "Export Passwords", GTK_FILE_CHOOSER_ACTION_SAVE, "Export");
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "Vesk Passwords.csv");
    gtk_native_dialog_set_title(GTK_NATIVE_DIALOG(chooser), "Export Passwords (the file is not encrypted)");
    file_choosers::show(chooser, std::move(chosen));
}

}  // namespace

// Keeps the logins whose host and account name together contain every word of the query, in any
// order and without regard to case. "git ann" splits into "git" (0 to 3) and "ann" (4 to 7), and
// both are found in "github.com anna". The order of the logins is kept.
std::vector<SavedLogin> PasswordsSettingsPane::filter(const std::vector<SavedLogin>& logins, const std::string& query) {
    std::vector<std::string> terms;
    std::string lowered = unicode::lowercased(query);
    for (size_t start = 0; start < lowered.size();) {
        size_t end = lowered.find(' ', start);
        if (end == std::string::npos) end = lowered.size();
        // Leading, trailing and doubled spaces give an empty stretch, where end equals start, and
        // add no term.
        if (end > start) terms.push_back(lowered.substr(start, end - start));
        start = end + 1;
    }
    // A query that is empty or only spaces filters nothing out.
    if (terms.empty()) return logins;
    std::vector<SavedLogin> matching;
    for (const auto& login : logins) {
        // The space between the two parts keeps a term from matching across them, since a term
        // never holds a space.
        std::string haystack = unicode::lowercased(login.origin.hostLabel() + " " + login.username);
        if (std::all_of(terms.begin(), terms.end(), [&](const std::string& term) { return haystack.find(term) != std::string::npos; })) {
            matching.push_back(login);
        }
    }
    return matching;
}

// Used in the delete question, for example "anna on github.com", or just the host when the login
// has no account name.
std::string PasswordsSettingsPane::name(const SavedLogin& login) {
    return login.username.empty() ? login.origin.hostLabel() : login.username + " on " + login.origin.hostLabel();
}

// Builds the fixed parts once; the rows and result blocks inside them are emptied and refilled by
// the rebuild methods. The two choosers and showInFiles are replaceable functions that start out
// with the desktop's own. The manager is held by reference and has to outlive the pane.
PasswordsSettingsPane::PasswordsSettingsPane(PasswordManager& manager)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6),
      chooseFile(chooseWithDesktop),
      chooseExportFile(chooseExportWithDesktop),
      showInFiles([](const std::filesystem::path& file) { file_places::reveal(file); }),
      manager_(manager) {
    installStyles();
    add_css_class("vesk-settings-pane");
    add_css_class("vesk-passwords-pane");
    set_name("passwords-settings-pane");

    auto* saved = section(*this, "Saved passwords");
    auto* list = form_rows::rowGroup();
    search_.set_placeholder_text("Search sites and accounts");
    accessibility::label(search_, "Search");
    search_.set_margin_top(8);
    search_.set_margin_bottom(8);
    // Searching works on the list the manager already holds, so typing asks for no password and
    // reads nothing again.
    search_.signal_changed().connect([this] { rebuildLogins(); });
    list->append(search_);
    list->append(rows_);
    list->append(problemSlot_);
    saved->append(*list);
    auto* note = settingNote("Passwords are kept in your computer’s keyring. Filling, showing or copying one asks for your password.");
    note->add_css_class("vesk-settings-footer");
    saved->append(*note);

    auto* import = section(*this, "Import");
    auto* importGroup = form_rows::rowGroup();
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    line->add_css_class("login");
    auto* explanation = text("Bring in passwords exported from Chrome or Firefox as a CSV file.", "ink2");
    explanation->set_wrap(true);
    explanation->set_hexpand(true);
    line->append(*explanation);
    auto* choose = vesk_controls::button({"Import CSV…"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    choose->set_valign(Gtk::Align::CENTER);
    choose->signal_clicked().connect([this] { chooseCSV(); });
    line->append(*choose);
    importGroup->append(*line);
    importBlock_.set_margin_bottom(8);
    importGroup->append(importBlock_);
    import->append(*importGroup);

    auto* exports = section(*this, "Export");
    auto* exportGroup = form_rows::rowGroup();
    auto* exportLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    exportLine->add_css_class("login");
    auto* exportNote = text(
        "Save every password to a CSV file that other browsers can import. The file is not encrypted: anyone who "
        "can open it can read your passwords.",
        "ink2");
    exportNote->set_wrap(true);
    exportNote->set_hexpand(true);
    exportLine->append(*exportNote);
    auto* exportButton =
        vesk_controls::button({"Export CSV…"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
    exportButton->set_valign(Gtk::Align::CENTER);
    exportButton->signal_clicked().connect([this] { chooseExport(); });
    exportLine->append(*exportButton);
    exportGroup->append(*exportLine);
    exportBlock_.set_margin_bottom(8);
    // Stays hidden, margin included, until an export has succeeded.
    exportBlock_.set_visible(false);
    exportGroup->append(exportBlock_);
    exports->append(*exportGroup);

    neverSection_.append(*form_rows::header("Never saved"));
    auto* neverGroup = form_rows::rowGroup();
    neverGroup->append(neverRows_);
    neverSection_.append(*neverGroup);
    append(neverSection_);

    observed_ += manager_.logins.observe([this] { rebuildLogins(); });
    // Passing problem_ back in leaves the pane's own problem as it is and only redraws the slot,
    // which falls back to the manager's problem when the pane has none.
    observed_ += manager_.problem.observe([this] { setProblem(problem_); });
    observed_ += manager_.neverSaved.observe([this] { rebuildNeverSaved(); });
    // Once the manager locks, no password stays readable on screen: the revealed ones are
    // forgotten and the rows drawn without them. With nothing revealed the rows would look the
    // same, so the rebuild is spared.
    observed_ += manager_.isUnlocked.observe([this] {
        if (!manager_.isUnlocked.get() && !revealed_.empty()) {
            revealed_.clear();
            rebuildLogins();
        }
    });
    // Draws the pane from the values the manager holds now; later changes arrive through the
    // subscriptions above.
    rebuild();
    // Each time the pane is shown, the list is read again.
    signal_map().connect([this] { manager_.reload(); });
}

// life_ ends first, so that late answers, posted clicks and open choosers no longer reach the
// pane. Then the subscriptions are cut, and an edit sheet still open is destroyed, since it is a
// separate window that would otherwise stay behind.
PasswordsSettingsPane::~PasswordsSettingsPane() {
    life_.end();
    observed_.cut();
    if (sheet_) sheet_->destroy();
}

void PasswordsSettingsPane::rebuild() {
    rebuildLogins();
    rebuildImport();
    rebuildNeverSaved();
    setProblem(problem_);
}

// Throws the rows away and makes them anew from the manager's list, the search text and revealed_.
// It destroys the buttons in the rows, which is why their clicks are posted and not run directly.
void PasswordsSettingsPane::rebuildLogins() {
    clear(rows_);
    const auto& all = manager_.logins.get();
    auto matching = filter(all, search_.get_text());
    std::optional<std::string> empty;
    // Having no logins at all is checked first, so an empty keyring is not reported as a failed
    // search even when there is search text.
    if (all.empty()) {
        empty = "Passwords you save or import appear here.";
    } else if (matching.empty()) {
        empty = "No saved password matches “" + std::string(search_.get_text()) + "”.";
    }
    if (empty) {
        auto* line = text(*empty, "ink3");
        line->add_css_class("login");
        line->set_wrap(true);
        rows_.append(*line);
    }
    for (const auto& login : matching) {
        // A separator comes before the first row too, to set it off from the search field above.
        rows_.append(*Gtk::make_managed<Gtk::Separator>());
        rows_.append(*row(login));
    }
}

// Makes one login's line: the site and account name, the password if it is revealed, and the four
// action buttons.
Gtk::Widget* PasswordsSettingsPane::row(const SavedLogin& login) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
    line->add_css_class("login");
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 2);
    column->set_valign(Gtk::Align::CENTER);
    auto* siteLine = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    auto* site = text(login.origin.hostLabel(), "ink");
    site->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    siteLine->append(*site);
    if (login.origin.scheme != "https") siteLine->append(*text("http", "scheme ink3"));
    column->append(*siteLine);
    auto* user = text(login.username.empty() ? "No account name" : login.username, "user");
    user->add_css_class("ink3");
    user->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    column->append(*user);
    // Revealed passwords are kept under the login's id and not in the row, so they stay shown when
    // a search or a reload replaces the rows.
    std::string key = login.id();
    auto shown = revealed_.find(key);
    if (shown != revealed_.end()) {
        auto* secret = text(shown->second, "password");
        secret->add_css_class("ink");
        secret->set_selectable(true);
        // A password may be one long run without spaces, so it wraps at any character; past two
        // lines it is cut off.
        clampLines(*secret, 2, Pango::WrapMode::CHAR);
        column->append(*secret);
    }
    line->append(*column);
    line->append(*spacer(8));
    bool isShown = shown != revealed_.end();
    struct Action {
        const char* symbol;
        const char* label;
        std::function<void()> act;
    };
    // Each action copies the login, because the reference points into a list local to
    // rebuildLogins() that is gone by the time of the click.
    const Action actions[] = {
        {isShown ? "eye.slash" : "eye", isShown ? "Hide password" : "Show password", [this, login] { toggleReveal(login); }},
        {"doc.on.doc", "Copy password", [this, login] { copy(login); }},
        {"pencil", "Edit", [this, login] { edit(login); }},
        {"trash", "Delete", [this, login] { confirmDelete(login); }},
    };
    for (const auto& action : actions) {
        auto* button = vesk_controls::iconButton(action.symbol, action.label, std::nullopt, 24, 12);
        button->set_valign(Gtk::Align::CENTER);
        // A row may be rebuilt by its own action: act once the click has returned.
        button->signal_clicked().connect([this, act = action.act] { main_loop::post(life_.guard(act)); });
        line->append(*button);
    }
    return line;
}

// Stores the pane's own problem and redraws the line. A problem of the pane hides the manager's;
// passing nullopt clears the pane's own and lets the manager's show again, if it has one.
void PasswordsSettingsPane::setProblem(std::optional<std::string> problem) {
    problem_ = std::move(problem);
    clear(problemSlot_);
    auto shown = problem_ ? problem_ : manager_.problem.get();
    if (!shown) return;
    auto* line = vesk_controls::errorLine(*shown);
    line->set_margin_top(6);
    line->set_margin_bottom(8);
    problemSlot_.append(*line);
}

// Shows the last import's outcome, or hides the block when there is none. The advice depends on
// savedEveryRow: if every row was saved the file is only a leftover to delete, otherwise it may be
// the one place that still holds some passwords.
void PasswordsSettingsPane::rebuildImport() {
    clear(importBlock_);
    importBlock_.set_visible(importResult_.has_value());
    if (!importResult_) return;
    auto* sentence = text(importResult_->sentence, "small");
    sentence->add_css_class("ink2");
    sentence->set_wrap(true);
    importBlock_.append(*sentence);
    std::string name = importResult_->file.filename().string();
    auto* warning =
        text(importResult_->savedEveryRow
                 ? "Delete " + name + " now: it holds your passwords unencrypted."
                 : "Keep " + name + ": it holds passwords Vesk did not save. Delete it once they are saved.",
             "small");
    warning->add_css_class("bad");
    warning->set_wrap(true);
    importBlock_.append(*warning);
    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    // Copied for the handlers, since importResult_ may be reset or replaced before a click.
    auto file = importResult_->file;
    // Moving the file to the trash is offered only when nothing in it would be lost.
    if (importResult_->savedEveryRow) {
        auto* toTrash =
            vesk_controls::button({"Move to Trash"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
        toTrash->signal_clicked().connect(
            [this, file] { main_loop::post(life_.guard([this, file] { trash(file); })); });
        buttons->append(*toTrash);
    }
    auto* reveal = vesk_controls::button({"Show in Files"}, {VeskButtonStyle::Kind::quiet, VeskButtonStyle::Size::small});
    reveal->signal_clicked().connect([this, file] {
        if (showInFiles) showInFiles(file);
    });
    buttons->append(*reveal);
    importBlock_.append(*buttons);
}

void PasswordsSettingsPane::rebuildNeverSaved() {
    clear(neverRows_);
    const auto& sites = manager_.neverSaved.get();
    // The whole section, header included, disappears when no site is listed.
    neverSection_.set_visible(!sites.empty());
    bool first = true;
    for (const auto& site : sites) {
        // Separators go between rows only, since nothing stands above the first one here.
        if (!first) neverRows_.append(*Gtk::make_managed<Gtk::Separator>());
        first = false;
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 10);
        line->add_css_class("login");
        auto* name = text(site, "ink");
        name->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        line->append(*name);
        line->append(*spacer(8));
        auto* again = vesk_controls::button({"Offer to Save Again"}, {VeskButtonStyle::Kind::secondary, VeskButtonStyle::Size::small});
        again->set_valign(Gtk::Align::CENTER);
        // Posted for the same reason as the login actions: allowing the site changes neverSaved,
        // whose observer destroys this very button.
        again->signal_clicked().connect(
            [this, site] { main_loop::post(life_.guard([this, site] { manager_.allowSaving(site); })); });
        line->append(*again);
        neverRows_.append(*line);
    }
}

// Hides a password that is shown, or asks the manager for one that is not. Hiding needs no
// permission.
void PasswordsSettingsPane::toggleReveal(const SavedLogin& login) {
    std::string key = login.id();
    // erase returns how many entries it removed: 1 means the password was shown and is now hidden,
    // 0 means it has yet to be read.
    if (revealed_.erase(key)) {
        rebuildLogins();
        return;
    }
    manager_.password(login, "show a saved password", life_.guard([this, key](Outcome<std::string> read) {
        if (read.ok()) {
            revealed_[key] = *read.value;
            rebuildLogins();
        } else if (!read.error.empty()) {
            setProblem(read.error);
        }
    }));
}

// Reads the password anew even when it is already revealed, so each copy goes through the manager.
// The secret goes straight to the clipboard and is not added to revealed_.
void PasswordsSettingsPane::copy(const SavedLogin& login) {
    manager_.password(login, "copy a saved password", life_.guard([this](Outcome<std::string> read) {
        if (read.ok()) {
            copySecret(*this, *read.value);
        } else if (!read.error.empty()) {
            setProblem(read.error);
        }
    }));
}

void PasswordsSettingsPane::edit(const SavedLogin& login) {
    // presentSheet gets a function that makes the sheet, and the close callback it hands over
    // becomes the sheet's done. sheet_ keeps track of the open sheet for the destructor.
    form_rows::presentSheet(sheet_, *this, life_, [&](std::function<void()> close) {
        return new PasswordEditSheet(login, manager_, std::move(close));
    });
}

void PasswordsSettingsPane::confirmDelete(const SavedLogin& login) {
    auto* dialog = new Gtk::MessageDialog("Delete the saved password for " + name(login) + "?", false, Gtk::MessageType::WARNING,
                                          Gtk::ButtonsType::NONE, true);
    dialog->set_secondary_text("It is removed from your keyring.");
    // The dialog is tied to the window only if the pane is in one at this moment.
    if (auto* window = dynamic_cast<Gtk::Window*>(get_root())) dialog->set_transient_for(*window);
    dialog->add_button("Cancel", Gtk::ResponseType::CANCEL);
    dialog->add_button("Delete", Gtk::ResponseType::ACCEPT)->add_css_class("destructive-action");
    accessibility::nameDialogButtons(*dialog);
    // Enter answers Cancel, so a password is not deleted by a stray key.
    dialog->set_default_response(Gtk::ResponseType::CANCEL);
    // The dialog is a window of its own and can outlast the pane, so alive is checked before the
    // pane is touched, while hiding and deleting the dialog happen either way.
    dialog->signal_response().connect([this, dialog, login, alive = life_.watch()](int response) {
        if (response == Gtk::ResponseType::ACCEPT && !alive.isOver()) remove(login);
        dialog->hide();
        // The handler runs inside the dialog's own signal, so the deletion waits until that has
        // returned.
        main_loop::soon([dialog] { delete dialog; });
    });
    dialog->present();
}

void PasswordsSettingsPane::remove(const SavedLogin& login) {
    manager_.remove(login, life_.guard([this, key = login.id()](Outcome<Done> removed) {
        if (removed.ok()) {
            // Forgets the revealed password along with the login. The rows are redrawn here only
            // if it was shown; the change in the list itself comes through the logins observer.
            if (revealed_.erase(key)) rebuildLogins();
        } else {
            setProblem(removed.error);
        }
    }));
}

void PasswordsSettingsPane::chooseCSV() {
    if (!chooseFile) return;
    // The answer may come after the pane is gone, so it is guarded like the manager's answers.
    chooseFile(dynamic_cast<Gtk::Window*>(get_root()), life_.guard([this](std::optional<std::filesystem::path> file) {
        if (file) return importFrom(*file);
        // A cancelled choice is no import either: the last one's sentence goes.
        importResult_.reset();
        rebuildImport();
    }));
}

// Hands the file to the manager and keeps the outcome for rebuildImport(). Success clears the
// pane's earlier problem; failure replaces it.
void PasswordsSettingsPane::importFrom(const std::filesystem::path& file) {
    manager_.importCSV(file, life_.guard([this, file](Outcome<PasswordManager::ImportSummary> summary) {
        if (summary.ok()) {
            importResult_ = ImportOutcome{summary.value->sentence(), file, summary.value->savedEveryRow()};
            rebuildImport();
            setProblem(std::nullopt);
        } else {
            // What the last import said is not what this one did.
            importResult_.reset();
            rebuildImport();
            setProblem(summary.error);
        }
    }));
}

void PasswordsSettingsPane::chooseExport() {
    if (!chooseExportFile) return;
    chooseExportFile(dynamic_cast<Gtk::Window*>(get_root()),
                     [this, alive = life_.watch()](std::optional<std::filesystem::path> file) {
                         if (!alive.isOver() && file) exportTo(*file);
                     });
}

// The answer has three cases: an error, success without a count, and success with the number
// written. Only the last one changes the export block.
void PasswordsSettingsPane::exportTo(const std::filesystem::path& file) {
    manager_.exportCSV(file, life_.guard([this, file](Outcome<std::optional<int>> written) {
        if (!written.ok()) return setProblem(written.error);
        if (!*written.value) return;  // the owner check was declined
        // The first star opens the outcome and the second the optional; both were checked just
        // above.
        int count = **written.value;
        std::string name = file.filename().string();
        exportResult_ =
            (count == 1 ? "Exported 1 password to " : "Exported " + std::to_string(count) + " passwords to ") + name +
            ". It is not encrypted: keep it safe, and delete it once you no longer need it.";
        clear(exportBlock_);
        auto* sentence = text(*exportResult_, "small");
        sentence->add_css_class("bad");
        sentence->set_wrap(true);
        exportBlock_.append(*sentence);
        exportBlock_.set_visible(true);
        setProblem(std::nullopt);
    }));
}

// On success the import's outcome goes too, since its advice and buttons refer to a file that has
// moved. If trashing throws, the block stays, so the button can be tried again, and the reason is
// shown.
void PasswordsSettingsPane::trash(const std::filesystem::path& file) {
    try {
        file_places::trash(file);
        importResult_.reset();
        rebuildImport();
    } catch (const std::exception& error) {
        setProblem(std::string(error.what()));
    }
}

}  // namespace vesk
