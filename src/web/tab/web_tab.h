#pragma once
// The web side of one tab: its WebKit view with the page scripts, the engine's signals wired to
// the parts that own the tab's loads, navigation decisions, saving, sleep, find, dialogs, reader,
// pop-ups, certificates and what is read of the page, each over the TabPage interface it implements.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <webkit/webkit.h>

#include "core/base/lifetime.h"
#include "core/base/timer.h"
#include "core/browser/browser_tab.h"
#include "core/browser/process_groups.h"
#include "core/httpsonly/https_only_mode.h"
#include "core/memory/memory_page.h"
#include "core/records/page_context.h"
#include "web/contentblocking/content_filters.h"
#include "web/favicons/favicon_store.h"
#include "web/page/bounded_script.h"
#include "web/page/page_highlighter.h"
#include "web/reader/reader_page.h"
#include "web/tab/https_tries.h"
#include "web/tab/navigation_policy.h"
#include "web/tab/page_certificates.h"
#include "web/tab/page_commands.h"
#include "web/tab/page_find.h"
#include "web/tab/page_links.h"
#include "web/tab/page_load.h"
#include "web/tab/page_popups.h"
#include "web/tab/page_reader.h"
#include "web/tab/page_saving.h"
#include "web/tab/page_sleep.h"
#include "web/tab/page_snapshot.h"
#include "web/tab/script_dialogs.h"
#include "web/tab/sign_in.h"
#include "web/tab/tab_page.h"
#include "web/tab/visit_recorder.h"

namespace vesk {
class Preferences;
}

namespace vesk::web {

class PasswordPage;

// What the window gives the pages of its tabs.
struct WebTabContext {
    // The window's network session; the default session when none (private windows pass their own).
    WebKitNetworkSession* session = nullptr;
    std::shared_ptr<FaviconStore> favicons;
    std::function<GtkWindow*()> hostWindow;
    // Takes a download of the tab with the ask-where-to-save choice of the command that started it
    // (none: the downloads settings decide); without it downloads are cancelled.
    std::function<void(WebKitDownload*, BrowserTab&, std::optional<bool> asksWhereToSave)> adoptDownload;
    // The display name of the application the system opens an address with, if any.
    std::function<std::optional<std::string>(const std::string& url)> defaultAppName;
    // A settled page of the user's own tabs, once per document and address.
    std::function<void(BrowserTab&, const PageContext&, std::optional<VisitTransition>)> didVisit;
    std::function<PageOverlay*(WebKitWebView*, bool create)> overlay;
    // Makes the account list beside a focused login field of a tab; none shows no list.
    std::function<std::unique_ptr<AutofillPresenting>(BrowserTab&)> autofill;
    // The ad and tracker filters of the tab's pages; none blocks nothing.
    std::shared_ptr<ContentFilters> contentFilters;
    // Where the page fonts and caret browsing are read; the shared preferences when none.
    Preferences* preferences = nullptr;
    // Tries http addresses over https first; none loads them as they are.
    std::shared_ptr<HTTPSOnlyMode> httpsOnly;
};

class WebTab : public PageView, private TabPage, public std::enable_shared_from_this<WebTab> {
public:
    static std::shared_ptr<WebTab> make(BrowserTab& tab, const WebTabContext& context);
    // The maker a window installs for its tabs.
    static PageViewMaker maker(WebTabContext context);
    // The web side of a tab, if it has one.
    static std::shared_ptr<WebTab> of(const BrowserTab& tab);
    // The views of this process, by the web process they share.
    static ProcessGroups& processGroups();
    ~WebTab() override;

    WebKitWebView* view() const override { return view_; }
    BrowserTab& tab() const override { return tab_; }

