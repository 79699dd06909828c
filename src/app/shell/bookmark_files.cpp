/*
 * Runs bookmark import and export: each asks for a file through the given chooser or the
 * desktop's, hands it to `NetscapeBookmarks` with the session, and shows the result or the problem
 * as a toast. An answer without a file ends the step silently.
 */
#include "app/shell/bookmark_files.h"

#include "app/shell/front_window.h"
#include "core/bookmarkhtml/netscape_bookmarks.h"
#include "core/browser/browser_session.h"
#include "core/toasts/toast_center.h"

namespace vesk::bookmark_files {
namespace {

void choose(const Services& services, bool save, bookmark_file_chooser::Answer answer) {
    if (services.choose) return services.choose(services.over, save, std::move(answer));
    bookmark_file_chooser::choose(services.over, save, std::move(answer));
}

}  // namespace

void importFile(Services services) {
    // The answer can come after this function has returned, so it holds its own copy of
    // `services`: that keeps the session alive, while `front` is a plain reference and relies on
    // the guard.
    choose(services, false, services.alive.guard([services](std::optional<std::filesystem::path> file) {
        if (!file) return;
        auto result = NetscapeBookmarks::importFile(*services.session, *file);
        if (const auto* problem = std::get_if<std::string>(&result)) {
            services.front.frontToasts().show(*problem, ToastCenter::Kind::error);
        } else {
            services.front.frontToasts().show(
                NetscapeBookmarks::importSummary(std::get<BookmarkImportCount>(result), file->filename().string()));
        }
    }));
}

void exportFile(Services services) {
    choose(services, true, services.alive.guard([services](std::optional<std::filesystem::path> file) {
        if (!file) return;
        if (auto problem = NetscapeBookmarks::exportFile(*services.session, *file)) {
            services.front.frontToasts().show(*problem, ToastCenter::Kind::error);
        } else {
            services.front.frontToasts().show("Your bookmarks are saved in " + file->filename().string() + ".");
        }
    }));
}

}  // namespace vesk::bookmark_files
