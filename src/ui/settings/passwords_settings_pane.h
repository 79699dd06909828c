#pragma once
// The Passwords pane of the settings window: the saved logins with search, show, copy, edit and
// delete, the CSV import with its reminder to remove the file, the CSV export, and the sites never saved. Every
// change and every password goes through the password manager.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "core/base/lifetime.h"
#include "core/passwords/password_manager.h"

namespace vesk {

class PasswordEditSheet;

class PasswordsSettingsPane : public Gtk::Box {
public:
    struct ImportOutcome {
        std::string sentence;
        std::filesystem::path file;
        bool savedEveryRow = false;  // only then is deleting the file offered
    };
    using FileChooser = std::function<void(Gtk::Window* over, std::function<void(std::optional<std::filesystem::path>)> chosen)>;

    explicit PasswordsSettingsPane(PasswordManager& manager);
    ~PasswordsSettingsPane() override;

    // The logins whose host, port and user name hold every word of `query`, in the manager's order.
    static std::vector<SavedLogin> filter(const std::vector<SavedLogin>& logins, const std::string& query);
    // "<user> on <host[:port]>", or the host alone without a user name.
    static std::string name(const SavedLogin& login);

    // Picks the CSV to import; the desktop's file chooser unless replaced.
    FileChooser chooseFile;
    // Picks where the export goes; the desktop's save chooser unless replaced.
    FileChooser chooseExportFile;
    // Shows a file selected in the file manager.
    std::function<void(const std::filesystem::path&)> showInFiles;

    Gtk::Entry& search() { return search_; }
    const std::map<std::string, std::string>& revealed() const { return revealed_; }
    const std::optional<ImportOutcome>& importResult() const { return importResult_; }
    const std::optional<std::string>& problem() const { return problem_; }
    PasswordEditSheet* editSheet() const { return sheet_; }

    void toggleReveal(const SavedLogin& login);
    void copy(const SavedLogin& login);
    void edit(const SavedLogin& login);
    void confirmDelete(const SavedLogin& login);
    void chooseCSV();
    void chooseExport();
    // The sentence under the export button, once an export ended.
    const std::optional<std::string>& exportResult() const { return exportResult_; }
    void trash(const std::filesystem::path& file);

private:
    void importFrom(const std::filesystem::path& file);
    void exportTo(const std::filesystem::path& file);
    void remove(const SavedLogin& login);
    void setProblem(std::optional<std::string> problem);
    void rebuild();
    void rebuildLogins();
    void rebuildImport();
    void rebuildNeverSaved();
    Gtk::Widget* row(const SavedLogin& login);

    PasswordManager& manager_;
    Gtk::Entry search_;
    Gtk::Box rows_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box problemSlot_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Box importBlock_{Gtk::Orientation::VERTICAL, 6};
    Gtk::Box exportBlock_{Gtk::Orientation::VERTICAL, 6};
    Gtk::Box neverSection_{Gtk::Orientation::VERTICAL, 6};
    Gtk::Box neverRows_{Gtk::Orientation::VERTICAL, 0};
    std::map<std::string, std::string> revealed_;
    std::optional<ImportOutcome> importResult_;
    std::optional<std::string> exportResult_;
    std::optional<std::string> problem_;
    PasswordEditSheet* sheet_ = nullptr;
    Subscriptions observed_;
    Lifetime life_;
};

}  // namespace vesk
