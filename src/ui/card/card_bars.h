#pragma once
// The bars between the top of the card and the page, in four slots: the agent banner (or the
// greeting of a tab just taken over), the site's permission prompt, the tab's notice and the find
// bar. A slot whose condition fails takes no room.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/text.h>

#include "core/base/lifetime.h"
#include "core/browser/browser_model.h"
#include "core/cardscreen/take_over.h"
#include "ui/design/fade.h"
#include "ui/design/frame_tick.h"

namespace vesk {

// "<agent> is using this tab for …" with Take over / Keep tab.
class AgentBanner : public Gtk::Box {
public:
    AgentBanner(const TabPointer& tab, std::function<void()> takeOver);
};

// "This tab is yours now."
class YoursNowBanner : public Gtk::Box {
public:
    YoursNowBanner();
    ~YoursNowBanner() override;
    // Fades out; `gone` is told on a later turn of the main loop once it is clear.
    void fadeOut(std::function<void()> gone);

private:
    VeskFade fade_{1};
    FrameTick tick_;
    Lifetime life_;
};

// The tab's oldest pending request for the camera, microphone or location, one at a time.
class PermissionPromptBar : public Gtk::Box {
public:
    explicit PermissionPromptBar(PermissionPromptQueue& prompts);

    // The tab whose requests show; none shows nothing.
    void setTab(std::optional<std::string> tabID);
    bool remember() const { return remember_; }
    // Answers the shown request "Don't Allow", not remembered, as Escape does; false when none shows.
    bool dismiss();

private:
    void rebuild();
    void answer(bool allow);

    PermissionPromptQueue& prompts_;
    std::optional<std::string> tabID_;
    std::optional<std::string> shownID_;
    bool remember_ = false;
    Subscriptions observations_;
};

// "Save password for …?" with Never for This Site, Not Now and Save; else "Save this address for
// filling forms?" with Not Now and Save; nothing without an offer.
class PasswordSaveBar : public Gtk::Box {
public:
    PasswordSaveBar();

    // The tab's passwords whose offer shows; none shows nothing.
    void setPasswords(TabPasswords* passwords);

private:
    void rebuild();
    void showAddress(const AddressOffer& offer);
    // Calls `answer` on the shown tab's passwords once the click has returned, since the answer
    // may rebuild the bar.
    std::function<void(TabPasswords::Choice)> afterClick(void (TabPasswords::*answer)(TabPasswords::Choice));

    TabPasswords* passwords_ = nullptr;
    std::optional<PasswordOffer> shown_;
    std::optional<AddressOffer> shownAddress_;
    Subscriptions observation_;
    Lifetime life_;
};

class NoticeBar : public Gtk::Box {
public:
    NoticeBar(const TabNotice& notice, std::function<void()> perform, std::function<void()> dismiss);
};

// Find in page: the query field, "3 of 12", previous, next, "Match Case", "Whole Words" and Done.
class FindBar : public Gtk::Box {
public:
    explicit FindBar(const std::shared_ptr<BrowserModel>& browser);
    ~FindBar() override;

    Gtk::Text& field() { return text_; }
    std::string status() const { return status_.get_text(); }

private:
    void updateStatus();
    void focusField(bool selectAll);
    void showOptions();

    std::weak_ptr<BrowserModel> browser_;
    Gtk::Box field_{Gtk::Orientation::HORIZONTAL, 7};
    Gtk::Text text_;
    Gtk::Label status_;
    Gtk::CheckButton matchCase_{"Match Case"};
    Gtk::CheckButton wholeWords_{"Whole Words"};
    bool showingOptions_ = false;
    Subscriptions observations_;
    Lifetime life_;
};

class CardBars : public Gtk::Box {
public:
    CardBars(std::shared_ptr<BrowserModel> browser, CardTakeOver& takeOver);
    ~CardBars() override;

    // The tab the card shows, or none.
    void show(const TabPointer& tab);
    FindBar* findBar() const { return find_; }
    // A plain Escape on the page answers the shown permission prompt "Don't Allow"; false when
    // the key is another or no prompt shows.
    bool answerEscape(guint key, Gdk::ModifierType state);

private:
    void rebuildAgent();
    // The greeting ends: its banner fades out rather than going at once.
    void followYoursNow();
    void followSite();
    void rebuildNotice();
    void updateFind();

    std::shared_ptr<BrowserModel> browser_;
    CardTakeOver& takeOver_;
    TabPointer tab_;
    Gtk::Box agentSlot_{Gtk::Orientation::VERTICAL};
    Gtk::Box siteSlot_{Gtk::Orientation::VERTICAL};
    Gtk::Box noticeSlot_{Gtk::Orientation::VERTICAL};
    Gtk::Box findSlot_{Gtk::Orientation::VERTICAL};
    FindBar* find_ = nullptr;
    // Made for the first tab that may ask, then moved from tab to tab.
    PermissionPromptBar* prompt_ = nullptr;
    PasswordSaveBar* passwordSave_ = nullptr;
    YoursNowBanner* yoursNow_ = nullptr;
    Subscriptions observations_;
    Subscriptions tabObservations_;
};

}  // namespace vesk
