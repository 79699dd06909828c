/*
 * Builds a browser window around one content card, so that a test can drive the model and look at
 * the widgets that result. The constructor makes the model from a setup, gives it a frame that
 * passes titles on to the GTK window, puts the card in that window and runs the main loop until
 * the card has a width. Pages are web views sharing the window's site trust, unless the setup
 * brings its own maker. The free functions at the end read texts from a widget tree and click its
 * buttons by name. Preferences are shared by all card windows in the process, the rest belongs to
 * one window.
 */
#pragma once
// A browser window for card tests: a window model whose pages are real web views (or fakes), with
// its content card in a real window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/window.h>

#include "core/browser/browser_model.h"
#include "core/browser/browser_session.h"
#include "core/files/library_paths.h"
#include "core/files/preferences.h"
#include "support/testing.h"
#include "ui/card/card_view.h"
#include "web/tab/web_tab.h"

namespace vesk::testing {

// The store is created on the first call and lives as long as the process, so a test that changes
// a value has to set it back for the next.
inline Preferences& cardPreferences() {
    static Preferences store(library_paths::support() / "card-preferences.json");
    return store;
}

// A window's prompts kept in a list; answers are recorded.
struct FakePrompts : PermissionPromptQueue {
    FakePrompts() { presentsInline.set(true); }
    struct Answer {
        std::string id;
        bool allow;
        bool remember;
    };
    std::vector<Answer> answers;
    // The answer is recorded even when no request has this id; the list then stays as it was.
    void respond(const std::string& id, bool allow, bool remember) override {
        answers.push_back({id, allow, remember});
        requests.update([&](auto& list) { std::erase_if(list, [&](const auto& r) { return r.id == id; }); });
    }
};

struct CardWindowSetup {
    int tabs = 1;
    BrowsingMode mode = BrowsingMode::normal;
    WebKitNetworkSession* session = nullptr;
    // Left null, the window gets a session of its own that is set not to save.
    std::shared_ptr<BrowserSession> browserSession;
    // Pages of a fake kind instead of web views.
    PageViewMaker pages;
    std::string title = "vesk-card";
};

// A page that loads nothing and finds nothing: agent tabs and card tests without web views use it.
struct QuietPage : PageView {
    void load(const std::string&, std::optional<VisitTransition>) override {}
    void stopLoading() override {}
    void reloadQuietly() override {}
    // The finds answer before they return, so a caller must be ready for its callback to run
    // inside the call.
    void countMatches(const std::string&, FindOptions, std::function<void(int)> done) override { done(0); }
    void findMatch(const std::string&, FindOptions, bool, std::function<void(bool)> done) override { done(false); }
    void presentNextSignIn() override {}
    void endSignIns() override {}
};

inline PageViewMaker quietPages() {
    return [](BrowserTab&) { return std::make_shared<QuietPage>(); };
}

class CardWindow {
public:
    using Setup = CardWindowSetup;

    explicit CardWindow(Setup setup = {}) : prompts(std::make_shared<FakePrompts>()) {
        context.session = setup.session;
        // This lambda and the page maker below keep a pointer to the fixture, which therefore has
        // to stay where it was built.
        context.hostWindow = [this] { return window.gobj(); };
        auto session = setup.browserSession ? setup.browserSession
                                            : BrowserSession::make(BrowserSession::Contents{
                                                  .file = {library_paths::support() / "card-session.json"}, .saves = false});
        BrowserModel::Options options;
        options.preferences = &cardPreferences();
        options.mode = setup.mode;
        options.session = session;
        options.permissionPrompts = prompts;
        SavedWindow saved = SavedWindow::fresh();
        for (int i = 0; i < setup.tabs; ++i) saved.tabs.push_back(SavedTab::fresh());
        // The first tab is read without a check, so a setup needs at least one.
        saved.selected = saved.tabs[0].id;
        options.restoring = saved;
        options.pageViews = setup.pages ? setup.pages : [this](BrowserTab& tab) -> std::shared_ptr<PageView> {
            // The trust is set before the web tab is made, so the page finds it from its start.
            tab.siteTrust = trust;
            return web::WebTab::make(tab, context);
        };
        model = BrowserModel::make(std::move(options));
        frame = std::make_shared<Frame>(window);
        model->window = frame;
        window.set_title(setup.title);  // until the card shows its first title
        card = Gtk::make_managed<CardView>(model, CardView::Options{});
        window.set_default_size(900, 640);
        window.set_child(*card);
        window.present();
        // A test may read the card's size right after construction. The result isn't checked here,
        // so tests that depend on a width assert it themselves.
        runUntil([&] { return card->get_width() > 0; });
    }
    ~CardWindow() {
        // The window owns the managed card, so this destroys it while the model it shows is still
        // alive. Only then is the model closed and let go.
        window.unset_child();
        model->closeWindow();
        model.reset();
    }

