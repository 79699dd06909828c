#pragma once
// The rows of a History day: page rows with their kept passages and visit menu, agent action rows,
// episode cards on the rail, the gaps between them and the block of pages no episode lists yet.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <giomm/menumodel.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "core/favicons/favicon_link.h"
#include "core/historyscreen/history_day_layout.h"
#include "core/historyscreen/history_records.h"
#include "core/intelligence/intelligence_availability.h"
#include "core/memory/kept_passage.h"
#include "core/wording/calendar.h"
#include "ui/design/metrics.h"
#include "ui/history/disclosure.h"

namespace vesk {

class HistoryModel;

// What every row of the surface is given.
struct HistoryRowContext {
    HistoryRowActions actions;
    std::function<SiteIconPointer(const std::string& url)> icon;
    Calendar calendar = Calendar::current();
};

using KeptByVisit = std::map<std::string, std::vector<KeptPassage>>;

namespace history_rows {

// The items of a visit's menu, acting through `visit.*` actions that `attachVisitMenu` installs.
Glib::RefPtr<Gio::MenuModel> visitMenu(const HistoryVisit& visit, bool showsInDay);
void attachVisitMenu(Gtk::Widget& widget, const HistoryVisit& visit, const HistoryRowActions& actions,
                     std::function<void()> showInDay = {});

// A page row's plate reaches this far beyond the column on both sides, its content staying in line
// with the column's other rows; whoever places one leaves it that room.
inline constexpr int kPlateOutset = 6;

// A page with its kept passages; its focus mark changes in place.
class PageRow : public Gtk::Box {
public:
    PageRow(const HistoryVisit& visit, bool matched, bool brassAccent, const std::vector<KeptPassage>& passages,
            const HistoryRowContext& context);
    void setMatched(bool matched, bool brassAccent);

private:
    Gtk::Button* plate_ = nullptr;
    Gtk::Label* title_ = nullptr;
};
PageRow* pageRow(const HistoryVisit& visit, bool matched, bool brassAccent, const std::vector<KeptPassage>& passages,
                 const HistoryRowContext& context);
Gtk::Widget* actionRow(const HistoryAgentAction& action, std::function<void()> open, const Calendar& calendar);
Gtk::Widget* gapRow(double away);

struct EpisodeInput {
    TimelineEpisode episode;
    std::vector<HistoryVisit> visits;
    std::vector<HistoryAgentAction> actions;
    bool expanded = false;
    std::optional<std::string> matchedVisit;
    bool matchIsAI = true;
    bool isLast = false;
    bool operator==(const EpisodeInput&) const = default;
};
class EpisodeRail;
// An episode's times, rail and card; a change of its matched visit is marked in place, and it
// opens and closes in place.
class EpisodeRow : public Gtk::Box {
public:
    EpisodeRow(const EpisodeInput& input, const KeptByVisit& kept, const HistoryRowContext& context,
               std::function<void()> toggle);
    void setMatch(const std::optional<std::string>& visitID, bool isAI);
    // Lists its pages, or only their sites, easing its height with `animation` or at once.
    void disclose(bool expanded, const std::optional<VeskAnimation>& animation);
    Disclosure& body() const { return *body_; }

private:
    Gtk::Widget* pagesOrSites(bool expanded);
    // The card's action and tooltip say what a click does now.
    void offersToggle(bool expanded);

    std::vector<HistoryVisit> visits_;
    KeptByVisit kept_;
    const HistoryRowContext& context_;
    std::function<void()> toggle_;
    std::shared_ptr<std::string> help_ = std::make_shared<std::string>();  // the card's help tag
    EpisodeRail* rail_ = nullptr;
    Gtk::Box* card_ = nullptr;
    Disclosure* body_ = nullptr;
    std::vector<std::pair<std::string, PageRow*>> pages_;  // by visit id, when expanded
};
EpisodeRow* episodeRow(const EpisodeInput& input, const KeptByVisit& kept, const HistoryRowContext& context,
                       std::function<void()> toggle);
// Whether two inputs differ at most in the mark of their matched visit.
bool differsOnlyInMatch(EpisodeInput a, EpisodeInput b);
// Whether two inputs differ at most in that mark and in being open.
bool differsOnlyInMatchAndOpening(EpisodeInput a, EpisodeInput b);

struct PendingInput {
    std::size_t pending = 0;
    bool hasEpisodes = false;
    bool updating = false;
    IntelligenceAvailability availability = IntelligenceAvailability::checking;
    bool operator==(const PendingInput&) const = default;
};
// The head of the pages no episode lists yet: their title and the offer to add them.
Gtk::Widget* pendingHeader(const PendingInput& input, std::function<void()> addToTimeline);
// One of those pages, or an agent action among them, lined up under the head.
// A page is `matched` when the focus names it, in brass or the focus colour.
Gtk::Widget* pendingRow(const std::variant<HistoryVisit, HistoryAgentAction>& row, bool matched, bool brassAccent,
                        const KeptByVisit& kept, const HistoryRowContext& context);

}  // namespace history_rows
}  // namespace vesk
