#pragma once
// The Privacy pane of the settings window: clearing browsing data, the sites' permissions,
// deleting agent threads and fetching the paintings from the museum.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtkmm.h>

#include "core/base/lifetime.h"
#include "core/browsingdata/browsing_data_cleaner.h"
#include "core/privacy/permission_store.h"

namespace vesk {

class GalleryModel;

class PrivacySettingsPane : public Gtk::Box {
public:
    // Without a gallery the paintings section is left out.
    PrivacySettingsPane(BrowsingDataCleaner& cleaner, std::shared_ptr<PermissionStore> permissions,
                        GalleryModel* gallery = nullptr);
    ~PrivacySettingsPane() override;

    // "Clear browsing data from today?" and its message, for the kinds and range chosen now.
    static std::string clearTitle(BrowsingDataRange range);
    static std::string clearMessage(BrowsingDataKinds kinds);
    // "Deleted 1 thread.", "Deleted 3 threads."
    static std::string threadResult(int count);

    // The dialogs the buttons open, while shown.
    Gtk::MessageDialog* clearDialog() const { return clearDialog_.get(); }
    Gtk::MessageDialog* threadsDialog() const { return threadsDialog_.get(); }

private:
    Gtk::Box* section(const std::string& title);
    void buildClear(Gtk::Box& box);
    void buildThreads(Gtk::Box& box);
    void buildPaintings(Gtk::Box& box, GalleryModel& gallery);
    void refreshClear();
    void rebuildSites();
    void confirm(std::unique_ptr<Gtk::MessageDialog>& slot, const std::string& title, const std::string& message,
                 const std::string& action, std::function<void()> run);

    BrowsingDataCleaner& cleaner_;
    std::shared_ptr<PermissionStore> permissions_;
    BrowsingDataRange threadRange_ = BrowsingDataRange::allTime;

    Gtk::DropDown* clearRange_ = nullptr;
    std::vector<std::pair<int, Gtk::Switch*>> kindSwitches_;
    Gtk::Spinner* progress_ = nullptr;
    Gtk::Button* clearButton_ = nullptr;
    Gtk::Label* summary_ = nullptr;
    Gtk::Box* problem_ = nullptr;
    Gtk::Box* sites_ = nullptr;
    Gtk::Label* threadLine_ = nullptr;
    std::unique_ptr<Gtk::MessageDialog> clearDialog_;
    std::unique_ptr<Gtk::MessageDialog> threadsDialog_;
    Subscriptions observations_;
    bool syncing_ = false;
};

}  // namespace vesk
