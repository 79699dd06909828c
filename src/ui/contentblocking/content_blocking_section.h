#pragma once
// Settings ▸ Privacy, "Ads and trackers": blocking on or off, the lists in use with when each was
// last updated and why an update failed, adding a list by address, "Update now", tracking
// prevention and the cookie policy.

#include <string>

#include <gtkmm.h>

#include "core/base/lifetime.h"
#include "core/contentblocking/content_filter_lists.h"
#include "core/files/preferences.h"

namespace vesk {

class ContentBlockingSection : public Gtk::Box {
public:
    ContentBlockingSection(ContentFilterLists& lists, Preferences& preferences);
    ~ContentBlockingSection() override;

    // "Updated just now", "Updating…", "Not downloaded yet".
    static std::string updateLine(const filter_lists::ListState& list, bool updating, Date now);

private:
    Gtk::Box* row(const std::string& title, Gtk::Widget& control);
    void buildSettings(Gtk::Box& box);
    void buildAdding(Gtk::Box& box);
    void rebuildLists();
    void addList();

    ContentFilterLists& lists_;
    Preferences& preferences_;
    Gtk::Switch* blocking_ = nullptr;
    Gtk::Box* rows_ = nullptr;
    Gtk::Entry* address_ = nullptr;
    Gtk::Box* addProblem_ = nullptr;
    Subscriptions observations_;
};

}  // namespace vesk
