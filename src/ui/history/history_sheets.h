#pragma once
// The sheets over the History surface: clearing a day (with its kept passages or not), the plain
// confirmation when the day kept none, and the list of sites whose pages are never saved.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>
#include <sigc++/connection.h>

#include "core/base/lifetime.h"
#include "core/history/history_model.h"
#include "ui/design/controls.h"

namespace vesk {

class ClearDaySheet : public Gtk::Window {
public:
    ClearDaySheet(Gtk::Window* parent, Date day, std::int64_t pages, std::int64_t keptPassages,
                  std::function<void(bool removeKept)> clear, const Calendar& calendar);
    Gtk::CheckButton& removeKept() { return removeKept_; }
    void confirm();

private:
    std::function<void(bool)> clear_;
    Gtk::CheckButton removeKept_;
};

// Asks before clearing a day that kept no passage; `clear` runs on the destructive answer.
void confirmClearDay(Gtk::Window* parent, Date day, std::int64_t pages, const Calendar& calendar,
                     std::function<void()> clear);

class HistorySitesSheet : public Gtk::Window {
public:
    HistorySitesSheet(Gtk::Window* parent, HistoryModel& history);
    ~HistorySitesSheet() override;

    VeskField& field() { return field_; }
    Gtk::Button& addButton() { return *add_; }
    Gtk::Box& list() { return list_; }
    void add();
    void removePages(const std::string& site);

private:
    void rebuild();

    HistoryModel& history_;
    VeskField field_;
    Gtk::Button* add_ = nullptr;
    Gtk::Box list_{Gtk::Orientation::VERTICAL, 0};
    Gtk::Label problem_;
    std::map<std::string, std::int64_t> removed_;
    Subscriptions observations_;
    Lifetime life_;
};

}  // namespace vesk