    // PageView
    void load(const std::string& url, std::optional<VisitTransition>) override { load_.load(url); }
    void loadFile(const std::string& file, const std::string&) override { load_.loadFile(file); }
    void stopLoading() override { load_.stopLoading(); }
    void reloadQuietly() override { load_.reloadQuietly(); }
    void countMatches(const std::string& query, FindOptions options, std::function<void(int)> done) override {
        find_.countMatches(query, options, std::move(done));
    }
    void findMatch(const std::string& query, FindOptions options, bool backwards,
                   std::function<void(bool)> done) override {
        find_.findMatch(query, options, backwards, std::move(done));
    }
    void endFind() override { find_.endFind(); }
    void presentNextSignIn() override;
    void endSignIns() override;
    std::optional<std::string> interactionState() override { return sleep_.interactionState(); }
    void restore(const std::string& state) override;
    void reload() override { load_.reload(); }
    void reloadIgnoringCache() override { load_.reloadIgnoringCache(); }
    void goBack() override { load_.goBack(); }
    void setZoom(double factor) override;
    void setMuted(bool muted) override;
    void needsToStayAwake(std::function<void(bool)> done) override {
        sleep_.needsToStayAwake(mediaPlaying_, std::move(done));
    }
    void endProcessWithPage() override { endsProcess_ = processGroups().runsAlone(view_); }

    // The HTTPS-Only page's command: the host loads over http for the session, this page first.
    void continueOverHTTP() { load_.continueOverHTTP(); }
    // The command of a page a content filter blocked: the site loads without filters from now on,
    // kept in the site permissions, this page first.
    void allowContentOnSite() { load_.allowContentOnSite(); }

    // Certificate failure commands.
    void confirmVisitDespiteCertificate() { certificates_.confirmVisitDespiteCertificate(); }
    void visitDespiteCertificate() { certificates_.visitDespiteCertificate(); }
    // The certificate of a failure or of the shown https page, in a window over the tab's.
    void showCertificate() { certificates_.showCertificate(); }

    // Loads of the shown page the content filters blocked.
    int blockedLoads() const { return blockedLoads_; }
    // Shows the blocked loads, or that the site is allowed, in the address chip.
    void refreshBlockedFact();

    // A snapshot of the page for agents and history, within `timeout` seconds.
    void pageContext(double timeout, std::function<void(PageContext)> done) override {
        snapshot_.pageContext(timeout, std::move(done));
    }
    // The shown text (60,000 UTF-16 units at most), the scroll fraction and the address.
    void liveText(double timeout, std::function<void(std::optional<LiveText>)> done) override {
        snapshot_.liveText(timeout, std::move(done));
    }
    std::shared_ptr<PageHighlighter> pageHighlighter();
    // The page as page memory sees it.
    std::shared_ptr<MemoryPage> memoryPage();
    SignIns& signIns() { return signIns_; }
    // Downloads an address of the page through the tab's downloads, with the page as referrer.
    void startDownload(const std::string& url, std::optional<bool> asksWhereToSave) {
        saving_.startDownload(url, asksWhereToSave);
    }
    // The page as MHTML ("webArchive"), PDF or a PNG screenshot in `file`; `done` gets an error sentence on failure.
    void save(PageSaveFormat format, const std::string& file, std::function<void(std::optional<std::string>)> done) {
        saving_.save(format, file, std::move(done));
    }
    // The page's markup with its doctype line.
    void currentHTML(std::function<void(std::optional<std::string> html, std::optional<std::string> error)> done) {
        saving_.currentHTML(std::move(done));
    }
    // Opens a read-only tab with the page's source after this one.
    void viewSource(std::function<void(TabPointer)> done) { saving_.viewSource(std::move(done)); }
    // The page as it prints (its print styles applied) in a PDF of a private temporary folder, shown
    // in the toolkit's print preview (GTK's "gtk-print-preview-command"); `done` gets a sentence
    // when it could not be shown.
    void printPreview(std::function<void(std::optional<std::string>)> done) { saving_.printPreview(std::move(done)); }
    // The print dialog on the tab's window; modal on its own without one.
    bool print(std::function<void()> finished) override { return saving_.print(std::move(finished), showPrintDialog); }
    // Runs the print dialog; tests replace it. Calls `finished` when printing ended.
    PageSaving::PrintDialog showPrintDialog;
    // Focus in the page is on something editable (the top document, or a frame while focus is in one).
    bool pageHasEditableFocus() const { return topEditable_ || (topFocusInFrame_ && !editableFrames_.empty()); }
    bool keepsPassages() const { return bool(tab_.keepPassageRequested); }
    // Script dialogs wait here while the tab is not selected.
    size_t waitingDialogs() const { return dialogs_.waiting(); }
    // Answers script dialogs; by default a modal alert on the host window.
    ScriptDialogs::Presenter presentDialog;
    // Shows the page's article in `look`, or the page again while the article shows.
    void toggleReader(const ReaderLook& look) { reader_.toggle(look); }
    // The shown article's look (a new text size).
    void restyleReader(const ReaderLook& look) { reader_.restyle(look); }
    // The site of the shown page may open pop-ups from now on, kept in the site permissions.
    void allowPopups() { popups_.allow(); }

private:
    WebTab(BrowserTab& tab, const WebTabContext& context);
    std::shared_ptr<PasswordPage> passwordPage_;
    void build();
    // Connects `handler` to `instance`'s `signal`, with the tab as its data, until the tab ends.
    template <class Handler>
    void listen(gpointer instance, const char* signal, Handler handler);
    void connectNavigation();
    void connectPageRequests();
    void connectState();
    void installScripts();
    // The page point under the pointer that opened `menu`, in CSS pixels; none for a keyboard menu.
    std::optional<PagePoint> menuPoint(WebKitContextMenu* menu) const;
    void loadChanged(WebKitLoadEvent event);
    void processEnded();
    void releaseProcessStarter();
    void askHeldLoad();
    void syncAudio();
    void syncCapture();
    void scheduleVisitCapture();
    VisitRecorder::Page visitedPage();
    bool isSelected() const { return tab_.selection.isSelected.get(); }