    TabPointer tab(size_t index) const { return model->tabs.get().at(index); }
    std::shared_ptr<web::WebTab> page(size_t index) const { return web::WebTab::of(*tab(index)); }

    // Loads and waits until the tab shows the address with nothing pending.
    bool open(size_t index, const std::string& url) {
        auto shown = tab(index);
        shown->load(url, VisitTransition::typed);
        // The address must match to the letter: a redirect, or a slash the tab adds, makes this
        // wait run out and return false.
        return runUntil([&] { return shown->url.get() == url && !shown->loading.get() && !shown->requestedURL.get(); }, 20000);
    }

    // Reports a fixed frame equal to the window's default size and ignores requests to move or
    // float; only the title really reaches the window.
    struct Frame : PlatformWindow {
        explicit Frame(Gtk::Window& window) : window(window) {}
        Gtk::Window& window;
        SavedFrame frame() const override { return {0, 0, 900, 640}; }
        bool isFullScreen() const override { return false; }
        void setFrame(const SavedFrame&) override {}
        void setFloating(bool) override {}
        std::optional<SavedFrame> visibleArea() const override { return std::nullopt; }
        std::string title() const override { return window.get_title(); }
        void setTitle(const std::string& title) override { window.set_title(title); }
    };

    // Members are destroyed in reverse order, so the window outlives the frame that refers to it.
    Gtk::Window window;
    web::WebTabContext context;
    std::shared_ptr<SiteTrust> trust = std::make_shared<SiteTrust>();
    std::shared_ptr<FakePrompts> prompts;
    std::shared_ptr<BrowserModel> model;
    std::shared_ptr<Frame> frame;
    CardView* card = nullptr;
};

// The texts of the labels and buttons under a widget, in widget order.
inline void collectTexts(GtkWidget* widget, std::vector<std::string>& texts) {
    // A hidden widget hides its whole subtree from the list, but parents above the starting widget
    // aren't looked at.
    if (!gtk_widget_get_visible(widget)) return;
    if (GTK_IS_LABEL(widget)) texts.push_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (GTK_IS_CHECK_BUTTON(widget) && gtk_check_button_get_label(GTK_CHECK_BUTTON(widget))) {
        texts.push_back(gtk_check_button_get_label(GTK_CHECK_BUTTON(widget)));
        // GTK keeps a check button's label in a child widget; going on into the children would
        // list the text twice.
        return;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        collectTexts(child, texts);
    }
}
inline std::vector<std::string> texts(Gtk::Widget& widget) {
    std::vector<std::string> list;
    collectTexts(widget.gobj(), list);
    return list;
}
// The whole text has to match: "Reload" isn't found in a label reading "Reload to continue."
inline bool shows(Gtk::Widget& widget, const std::string& text) {
    auto list = texts(widget);
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The first button under a widget whose label or accessible name is `title`.
inline GtkWidget* findButton(GtkWidget* widget, const std::string& title) {
    if (!gtk_widget_get_visible(widget)) return nullptr;
    if (GTK_IS_BUTTON(widget)) {
        std::vector<std::string> inside;
        collectTexts(widget, inside);
        if (std::find(inside.begin(), inside.end(), title) != inside.end()) return widget;
        // For icon buttons the tooltip counts by its beginning, so "Back" also finds a tooltip
        // that goes on with a shortcut.
        if (const char* tip = gtk_widget_get_tooltip_text(widget); tip && std::string(tip).starts_with(title)) return widget;
    }
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (GtkWidget* found = findButton(child, title)) return found;
    }
    return nullptr;
}
inline bool press(Gtk::Widget& within, const std::string& title) {
    GtkWidget* button = findButton(within.gobj(), title);
    if (!button) return false;
    // The signal is emitted directly, so an insensitive button is clicked too. True means a button
    // was found, not that anything came of it.
    g_signal_emit_by_name(button, "clicked");
    return true;
}

}  // namespace vesk::testing
