#pragma once
// Bookmarks › Import from File… and Export to File…: the chosen file's outcome shows as a toast.

#include <functional>
#include <memory>

#include "core/base/lifetime.h"
#include "ui/bookmarks/bookmark_file_chooser.h"

namespace vesk {

class BrowserSession;
class FrontWindow;

namespace bookmark_files {

// Asks for a file to import from, or (`save`) to export to.
using Choose = std::function<void(Gtk::Window* over, bool save, bookmark_file_chooser::Answer answer)>;

struct Services {
    Gtk::Window* over;                        // the window the chooser stands over
    std::shared_ptr<BrowserSession> session;  // whose bookmarks go to and from the file
    FrontWindow& front;                       // where the outcome shows
    Choose choose;                            // the desktop's chooser when empty
    Lifetime::Watch alive;                    // the answer is dropped once it is over
};

void importFile(Services services);
void exportFile(Services services);

}  // namespace bookmark_files
}  // namespace vesk