    // TabPage
    std::weak_ptr<void> alive() override { return weak_from_this(); }
    GtkWindow* window() const override;
    void postNotice(const std::string& message, std::optional<TabNotice::Action> action) override;
    void syncTitle() override;
    void syncAddress(bool sameDocumentPossible) override;
    void updateHistory() override;
    void offerExternalApp(const std::string& url) override { navigation_.offerExternalApp(url); }
    bool mayOpenPopup() override { return popups_.mayOpen(); }
    void popupBlocked(const std::string& url) override { popups_.blocked(url); }
    void loadBegins() override { processGroups().began(view_); }
    // Asks for a load now, or once the first load of the page's process group is answered: the
    // engine's network process may end a process whose first loads reach it before its cookies do.
    void askAfterFirstAnswer(std::function<void()> ask) override;
    void dropHeldLoad() override { heldLoad_.reset(); }
    WebKitUserContentManager* contentManager() const override { return manager_; }

    BrowserTab& tab_;
    WebTabContext context_;
    WebKitUserContentManager* manager_ = nullptr;
    WebKitWebView* view_ = nullptr;
    // Keeps the process it started ahead of the page's load running until that load starts.
    WebKitWebView* processStarter_ = nullptr;
    // The page ends its process as it goes: the engine would keep an unused process for a while.
    bool endsProcess_ = false;
    struct HeldLoad {
        std::function<void()> ask;
        Subscriptions answers;
        Lifetime life;
    };
    std::optional<HeldLoad> heldLoad_;  // until the group's first load is answered
    WebKitNetworkSession* session_ = nullptr;
    std::vector<std::pair<gpointer, gulong>> handlers_;
    Subscriptions readingSettings_;
    std::shared_ptr<PageHighlighter> highlighter_;
    VisitRecorder visits_;
    int blockedLoads_ = 0;
    bool mediaPlaying_ = false;  // the page's latest media report: something plays, even silently
    bool mediaAudible_ = false;  // and something plays with its sound on
    bool keepsScroll_ = false;
    bool topEditable_ = false;
    bool topFocusInFrame_ = false;
    std::set<std::string> editableFrames_;
    // The parts, after the members they are made over.
    PageSaving saving_{*this, context_.adoptDownload};
    PageSleep sleep_{*this};
    PageFind find_{*this};
    ScriptDialogs dialogs_{*this, presentDialog};
    HTTPSTries https_{context_.httpsOnly};
    PageLoad load_{*this, https_, visits_, context_.contentFilters};
    SignIns signIns_{*this, load_};
    PageReader reader_{*this, load_};
    PagePopups popups_{*this};
    PageCertificates certificates_{*this};
    PageSnapshot snapshot_{*this};
    PageLinks links_{*this, context_.favicons};
    NavigationPolicy navigation_{*this, {load_, https_, saving_, sleep_, visits_}, context_.defaultAppName};
    static constexpr std::chrono::milliseconds kFirstAnswerWait{2000};
};

}  // namespace vesk::web
