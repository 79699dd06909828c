#pragma once
// The local dev servers in front of the user: the address chip's section for a page a running
// server serves (its line, the project's folder and four actions), and the page that stands in
// for a local page whose server is not running (what ran there, waiting for it to come back).

#include <functional>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/stack.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/devservers/dev_servers.h"
#include "ui/design/controls.h"

namespace vesk {

// What the rows do beyond the section; the application fills these.
struct DevServerActions {
    std::function<void(const AgentProject&)> sendTask;
    std::function<void(const std::string& folder)> openTerminal;
    std::function<void(const std::string& folder)> showInFiles;
    // The address was copied: the "Copied URL" toast.
    std::function<void()> copied;
};

// One action of a chip section: the title, and a key hint at the end when given.
class ChipActionRow : public Gtk::Button {
public:
    ChipActionRow(const std::string& title, std::optional<std::string> hint, std::function<void()> action);
};

class DevServerChipSection : public Gtk::Box {
public:
    static constexpr int kRefreshSeconds = 30;

    DevServerChipSection(DevServer server, std::optional<AgentProject> project, std::string address,
                         std::function<void()> close, DevServerActions actions, std::string home,
                         std::function<Date()> now = [] { return vesk::now(); });

    Gtk::Label& line() { return line_; }
    // The rows' titles in order; empty without a project.
    std::vector<std::string> rowTitles() const;
    // Runs the row titled so, as a click does.
    bool press(const std::string& title);

private:
    void refresh();
    void addRow(Gtk::Box& rows, const std::string& title, std::optional<std::string> hint, std::function<void()> work);

    DevServer server_;
    std::function<Date()> now_;
    Gtk::Label line_;
    std::vector<std::pair<std::string, ChipActionRow*>> rows_;
    OwnedTimer ticks_;
};

class LocalServerErrorView : public Gtk::Box {
public:
    LocalServerErrorView(TabPointer tab, DevServers& servers, const PageFailure& failure, StoppedServer stopped,
                         std::function<void(const std::string& folder)> openTerminal);

    // "Nothing is running on localhost:3000. Shop ran `vite` here 5 minutes ago." as Pango markup;
    // the short first clause alone without the log's facts.
    static std::string sentence(const StoppedServer& stopped, Date now);

    // "none", "waiting" or "stillOff": the part shown.
    std::string shownPart() const;
    // Runs the button titled so, as a click does.
    bool press(const std::string& title);

private:
    struct Offer {
        std::string title;
        VeskButtonStyle::Kind kind;
        std::function<void()> action;
    };
    struct Shown {
        std::string part;
        std::string title;
        Gtk::Button* button;
    };
    void follow();
    // The text of a wait state with its buttons in a row below it.
    void addPart(const std::string& name, Gtk::Widget& text, const std::vector<Offer>& offers);

    std::weak_ptr<BrowserTab> tab_;
    std::string tabID_;
    DevServers& servers_;
    Gtk::Stack parts_;
    std::vector<Shown> buttons_;
    Subscriptions observation_;
};

}  // namespace vesk
