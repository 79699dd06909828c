#pragma once
// The one composer of the application: the model behind the note in which the user types a task
// for an agent. It follows the front window (a draft per surface, tab and address), keeps the
// context chips, and sends the task (routed, to a project, about the page, or as a reply) with five
// seconds to undo. Its parts own the rest: the send (`ComposerSend`), asking the router and the
// choice of project (`ComposerRouting`), pointing at page elements (`ComposerPointing`), the chips'
// upkeep (`ComposerAttachments`), the route preview (`RoutePreview`), the pages the user read
// (`PageReading`) and the tasks held while offline (`HeldTaskQueue`). Views observe its published
// fields and call its operations. Main loop only.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/agents/agent_provider_status.h"
#include "core/base/dates.h"
#include "core/base/lifetime.h"
#include "core/base/main_loop.h"
#include "core/base/published.h"
#include "core/base/timer.h"
#include "core/browser/browser_model.h"
#include "core/composer/composer_access.h"
#include "core/composer/composer_attachments.h"
#include "core/composer/composer_chip.h"
#include "core/composer/composer_drafts.h"
#include "core/composer/composer_pointing.h"
#include "core/composer/composer_problem.h"
#include "core/composer/composer_records.h"
#include "core/composer/composer_route.h"
#include "core/composer/composer_routing.h"
#include "core/composer/composer_send.h"
#include "core/composer/composer_services.h"
#include "core/composer/composer_workspace.h"
#include "core/composer/held_task_queue.h"
#include "core/composer/page_reading.h"
#include "core/composer/pointing.h"
#include "core/composer/route_preview.h"
#include "core/composer/send_flight_center.h"
#include "core/composer/sent_tasks.h"
#include "core/files/preferences.h"
#include "core/routing/project_router.h"
#include "core/toasts/toast_center.h"

