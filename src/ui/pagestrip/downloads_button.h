#pragma once
// The strip's downloads button while the window has downloads, and its list: each download with
// its progress or outcome and its actions (cancel, or open and show the file), and "Clear finished".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/popover.h>
#include <sigc++/connection.h>

#include "core/base/async.h"
#include "core/base/lifetime.h"
#include "core/downloads/downloads_model.h"

namespace vesk {

namespace downloads_list {
// "1.2 MB of 3.4 MB", or the received size alone when the size is unknown.
std::string bytesText(std::int64_t received, std::optional<std::int64_t> expected);
// The line under the name for an item that is not running: its size, "Cancelled" or the failure.
std::string outcomeText(const DownloadItem& item);
}  // namespace downloads_list

class DownloadsButton : public Gtk::Box {
public:
    explicit DownloadsButton(std::shared_ptr<DownloadsModel> downloads);
    ~DownloadsButton() override;

    Gtk::Button& button() { return button_; }
    Gtk::Popover& popover() { return popover_; }
    Gtk::Box& list() { return list_; }
    // Rows made since the button was made: one per item at each change of the list's structure.
    int rowsBuilt() const { return rowsBuilt_; }

private:
    // A download's row, made for its phase (running or ended); bytes and names change in place.
    struct Row {
        DownloadItemPointer item;
        bool active = false;
        Gtk::Label* name = nullptr;
        Gtk::ProgressBar* bar = nullptr;
        Gtk::Label* bytes = nullptr;
    };

    void follow();
    void restructure();
    void update(const DownloadItem& item);
    void updateGlyph();
    void open(const DownloadItemPointer& item);
    Gtk::Widget* row(const DownloadItemPointer& item, Row& made);

    std::shared_ptr<DownloadsModel> downloads_;
    Gtk::Button button_;
    Gtk::Image glyph_;
    Gtk::Popover popover_;
    Gtk::Box list_{Gtk::Orientation::VERTICAL, 10};
    Generation opens_;
    std::optional<std::string> openProblem_;  // why the last Open did nothing, until the list changes
    std::vector<Row> rows_;
    int rowsBuilt_ = 0;
    Subscriptions connections_;
    Subscriptions itemConnections_;
    Lifetime life_;
};

}  // namespace vesk
