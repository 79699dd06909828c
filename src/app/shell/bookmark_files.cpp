// Bookmarks › Import from File… and Export to File….

#include "app/shell/app_delegate.h"
#include "core/bookmarkhtml/netscape_bookmarks.h"
#include "ui/bookmarks/bookmark_file_chooser.h"

namespace vesk {
namespace {

void chooseFile(const VeskAppDelegate::Options& options, Gtk::Window* over, bool save,
                bookmark_file_chooser::Answer answer) {
    if (options.chooseBookmarkFile) return options.chooseBookmarkFile(over, save, std::move(answer));
    bookmark_file_chooser::choose(over, save, std::move(answer));
}

}  // namespace

void VeskAppDelegate::importBookmarksFile() {
    chooseFile(options_, keyWindow(), false, [this, alive = life_.watch()](std::optional<std::filesystem::path> file) {
        if (alive.isOver() || !file) return;
        auto result = NetscapeBookmarks::importFile(*session(), *file);
        if (const auto* problem = std::get_if<std::string>(&result)) {
            frontToasts().show(*problem, ToastCenter::Kind::error);
        } else {
            frontToasts().show(
                NetscapeBookmarks::importSummary(std::get<BookmarkImportCount>(result), file->filename().string()));
        }
    });
}

void VeskAppDelegate::exportBookmarksFile() {
    chooseFile(options_, keyWindow(), true, [this, alive = life_.watch()](std::optional<std::filesystem::path> file) {
        if (alive.isOver() || !file) return;
        if (auto problem = NetscapeBookmarks::exportFile(*session(), *file)) {
            frontToasts().show(*problem, ToastCenter::Kind::error);
        } else {
            frontToasts().show("Your bookmarks are saved in " + file->filename().string() + ".");
        }
    });
}

}  // namespace vesk