namespace vesk {

class ComposerModel : private ComposerAccess::Host,
                      private ComposerAttachments::Host,
                      private ComposerSend::Host,
                      private ComposerPointing::Host,
                      private ComposerRouting::Host,
                      private HeldTaskQueue::Host,
                      private PageReading::Host {
public:
    using Clock = std::function<Date()>;

    using Timing = ComposerTiming;

    using Destination = ComposerDestination;
    using Presentation = ComposerPresentation;
    using Draft = ComposerDraft;
    using SentTask = ComposerSentTask;

    enum class OriginKind { typed, resend, command, askAboutPage, droppedTab, tabGroup };
    struct Origin {
        OriginKind kind = OriginKind::command;
        std::string text;
        static Origin typed(std::string text) { return {OriginKind::typed, std::move(text)}; }
        static Origin resend(std::string text) { return {OriginKind::resend, std::move(text)}; }
        static Origin command() { return {OriginKind::command, {}}; }
        static Origin askAboutPage() { return {OriginKind::askAboutPage, {}}; }
        static Origin droppedTab() { return {OriginKind::droppedTab, {}}; }
        static Origin tabGroup() { return {OriginKind::tabGroup, {}}; }
    };

    using SendContext = ComposerSendContext;
    using PendingSend = SentTasks::Pending;

    using Problem = ComposerProblem;

    using RouteDisplay = ComposerRouteDisplay;

    // The start page's send field aims at a project or asks about the page.
    struct StartSendTarget {
        std::optional<AgentProject> project;  // none: a question about the page
    };

    static constexpr const char* kAccessPreference = ComposerAccess::kPreference;
    static constexpr double kDraftLifetime = ComposerDrafts::kLifetime;
    static constexpr int kElementLimit = ComposerPointing::kElementLimit;

    ComposerModel(ComposerWorkspace workspace, Preferences& preferences, Clock now);
    ~ComposerModel();
    ComposerModel(const ComposerModel&) = delete;
    ComposerModel& operator=(const ComposerModel&) = delete;

    // Replaceable services (tests and later features put theirs here before the first attach).
    std::function<std::unique_ptr<NetworkSource>()> makeNetwork = [] { return NetworkSource::system(); };
    std::shared_ptr<DevServerFacts> devServers = std::make_shared<DevServerFacts>();
    std::shared_ptr<AtWorkRows> tray = std::make_shared<AtWorkRows>();
    std::shared_ptr<FocusKeeper> focusKeeper = std::make_shared<FocusKeeper>();
    std::shared_ptr<ReadingHistory> readingHistory;  // over the workspace's history when none
    std::function<bool()> reduceMotion = [] { return false; };

private:
    // The parts, before the published fields that refer to them.
    ComposerAccess access_;
    ComposerDrafts drafts_;
    ComposerAttachments attachments_;
    HeldTaskQueue held_;
    PageReading reading_;
    RoutePreview preview_;

public:
    // Published state.
    const Timing timing;
    Published<std::string> text;
    Published<Destination> destination;
    Published<std::vector<ComposerChip>> chips;
    Published<bool> pickerOpen{false};
    Published<std::vector<RouteCandidate>> candidates;
    Published<bool> waitingForRoute{false};
    Published<bool> opensThread{false};
    Published<std::int64_t> focusRequest{0};
    Published<bool> shouldFocusStartPageOnMount{false};
    Published<bool> isFocused{false};
    Published<Presentation> presentation{Presentation::floating};
    Published<bool> isOffline{false};
    Published<std::vector<HeldTask>>& heldTasks = held_.tasks;
    Published<std::optional<std::string>> openElementID;
    Published<std::optional<std::string>> readingSheet;
    // Raised whenever a derived value (problem, route display, send title…) may have changed.
    sigc::signal<void()> changed;
    SendFlightCenter flight;

private:
    ComposerSend send_;

public:
    Published<std::optional<SentTask>>& lastSend = send_.lastSend();

private:
    ComposerPointing pointing_;
    ComposerRouting routing_;

public:
    std::unique_ptr<PointPicker>& picker = pointing_.picker;

    // Setters with their reactions.
    void setText(const std::string& value);
    void setDestination(const Destination& value);
    void setChips(std::vector<ComposerChip> value);

    // Window and presence.
    void attach(const std::shared_ptr<BrowserModel>& browser, ToastCenter* toasts);
    void summon(const Origin& origin, std::optional<BrowserSurface> surface = std::nullopt);
    void dismiss(bool restoreFocus);
    void escape();
    void focusChanged(bool focused);
    static bool hasStartPage(const BrowserModel& browser);
    // The views that host a presentation say so; an unhosted one falls back to the floating note.
    void setHosted(Presentation hosted, bool present);
    bool isHosted(Presentation shown) const { return shown == Presentation::floating || hosted_.contains(shown); }
    static std::string draftKey(BrowserSurface surface, const BrowserTab* tab) {
        return ComposerDrafts::key(surface, tab);
    }
    // The start field's text kept while no start page shows. Kept for a tab, it goes back only to
    // that tab's field while the tab is still empty: a new empty tab starts empty, and leaving one
    // blank keeps the other's text. Once its tab shows a page or closed, any start field takes it.
    std::optional<std::string> takeStartDraft(const std::optional<std::string>& tabID = std::nullopt);
    void keepStartDraft(const std::string& value, const std::optional<std::string>& tabID = std::nullopt);
    static std::size_t words(const std::string& value);
    void shutdown();
    std::shared_ptr<BrowserModel> browser() const { return browser_.lock(); }
    void setClock(Clock clock) { now_ = std::move(clock); }
    const std::string& currentDraftKey() const { return drafts_.currentKey(); }
    const std::map<std::string, Draft>& drafts() const { return drafts_.all(); }

    // Sending.
    void send(bool openThread) { send_.send(openThread); }
    bool sendFromStartPage(const std::string& value, const StartSendTarget& target, AgentProvider agent,
                           std::optional<AgentAccess> access, const std::shared_ptr<BrowserModel>& window);
    void allowEdits() { send_.allowEdits(); }
    void continueReadOnly() { send_.continueReadOnly(); }
    void answerWithoutProject() { send_.answerWithoutProject(); }
    std::string answerWithoutProjectTitle() const { return send_.answerWithoutProjectTitle(); }
    bool undoSend() { return send_.undoSend(); }

    // Route preview and destination (`ComposerRoute`).
    TabPointer page() const { return route_.page(); }
    AgentProject anywhereProject() const { return route_.anywhereProject(); }
    std::optional<AgentProject> destinationProject() const { return route_.destinationProject(); }
    std::optional<std::string> destinationRefusal() const { return route_.destinationRefusal(); }
    AgentProvider provider() const { return route_.provider(); }
    bool isPageQuestion() const { return route_.isPageQuestion(); }
    std::optional<Problem> problem() const { return route_.problem(); }
    RouteDisplay::Value routeDisplay() const { return route_.display(); }
    bool isChoosingFromList() const { return route_.isChoosingFromList(); }
    std::vector<AgentProject> recentProjects() const { return route_.recentProjects(); }
    std::vector<AgentProject> pickable() const { return route_.pickable(); }
    bool canSend() const { return route_.canSend(); }
    std::vector<AgentThread> recentThreads() const { return route_.recentThreads(); }
    std::optional<MapRoute> mapRoute() const { return route_.mapRoute(); }
    std::optional<AgentProject> project(const std::string& id) const { return route_.project(id); }
    std::optional<std::string> reason(const std::string& id) const { return route_.reason(id); }
    std::string sendTitle(bool docked) const { return route_.sendTitle(docked); }
    // Sets the destination; after a send that found no route (or a resend) it also sends.
    void choose(const AgentProject& chosen) { routing_.choose(chosen); }
    void pick(int number) { routing_.pick(number); }
    void cycle(bool forward) { routing_.cycle(forward); }
    void toggleAccess() { access_.toggle(); }
    void setAccess(AgentAccess access) { access_.set(access); }
    void setProvider(AgentProvider provider);
    void continueThread(const std::optional<AgentThread>& thread);
    AgentAccess rememberedAccess(const std::string& id) const { return access_.remembered(id); }
    static std::string normalForm(const std::string& value) { return RoutePreview::normalForm(value); }
    static std::string shortName(const std::string& name) { return ComposerRoute::shortName(name); }

    // Chips.
    void attach(const ComposerChip::Kind& kind);
    void attachTabs(const ComposerAttachment& attachment) { attachments_.attachTabs(attachment); }
    void remove(const ComposerChip& chip);
    void receiveDrop(const std::vector<std::string>& links, const std::optional<std::string>& droppedText);
    void attach(const std::vector<std::string>& links, const std::map<std::string, std::string>& titles) {
        attachments_.attachLinks(links, titles);
    }
    std::vector<PointedElement> pointedElements() const { return attachments_.pointedElements(); }

    // Reading chip.
    void fillReading() { reading_.fill(); }
    void removeReadingPage(const std::string& id) { reading_.removePage(id); }
    void showReadingBlock() { reading_.showBlock(); }
    std::optional<ComposerChip> readingChip() const { return reading_.chip(); }
    std::optional<SentReading> sentReading() const { return reading_.sent(); }

    // Held tasks.
    // Whether the agent's model service cannot be reached: its tasks are held.
    bool agentOffline(AgentProvider agent) const { return held_.agentOffline(agent); }
    void networkChanged(const NetworkSource::Unreachable& unreachable) { held_.networkReported(unreachable); }

    // Pointing.
    bool canPoint() const { return pointing_.canPoint(); }
    void pointAt() { pointing_.pointAt(); }
    void receivePointed(const std::vector<PointedElement>& elements) { pointing_.receivePointed(elements); }
    void stopPointing() { pointing_.stopPointing(); }
    void sendElement(const TabPointer& tab, PagePoint point) { pointing_.sendElement(tab, point); }
    void chooseSource(const SourceRef& source, const std::string& elementID) {
        attachments_.chooseSource(source, elementID);
    }
    std::string sentFacts(const PointedElement& element) const { return pointing_.sentFacts(element); }

private:
    // Sending.
    ProjectRouter::Request sendRequest() override;
    bool readingHoldsSend(bool openThread) override { return reading_.holdsSend(openThread); }
    void clearAfterSend() override;
    void reopenNote(const SentTask& sent, const std::optional<std::string>& message) override;
    void announce(const std::string& message) override;
    void undoWindowEnded() override { pointing_.sweepPictures(); }

    // Routing and the preview.
    void chooseDestination(const Destination& chosen) override { setDestination(chosen); }
    bool previewMatchesText() const { return preview_.matches(text.get(), chips.get()); }
    bool routerHoldsPreview() const { return preview_.holds(); }

    // Window.
    void synchronizePresentation(const std::shared_ptr<BrowserModel>& window);
    Presentation hostedOr(Presentation wanted) const { return isHosted(wanted) ? wanted : Presentation::floating; }
    void settleOverStartPage();
    void returnFocus(bool resigning);
    void saveDraft();
    void restoreDraft(bool keepsRouter);

    // Access.
    const AgentThread* accessThread() const override { return workspace_.actions.targetThread(); }
    std::optional<std::string> chosenProject() const override;
    bool asksAboutPage() const override { return isPageQuestion(); }
    std::optional<std::string> shownProject() const override;

    // Chips.
    const std::vector<ComposerChip>& chipList() const override { return chips.get(); }
    void setChipList(std::vector<ComposerChip> value) override { setChips(std::move(value)); }
    TabPointer attachmentPage() const override { return page(); }
    void textChanged();
    void pageAttachmentsChanged();

    // Reading.
    void scheduleReading(bool immediately);
    std::shared_ptr<BrowserModel> readingWindow() const override { return browser_.lock(); }
    void sendAfterReading(bool openThread) override { send(openThread); }
    void showReadingSheet(const std::string& block) override { readingSheet.set(block); }

    // Held.
    // `isOffline` for the agent the composer sends to.
    void updateOffline();
    std::optional<AgentProject> heldProject(const std::string& id) const override { return project(id); }
    bool noteIsEmpty() const override { return text.get().empty(); }
    void heldStarted(const std::string& threadID, const SentTask& sent) override {
        send_.threadStarted(threadID, sent.id);
    }
    void heldFailed(const SentTask& sent, const std::string& message) override { send_.heldFailed(sent, message); }
    void heldReleased(const SentTask& sent, bool reopen) override { send_.heldReleased(sent, reopen); }
    void reachChanged() override;

    // Pointing.
    void summonForElement() override { summon(Origin::command(), BrowserSurface::browse); }
    void removeChip(const ComposerChip& chip) override { remove(chip); }

    void announceChange() { changed.emit(); }

    ComposerWorkspace workspace_;
    Clock now_;
    std::weak_ptr<BrowserModel> browser_;
    std::set<Presentation> hosted_;
    Subscriptions observations_;
    Subscriptions browserObservations_;
    Subscriptions activeURLObservation_;
    bool resetting_ = false;
    // Last but the lifetime: it reads the fields above.
    ComposerRoute route_{{text, destination, candidates, waitingForRoute, isOffline, preview_, browser_}, workspace_};
    Lifetime life_;
};

}  // namespace vesk
