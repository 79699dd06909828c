// The page strip and its address field in a real window: typing completes from history, keys
// move through the rows, Return opens, Escape restores, and the strip follows the page.

#include <gtest/gtest.h>

#include <giomm/simpleactiongroup.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "core/browser/window_fixture.h"
#include "core/files/preferences.h"
#include "core/search/user_engines.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/addressbar/address_words.h"
#include "ui/design/activity_glyph.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/design/symbols.h"
#include "ui/pagestrip/page_strip.h"

namespace vesk {
namespace {

using Kind = AddressSuggestion::Kind;

// Builds a visit made an hour ago whose first and last times are equal, so it stands for a page
// seen once. The transition matters to the tests: a typed visit can complete in the field, while
// the link visit serves as a plain history row.
HistoryVisit visit(const std::string& url, const std::string& title, VisitTransition transition) {
    HistoryVisit made;
    made.url = url;
    made.title = title;
    made.visitedAt = now() - std::chrono::hours(1);
    made.lastVisitedAt = made.visitedAt;
    made.transition = transition;
    return made;
}


// One strip per test, in a presented window, over a fresh session. The tests drive the model or
// the field and read the widgets back. State such as the appearance override and the preferences
// is reached through static calls and outlives the fixture, so a test that changes it has to put
// it back.
class PageStripTest : public ::testing::Test {
protected:
    // Three tabs with docs selected. Tests look tabs up by these names, and "-" is the blank start
    // tab at the end of the list.
    testing::Window window{"docs wiki -", {}, "docs"};
    // Shared with the strip's services, so a visit recorded later in a test body is known to the
    // field without building the strip again.
    std::shared_ptr<AddressHistory> history = std::make_shared<AddressHistory>();
    ToastCenter toasts;
    // What the removal callback was asked to remove, and how often its undo was run. The undo only
    // counts: it does not bring the row back.
    std::vector<std::string> removed;
    int undone = 0;
    // Records the certificates asked for and leaves the pages as they are.
    struct CertificatePages : PageHost {
        std::vector<TabPointer> shown;
        void focusPage(const TabPointer&) override {}
        void goForward(const TabPointer&) override {}
        void openExternally(const std::string&) override {}
        void showCertificate(const TabPointer& tab) override { shown.push_back(tab); }
    } pages;
    // A reference to the list inside pages, not a copy, so whatever showCertificate records can be
    // read here at once.
    std::vector<TabPointer>& certificatesShown = pages.shown;
    // Declared after the model, the toasts and the pages, because members are destroyed in reverse
    // order: the window and the strip in it go before the objects that the services hold by plain
    // pointer.
    Gtk::Window host;
    // Owned by the host window once it is set as its child, so it must not be deleted here or used
    // after the host is destroyed.
    PageStrip* strip = nullptr;

    // Fills the history and the services before the strip is built, since the strip takes them in
    // its constructor. The two typed visits both start with "git", which lets the typing tests
    // change from one completion to the other by a single letter.
    void SetUp() override {
        DesignSystem::shared();
        history->record(visit("https://gitlab.example/explore", "Explore GitLab", VisitTransition::typed));
        history->record(visit("https://github.example/", "GitHub", VisitTransition::typed));
        history->record(visit("https://github.example/trending", "Trending", VisitTransition::link));
        PageStripServices services;
        services.address.history = history;
        services.address.toasts = &toasts;
        services.address.preferences = &testing::Window::preferences();
        // Stands in for the application's removal: it notes the address, hides it in the history
        // so that the row really goes, and returns the closure that the toast's Undo is expected
        // to run.
        services.address.removeFromHistory = [this](const std::string& address) {
            removed.push_back(address);
            history->hide(address);
            return std::function<void()>([this] { ++undone; });
        };
        // A source that gives no answer, so the rows come from tabs, history and engines alone and
        // a test can compare the whole list exactly.
        services.address.suggestionSource = std::make_shared<NoSuggestions>();
        services.address.pages = &pages;
        strip = Gtk::make_managed<PageStrip>(window.model, services);
        host.set_default_size(900, 120);
        host.set_child(*strip);
        host.present();
        // A presented window has no size until it is laid out. Tests that measure or click need a
        // real width, so set-up waits for one.
        ASSERT_TRUE(testing::runUntil([&] { return strip->field().get_width() > 0; }));
    }
    // Destroys the window while the fixture's other members are still alive.
    void TearDown() override { host.destroy(); }

    // Takes the request and drops it: the callback is not called, not even with an empty result.
    // Nothing can therefore arrive late and change the rows under a test.
    struct NoSuggestions : SearchSuggestionFetching {
        void suggestions(const std::string&, const Glib::RefPtr<Gio::Cancellable>&, std::function<void(SuggestionResult)>) override {}
    };

    AddressField& field() { return strip->field(); }
    Gtk::Text& text() { return field().editor().text(); }
    // Enters editing by the model's open-location request and returns once the field has settled.
    // An ASSERT in a void helper like this one leaves the helper, not the calling test, which then
    // goes on with the failure recorded.
    void focus() {
        window.model->openLocation();
        ASSERT_TRUE(testing::runUntil([&] { return field().editor().isEditing.get(); }));
        // The whole address is selected once the field has settled, so typing replaces it.
        ASSERT_TRUE(testing::runUntil([&] {
            int start = 0, end = 0;
            return text().get_selection_bounds(start, end) && start == 0 && end == int(text().get_text().size());
        }));
        ASSERT_TRUE(testing::runUntilIdle());
    }
    // Typing as the input method does: at the caret, replacing the selection.
    void type(const std::string& characters) {
        // Goes byte by byte, so the characters must be ASCII: a letter of several bytes would be
        // split into invalid pieces.
        for (char c : characters) {
            // The selection holds the completion of the letter before. Without removing it, the
            // new letter would be added beside the completion instead of replacing it.
            text().delete_selection();
            g_signal_emit_by_name(text().gobj(), "insert-at-cursor", std::string(1, c).c_str());
            // The field reads each change once GtkText is done with it.
            ASSERT_TRUE(testing::runUntil([&] { return field().editor().state.display() == std::string(text().get_text()); }));
        }
        // Lets the work left by the last letter finish, so that callers can read rows, completion
        // and highlight directly.
        ASSERT_TRUE(testing::runUntilIdle());
    }
    // Hands the key straight to the editor, without a window system event, and reports whether the
    // editor took it. False means that the key is left for others to handle.
    bool key(guint keyval, Gdk::ModifierType modifiers = Gdk::ModifierType(0)) {
        bool consumed = field().editor().key(keyval, modifiers);
        EXPECT_TRUE(testing::runUntilIdle());
        return consumed;
    }
    // The rows reduced to their kinds in the order shown, so a test can compare the full list and
    // its order in one go.
    std::vector<Kind> kinds() {
        std::vector<Kind> out;
        for (const auto& row : field().suggestions()) out.push_back(row.kind);
        return out;
    }
};

TEST_F(PageStripTest, ScreenReadersFindTheAddressAsANamedEntry) {
    auto* entry = GTK_ACCESSIBLE(text().gobj());
    EXPECT_EQ(gtk_accessible_get_accessible_role(entry), GTK_ACCESSIBLE_ROLE_TEXT_BOX);
    struct Case {
        GtkAccessibleProperty property;
        const char* value;
    };
    for (const Case& each : {Case{GTK_ACCESSIBLE_PROPERTY_LABEL, "Address"}, Case{GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, "docs.example"}}) {
        // GTK returns null when the property has the expected value, and otherwise a newly
        // allocated text that the caller frees. The text is streamed only when the expectation
        // fails, so null is not printed, and g_free accepts null.
        char* wrong = gtk_test_accessible_check_property(entry, each.property, each.value);
        EXPECT_EQ(wrong, nullptr) << wrong;
        g_free(wrong);
    }
}

TEST_F(PageStripTest, UnencryptedPagesShowAWarningAndLocalHostsAGlobe) {
    struct Case {
        const char* url;
        const char* labels;
        const char* mark;
    };
    // shownLabels puts "|" after each label's text, so "localhost:3000|" is a single label and
    // "Not secure|plain.example|" is two. The local host goes without the warning although both
    // addresses are plain http.
    for (const Case& c : {Case{"http://localhost:3000/", "localhost:3000|", "globe"},
                          Case{"http://plain.example/", "Not secure|plain.example|", "exclamationmark.triangle"}}) {
        // Sets the address on the tab itself, so the resting label has to follow the property
        // without a page being loaded.
        window.tab("docs")->url.set(c.url);
        EXPECT_TRUE(testing::runUntil([&] { return testing::shownLabels(field().restingLabel()) == c.labels; }))
            << testing::shownLabels(field().restingLabel());
        auto* image = testing::first<Gtk::Image>(field().restingLabel());
        ASSERT_TRUE(image) << c.url;
        EXPECT_EQ(image->get_icon_name().raw(), symbols::iconName(c.mark)) << c.url;
    }
}

// Back and forth between tabs whose marks agree or differ: the resting label shows the selected
// tab's mark and words, and screen readers hear its address.
TEST_F(PageStripTest, TheRestingAddressFollowsEachSwitchOfTab) {
    // Both tabs get the same host and the same warning and differ in the path alone. Switching
    // between them shows whether the words are renewed even when the mark has no reason to change.
    window.tab("docs")->url.set("http://plain.example/guides/install");
    window.tab("wiki")->url.set("http://plain.example/start");
    struct Case {
        const char* tab;
        const char* labels;
        const char* mark;
        const char* spoken;
    };
    // Kept in a variable because the table below stores its c_str(): a temporary would be gone
    // before the loop reads it.
    const std::string placeholder = std::string(AddressField::kPlaceholder) + "|";
    const Case cases[] = {
        {"docs", "Not secure|plain.example| / |guides| / install|", "exclamationmark.triangle",
         "plain.example / guides / install"},
        {"wiki", "Not secure|plain.example| / |start|", "exclamationmark.triangle", "plain.example / start"},
        {"docs", "Not secure|plain.example| / |guides| / install|", "exclamationmark.triangle",
         "plain.example / guides / install"},
        {"-", placeholder.c_str(), "magnifyingglass", AddressField::kPlaceholder},
        {"wiki", "Not secure|plain.example| / |start|", "exclamationmark.triangle", "plain.example / start"},
    };
    // The order is part of the test. The first three steps keep the mark and change the words, the
    // blank tab then changes both, and the last step goes back from the placeholder to a warned
    // address.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        window.model->select(window.tab(c.tab));
        EXPECT_TRUE(testing::runUntil([&] { return testing::shownLabels(field().restingLabel()) == c.labels; }))
            << testing::shownLabels(field().restingLabel());
        auto* image = testing::first<Gtk::Image>(field().restingLabel());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->get_icon_name().raw(), symbols::iconName(c.mark));
        // The description is the resting words without the warning, run together: "plain.example",
        // " / ", "guides" and " / install" give "plain.example / guides / install". Reading it
        // after the wait means that the label has already changed to this tab.
        char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(text().gobj()),
                                                         GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, c.spoken);
        EXPECT_EQ(wrong, nullptr) << wrong;
        g_free(wrong);
    }
}

TEST(AddressWords, ThePathGivesWayBeforeTheHost) {
    using Part = AddressWords::Part;
    // Each part is the width it would like and the least it accepts. In full they need 100 + 120 +
    // 140 = 360, and at their least 60 + 12 + 20 = 92.
    const Part host{100, 60}, folders{120, 12}, last{140, 20};
    struct Case {
        int width;
        int host, folders, last;
    };
    const Case cases[] = {
        {400, 100, 120, 140},  // room to spare
        {360, 100, 120, 140},  // just room
        {300, 100, 60, 140},   // the folders shrink
        {252, 100, 12, 140},   // down to their ellipsis
        {200, 100, 12, 88},    // then the last part
        {132, 100, 12, 20},    // down to its ellipsis
        {112, 80, 12, 20},     // then the host's first labels
        {20, 60, 12, 20},      // never below the registrable domain
    };
    for (const Case& c : cases) {
        // The shortage is taken from the folders, then the last part, then the host. At 200 the
        // shortage is 160: the folders give 108 and stop at 12, so the last part gives the other
        // 52 and gets 88. At 20 the parts keep their least, 92 in all, which is more than the
        // width given.
        auto shared = AddressWords::share(c.width, host, folders, last);
        EXPECT_EQ(shared.host, c.host) << c.width;
        EXPECT_EQ(shared.folders, c.folders) << c.width;
        EXPECT_EQ(shared.last, c.last) << c.width;
    }
}

// Short of room, as beside an open thread or in a small window, the host's registrable domain
// stays whole beside "Not secure" while the path is cut.
TEST_F(PageStripTest, ANarrowFieldKeepsTheRegistrableDomainWhole) {
    // The host has two labels in front of its registrable domain, so there is something to cut
    // from its start before "wikipedia.org" is touched.
    window.tab("docs")->url.set("http://docs.en.wikipedia.org/wiki/Sourdough/Starters/A_very_long_article_title");
    ASSERT_TRUE(testing::runUntil([&] {
        return testing::shownLabels(field().restingLabel()).find("docs.en.wikipedia.org") != std::string::npos;
    })) << testing::shownLabels(field().restingLabel());
    // 900 is the width the window already has, so the first round checks the roomy case. For 420
    // and 200 the wait below accepts 600 or less, since the request may be smaller than the window
    // can become.
    for (int width : {900, 420, 200}) {
        host.set_default_size(width, 120);
        // The window goes no narrower than its row's least.
        ASSERT_TRUE(testing::runUntil([&] { return host.get_width() <= std::max(width, 600); })) << width;
        // Whether a label is ellipsized depends on the width it was last given, so the new size
        // must have been laid out and painted before the labels are examined.
        ASSERT_TRUE(testing::paintedFrames(host));
        Gtk::Label* hostLabel = nullptr;
        Gtk::Label* lastLabel = nullptr;
        // Finds the labels by their style class, not by position. When several labels carry the
        // same class the last one found is kept, so for the path it is the end that is judged.
        for (auto* label : testing::all<Gtk::Label>(field().restingLabel())) {
            if (label->has_css_class("vesk-address-host")) hostLabel = label;
            if (label->has_css_class("vesk-address-path")) lastLabel = label;
        }
        ASSERT_TRUE(hostLabel && lastLabel);
        int domain = 0, height = 0;
        // Measures the domain with a leading ellipsis in the label's own font. That is the
        // narrowest the host may become: anything less would cut into the domain itself.
        hostLabel->create_pango_layout("\u2026wikipedia.org")->get_pixel_size(domain, height);
        EXPECT_GE(hostLabel->get_width(), domain) << "at " << width;
        graphene_rect_t bounds;
        // Gives the label's bounds in the field's coordinates, so its right edge can be compared
        // with the field's width. The call returns false when the bounds cannot be computed, and
        // the values must not be used then.
        ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(hostLabel->gobj()), GTK_WIDGET(field().gobj()), &bounds));
        EXPECT_LE(bounds.origin.x + bounds.size.width, field().get_width() - 11) << "inside the field, at " << width;
        // A host shown whole proves nothing about the order, so the rule is checked only when the
        // host has been cut: the path must then be cut as well.
        if (hostLabel->get_layout()->is_ellipsized()) {
            EXPECT_TRUE(lastLabel->get_layout()->is_ellipsized()) << "the path is cut first, at " << width;
        }
        testing::render(host, testing::screenshotPath("narrow-address-" + std::to_string(width) + ".png"));
    }
    host.set_default_size(900, 120);
}

// A long address short of room is cut in its middle: the host and the last part stay whole while
// the folders between them give way.
TEST_F(PageStripTest, ALongAddressKeepsItsHostAndItsEnd) {
    // This makes four labels: the host, a separator, the folders joined as "bread / sourdough",
    // and the last part with its own slash. The checks below use positions 0, 2 and 3.
    window.tab("docs")->url.set("https://recipes.example/bread/sourdough/starter-guide.html");
    ASSERT_TRUE(testing::runUntil([&] {
        return testing::shownLabels(field().restingLabel()) ==
               "recipes.example| / |bread / sourdough| / starter-guide.html|";
    })) << testing::shownLabels(field().restingLabel());
    auto cut = [](Gtk::Label* label) { return label->get_layout()->is_ellipsized(); };
    struct Case {
        int width;
        bool foldersCut;
    };
    // Goes back to 900 at the end to show that folders that were cut grow again when there is
    // room.
    for (const Case& c : {Case{900, false}, Case{560, true}, Case{900, false}}) {
        host.set_default_size(c.width, 120);
        // The size is a request to the window system, so the width is awaited, with a difference
        // of one pixel allowed.
        ASSERT_TRUE(testing::runUntil([&] { return std::abs(host.get_width() - c.width) < 2; })) << c.width;
        ASSERT_TRUE(testing::paintedFrames(host));
        auto labels = testing::all<Gtk::Label>(field().restingLabel());
        // Stops the test before the fixed positions below could read past the end of the list.
        ASSERT_EQ(labels.size(), 4u);
        EXPECT_FALSE(cut(labels[0])) << "the host, at " << c.width;
        EXPECT_EQ(cut(labels[2]), c.foldersCut) << "the folders, at " << c.width;
        EXPECT_FALSE(cut(labels[3])) << "the last part, at " << c.width;
        for (bool dark : {false, true}) {
            AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
            ASSERT_TRUE(testing::paintedFrames(host));
            testing::render(host, testing::screenshotPath("long-address-" + std::to_string(c.width) +
                                                          (dark ? "-dark.png" : "-light.png")));
        }
        // The settings object is shared by the whole process, so an override left in place would
        // colour the tests that run later.
        AppearanceSettings::shared().setOverride(std::nullopt);
    }
}

TEST_F(PageStripTest, TheFieldShowsTheZoomLevelAndABookmarkStar) {
    auto& zoom = field().zoomButton();
    auto& star = field().star();
    EXPECT_FALSE(zoom.get_visible()) << "at actual size";
    ASSERT_TRUE(star.get_visible());
    EXPECT_EQ(star.get_icon_name().raw(), symbols::iconName("star"));
    EXPECT_EQ(star.get_tooltip_text().raw(), "Bookmark Page\u2026");

    window.page("docs");
    // 1.1 is shown as "110%". The button's appearance is checked without a wait, so it must follow
    // the zoom within this call.
    window.tab("docs")->setZoom(1.1);
    ASSERT_TRUE(zoom.get_visible());
    EXPECT_EQ(zoom.get_label().raw(), "110%");
    // Emitting the signal runs the button's handlers before it returns, so the zoom can be read on
    // the next line.
    g_signal_emit_by_name(zoom.gobj(), "clicked");
    EXPECT_EQ(window.tab("docs")->zoom.get(), 1.0) << "back to actual size";
    EXPECT_FALSE(zoom.get_visible());

    g_signal_emit_by_name(star.gobj(), "clicked");
    // Asserted and not just expected: without a bookmark in the editor the checks that follow
    // would have no subject.
    ASSERT_TRUE(window.model->bookmarkEditor.bookmarkID.get()) << "the star bookmarks the page and opens its editor";
    EXPECT_TRUE(window.model->bookmarkEditor.isNew);
    // The icon is awaited, unlike the editor's state, because the star may be drawn again later
    // than the click that made the bookmark.
    EXPECT_TRUE(testing::runUntil([&] { return star.get_icon_name().raw() == symbols::iconName("star.fill"); }));
    EXPECT_EQ(star.get_tooltip_text().raw(), "Edit Bookmark\u2026");

    focus();
    EXPECT_TRUE(star.get_visible()) << "it stays while the address is edited, so nothing beside it moves";
}

TEST_F(PageStripTest, TypingCompletesAndReturnOpensTheCompletion) {
    EXPECT_EQ(testing::shownLabels(field().restingLabel()), "docs.example|");
    focus();
    EXPECT_TRUE(field().suggestions().empty());  // the page's own address shows no rows
    type("gi");
    // The two letters stay and the rest of the typed site is added as a selection from 2 to 14,
    // the length of "github.example". The next letter replaces exactly that part.
    EXPECT_EQ(std::string(text().get_text()), "github.example");
    int start = 0, end = 0;
    ASSERT_TRUE(text().get_selection_bounds(start, end));
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 14);
    EXPECT_TRUE(field().listShown());
    EXPECT_TRUE(testing::runUntil([&] { return field().listPopover().get_child()->get_opacity() == 1; }));
    // With a completion in the field the first row is the one that opens it, so Return and the
    // text agree. Text that completes nothing starts with a search row, as "example" does in the
    // arrow test.
    EXPECT_EQ(field().suggestions().front().kind, Kind::open);

    type("tl");  // leaves the completed site: gitlab's typed site completes instead
    EXPECT_EQ(std::string(text().get_text()), "gitlab.example");
    // Right accepts the completion: the text looks the same, but all of it now counts as typed.
    // Before the key, typed held the four letters "gitl".
    EXPECT_TRUE(key(GDK_KEY_Right));
    EXPECT_EQ(field().editor().typed.get(), "gitlab.example");
    EXPECT_TRUE(key(GDK_KEY_Return));
    auto page = window.pages[window.id("docs")];
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->loads.empty());
    // The site is opened, with https added, and not the page /explore that was recorded in the
    // history.
    EXPECT_EQ(page->loads.back(), "https://gitlab.example");
    // Editing ends and the list counts as closed at once, while the popover itself stays visible
    // until its fade is over. The two are therefore checked apart.
    EXPECT_FALSE(field().editor().isEditing.get());
    EXPECT_FALSE(field().listShown());
    // The fade runs on frames, which a loaded machine spaces out.
    EXPECT_TRUE(testing::runUntil([&] { return !field().listPopover().get_visible(); }, 20000))
        << "gone once it has faded";
}

TEST_F(PageStripTest, ALetterTypedAsTheFieldTakesFocusIsKept) {
    focus();
    // Ends editing by taking the focus away, so the next grab starts a new edit from rest.
    host.unset_focus();
    ASSERT_TRUE(testing::runUntil([&] { return !field().editor().isEditing.get(); }));
    // The focus comes back (the window turned active again) and a letter arrives at once.
    text().grab_focus();
    // Asserted without running the loop, because the letter below must arrive before any work that
    // the field has put off until it is idle.
    ASSERT_TRUE(field().editor().isEditing.get());
    // Replaces the whole address with one letter in the same turn of the loop. If work left over
    // from the focus change then selected everything again, the "i" typed later would replace the
    // "g" and typed would read "i".
    text().select_region(0, -1);
    text().delete_selection();
    g_signal_emit_by_name(text().gobj(), "insert-at-cursor", "g");
    ASSERT_TRUE(testing::runUntilIdle());
    type("i");
    EXPECT_EQ(field().editor().typed.get(), "gi");
    EXPECT_EQ(std::string(text().get_text()), "github.example");
}

TEST_F(PageStripTest, ArrowsPreviewAndEscapeTwiceRestoresTheAddress) {
    focus();
    type("example");
    // The order is search, open tab, then history, where all three recorded visits have "example"
    // in their host. That makes five rows, numbered 0 to 4.
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::search, Kind::switchToTab, Kind::history, Kind::history, Kind::history}));
    EXPECT_TRUE(key(GDK_KEY_Down));
    EXPECT_EQ(field().highlighted(), 1);
    // Moving to a row puts its fill text in the field as a preview. The row used here must have
    // one, since the optional is read without a check.
    EXPECT_EQ(std::string(text().get_text()), *field().suggestions()[1].fillText());
    EXPECT_TRUE(key(GDK_KEY_Up));
    EXPECT_EQ(field().highlighted(), 0);
    EXPECT_TRUE(key(GDK_KEY_Up));  // wraps to the last row
    EXPECT_EQ(field().highlighted(), static_cast<int>(field().suggestions().size()) - 1);
    // The first Escape gives up the chosen row and returns to row 0 with the field still in
    // editing. It takes the second to leave the field and put back the page's address.
    EXPECT_TRUE(key(GDK_KEY_Escape));
    EXPECT_TRUE(field().editor().isEditing.get());
    EXPECT_EQ(field().highlighted(), 0);
    EXPECT_TRUE(key(GDK_KEY_Escape));
    EXPECT_FALSE(field().editor().isEditing.get());
    // At rest the entry holds the full address with its scheme, although the label drawn in its
    // place reads "docs.example".
    EXPECT_EQ(std::string(text().get_text()), "https://docs.example/");
    EXPECT_TRUE(field().suggestions().empty());
}

TEST_F(PageStripTest, ShiftDeleteRemovesAHistoryRowWithUndo) {
    focus();
    type("trending");
    // Only one of the recorded visits has this word, so the list is the search row and a single
    // history row.
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::search, Kind::history}));
    // The key must be reported as not taken on a row that cannot be removed, which leaves
    // Shift+Delete to the text itself.
    EXPECT_FALSE(key(GDK_KEY_Delete, Gdk::ModifierType::SHIFT_MASK));  // row 0 is no history row
    EXPECT_TRUE(key(GDK_KEY_Down));
    EXPECT_TRUE(key(GDK_KEY_Delete, Gdk::ModifierType::SHIFT_MASK));
    EXPECT_EQ(removed, std::vector<std::string>{"https://github.example/trending"});
    // The row goes as part of the removal and does not wait for the toast to close.
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::search});
    ASSERT_FALSE(toasts.toasts().get().empty());
    const auto& toast = toasts.toasts().get().front();
    EXPECT_EQ(toast.text, "Removed from history");
    EXPECT_EQ(toast.actionTitle, "Undo");
    // Runs what a press on Undo would run. The count shows that the toast carries the closure
    // returned by removeFromHistory.
    toast.action();
    EXPECT_EQ(undone, 1);
}

TEST_F(PageStripTest, ButtonsFollowThePageAndTheMenuActs) {
    auto docs = window.tab("docs");
    docs->materialize(true);
    EXPECT_FALSE(strip->back().get_sensitive());
    // Set on the tab directly, with no navigation, to show that the button follows this property
    // alone.
    docs->canGoBack.set(true);
    EXPECT_TRUE(strip->back().get_sensitive());
    EXPECT_TRUE(strip->share().get_visible());
    docs->zoom.set(1.0);
    // perform takes the name of a menu action, so the menu's effects can be checked without
    // opening it.
    strip->perform("zoomIn");
    EXPECT_GT(docs->zoom.get(), 1.0);
    strip->perform("actualSize");
    EXPECT_EQ(docs->zoom.get(), 1.0);

    strip->perform("bookmark");  // the editor opens on the field; the menu then offers to edit
    ASSERT_TRUE(testing::runUntil([&] { return strip->bookmarkEditor().get_visible(); }));
    EXPECT_TRUE(page_strip::menuState(*docs, window.model->bookmarks.get()).bookmarked);
    // Closing the popover must also clear the model's bookmark id, or the model would still name a
    // bookmark as being edited.
    strip->bookmarkEditor().popdown();
    ASSERT_TRUE(testing::runUntil([&] { return !window.model->bookmarkEditor.bookmarkID.get(); }));

    strip->perform("copyLink");
    // Empty until the clipboard has answered. The callback writes to it by reference, so the wait
    // below must end before this scope does.
    std::optional<std::string> copied;
    strip->get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        copied = strip->get_clipboard()->read_text_finish(result);
    });
    ASSERT_TRUE(testing::runUntil([&] { return copied.has_value(); }));
    EXPECT_EQ(*copied, "https://docs.example/");

    window.model->select(window.model->tabs.get().back());  // the blank start tab
    ASSERT_TRUE(testing::runUntilIdle());
    // A blank tab has nothing to share, act on or reload: the first two buttons disappear, while
    // reload stays in its place and is greyed.
    EXPECT_FALSE(strip->share().get_visible());
    EXPECT_FALSE(strip->more().get_visible());
    EXPECT_FALSE(strip->reload().get_sensitive());
    EXPECT_EQ(testing::shownLabels(field().restingLabel()), std::string(AddressField::kPlaceholder) + "|");
    EXPECT_FALSE(page_strip::shares("file:///tmp/a.html"));
    EXPECT_TRUE(page_strip::shares("https://a.example/"));
    // The bar has a floor of 4 %, so a load that has just begun can be seen: 0.01 becomes 0.04.
    EXPECT_DOUBLE_EQ(page_strip::progressFraction(0.01), 0.04);
}

// Each keyed item draws its face again only when its key changes; the page's progress and title
// leave every face as it was.
TEST_F(PageStripTest, KeyedItemsRedrawOnlyForTheirOwnKey) {
    auto docs = window.tab("docs");
    docs->materialize(true);
    // Building the page may itself cause redraws. They have to be over before the faces are
    // marked, or they would be counted against the first change.
    ASSERT_TRUE(testing::runUntilIdle());
    struct Item {
        const char* name;
        Gtk::Widget* holder;
    };
    const std::vector<Item> items{{"wall toggle", &strip->wallToggle()}, {"back", &strip->back()},
                                  {"forward", &strip->forward()},        {"reload", &strip->reload()},
                                  {"share", &strip->share()},            {"more", &strip->more()}};
    // The face a holder shows: the content its keyed child built last.
    auto face = [](Gtk::Widget* holder) -> Gtk::Widget* {
        Gtk::Widget* keyed = nullptr;
        // A menu button is not a subclass of Gtk::Button in GTK 4, so each kind is asked for its
        // child in its own way. The child is the keyed widget, and the face is that widget's first
        // child.
        if (auto* button = dynamic_cast<Gtk::Button*>(holder)) keyed = button->get_child();
        if (auto* menu = dynamic_cast<Gtk::MenuButton*>(holder)) keyed = menu->get_child();
        return keyed ? keyed->get_first_child() : nullptr;
    };
    // The loops below use the faces without a null check, which this makes possible.
    for (const Item& item : items) ASSERT_NE(face(item.holder), nullptr) << item.name;

    struct Case {
        // The name of the change, what performs it, and the items that must have a new face
        // afterwards. Items not listed must keep the widget they had.
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> redrawn;
    };
    const std::vector<Case> cases{
        {"progress", [&] { docs->progress.set(0.5); }, {}},
        {"title", [&] { docs->title.set("Another title"); }, {}},
        {"can go back", [&] { docs->canGoBack.set(true); }, {"back"}},
        {"can go forward", [&] { docs->canGoForward.set(true); }, {"forward"}},
        {"loading", [&] { docs->loading.set(true); }, {"reload"}},
        {"address", [&] { docs->url.set("https://docs.example/guide"); }, {}},
        {"zoom", [&] { docs->zoom.set(1.5); }, {"more"}},
    };
    // The changes add up, since none is undone between rounds: the page is still loading when its
    // address changes. Marking all faces again at the start of a round limits each comparison to
    // that round's change.
    for (const Case& each : cases) {
        // A face drawn again is a new widget, without the mark its predecessor carried.
        for (const Item& item : items) face(item.holder)->add_css_class("drawn-before");
        each.apply();
        ASSERT_TRUE(testing::runUntilIdle());
        for (const Item& item : items) {
            // After "can go back" the back button's face is a new widget without the mark, and the
            // other five still carry it. A redraw too many fails just as a missing one does.
            bool expected = std::find(each.redrawn.begin(), each.redrawn.end(), item.name) != each.redrawn.end();
            EXPECT_EQ(!face(item.holder)->has_css_class("drawn-before"), expected) << each.change << ": " << item.name;
        }
    }
    EXPECT_TRUE(strip->back().get_sensitive());
    EXPECT_TRUE(strip->forward().get_sensitive());
    // Loading was set in the table and is still on, so the reload button now offers to stop.
    EXPECT_EQ(strip->reload().get_tooltip_text().substr(0, 4), "Stop");
    docs->loading.set(false);
    docs->zoom.set(1.0);
}

TEST_F(PageStripTest, TheWallToggleLeadsTheRowOnlyWhileTheControlsSitOverIt) {
    EXPECT_FALSE(strip->wallToggle().get_visible()) << "no inset: back comes first";
    strip->showWallToggle(true);
    EXPECT_TRUE(strip->wallToggle().get_visible());
    // Thirteen letters and two spaces. The two spaces end the name in the tooltip, and the rest of
    // it is left unchecked.
    EXPECT_EQ(strip->wallToggle().get_tooltip_text().substr(0, 15), "Show the wall  ");
    // The value before the first click. With no handler installed the click changes the model's
    // own flag.
    bool wallVisible = window.model->sidebarVisible.get();
    g_signal_emit_by_name(strip->wallToggle().gobj(), "clicked");
    EXPECT_NE(window.model->sidebarVisible.get(), wallVisible);
    int handled = 0;
    // Returning true says that the toggle has been dealt with, so the model must leave its flag
    // alone. The counter is 1 on the first call, which makes the comparison true.
    window.model->toggleWallHandler = [&] { return ++handled > 0; };  // a root that takes the toggle
    g_signal_emit_by_name(strip->wallToggle().gobj(), "clicked");
    EXPECT_EQ(handled, 1);
    EXPECT_NE(window.model->sidebarVisible.get(), wallVisible) << "left as the handler had it";
    // The handler refers to the local counter, so it is removed before the counter goes out of
    // scope.
    window.model->toggleWallHandler = nullptr;
}

// With the wall hidden its toggle is what shows the tasks at work: a glyph beside the symbol, and
// the count in its name and tooltip.
TEST_F(PageStripTest, TheWallToggleMarksTheTasksAtWork) {
    strip->showWallToggle(true);
    Gtk::Button& toggle = strip->wallToggle();
    struct Case {
        int tasks;
        const char* name;
    };
    // Covers the plural, the singular and none. Ending on 0 also shows that the glyph and the
    // words are taken away again.
    for (const Case& c : {Case{2, "Show the wall, At work, 2 tasks"}, Case{1, "Show the wall, At work, 1 task"},
                          Case{0, "Show the wall"}}) {
        strip->showTasksAtWork(c.tasks);
        EXPECT_EQ(testing::all<ActivityGlyph>(toggle).size(), c.tasks > 0 ? 1u : 0u) << c.tasks;
        const std::string tooltip = toggle.get_tooltip_text();
        // Cuts the tooltip at its first double space, where the name ends. If there is none, find
        // gives npos and the whole tooltip is compared.
        EXPECT_EQ(tooltip.substr(0, tooltip.find("  ")), c.name);
        char* differs =
            gtk_test_accessible_check_property(GTK_ACCESSIBLE(toggle.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, c.name);
        EXPECT_EQ(differs, nullptr) << differs;
        g_free(differs);
    }
    // The table ended with no tasks, so the mark has to be brought back before the pictures are
    // taken.
    strip->showTasksAtWork(2);
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        ASSERT_TRUE(testing::paintedFrames(host));
        EXPECT_TRUE(testing::drawsSomething(toggle));
        testing::render(
            host, testing::screenshotPath(dark ? "wall-toggle-at-work-dark.png" : "wall-toggle-at-work-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST_F(PageStripTest, DownloadsButtonListsEachDownloadWithOneAction) {
    auto downloads = window.model->downloads();
    EXPECT_FALSE(strip->downloads().get_visible());
    // Makes a record whose id is its file name, so names must differ within a test. Every record
    // has received 2,500,000 bytes, which makes it visible when a row shows something other than
    // its size.
    auto record = [](const std::string& name, const std::string& state, std::optional<std::string> message = std::nullopt) {
        DownloadRecord made;
        made.id = name;
        made.filename = name;
        made.startedAt = now();
        made.state = state;
        made.message = std::move(message);
        made.receivedBytes = 2'500'000;
        return made;
    };
    downloads->items.set({std::make_shared<DownloadItem>(record("report.pdf", "finished"), downloads),
                          std::make_shared<DownloadItem>(record("movie.mkv", "cancelled"), downloads),
                          std::make_shared<DownloadItem>(record("data.zip", "failed", "The disk is full."), downloads)});
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_TRUE(strip->downloads().get_visible());
    std::string shown = testing::shownLabels(strip->downloads().list());
    // The finished download shows its size, the cancelled one its state, and the failed one its
    // message. The same byte count in all three shows that the last two prefer the reason to the
    // size.
    EXPECT_EQ(shown, "report.pdf|2.5\u00a0MB|movie.mkv|Cancelled|data.zip|The disk is full.|Clear finished|");
    // Sizes use decimal units, so 1,200,000 bytes are 1.2 MB. When the total is unknown, the "of"
    // part is left out.
    EXPECT_EQ(downloads_list::bytesText(1'200'000, 3'400'000), "1.2\u00a0MB of 3.4\u00a0MB");  // sizes keep their unit on the line
    EXPECT_EQ(downloads_list::bytesText(1'200'000, std::nullopt), "1.2\u00a0MB");
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        strip->downloads().popover().popup();
        ASSERT_TRUE(testing::runUntil([&] { return strip->downloads().popover().get_mapped(); }));
        EXPECT_TRUE(testing::runUntil([&] { return testing::drawsSomething(strip->downloads().list()); }, 20000));
        testing::render(strip->downloads().popover(), testing::screenshotPath(dark ? "downloads-list-dark.png" : "downloads-list-light.png"));
        // Closed after each picture so that the next appearance opens the list anew.
        strip->downloads().popover().popdown();
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    downloads->items.set({});
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_FALSE(strip->downloads().get_visible());
}

TEST_F(PageStripTest, AClickAnywhereOnTheFieldStartsEditingSaveOnTheChip) {
    auto docs = window.tab("docs");
    AddressChipFact kept;
    kept.kind = AddressChipFact::Kind::keptPassages;
    kept.scope = AddressChipFact::Scope::onPage("https://docs.example/");
    kept.label = "2 kept";
    docs->setAddressFact(kept);
    // The click points are worked out from the field's size, so the chip must have its full place
    // in the row before anything is measured.
    ASSERT_TRUE(testing::runUntil([&] { return field().chip().shownLevel() == 1 && field().chip().get_width() > 0; }));
    // A point of the field, in the field's coordinates, clicked for real.
    auto click = [&](Gtk::Widget& widget, double x, double y) {
        // xdotool is given a position relative to the window, so the point is converted from the
        // widget's coordinates to the host's and cut to whole pixels.
        double wx = 0, wy = 0;
        ASSERT_TRUE(widget.translate_coordinates(host, x, y, wx, wy));
        testing::xdotoolLive(host, "mousemove --window %1 " + std::to_string(static_cast<int>(wx)) + " " +
                                       std::to_string(static_cast<int>(wy)) + " click 1");
    };
    struct Case {
        const char* where;
        double x, y;
    };
    const double w = field().get_width(), h = field().get_height();
    // The points include three near the edges of the field, away from the text itself, since the
    // whole field has to accept the click and not just the entry inside it.
    for (const Case& c : {Case{"the leading margin", 3, h / 2}, Case{"the top edge over the address", w / 3, 1},
                          Case{"the address itself", w / 3, h / 2}, Case{"the bottom edge", w / 2, h - 2}}) {
        SCOPED_TRACE(c.where);
        // Each round has to begin at rest, or editing left over from the round before would pass
        // for the effect of this click.
        ASSERT_FALSE(field().editor().isEditing.get());
        click(field(), c.x, c.y);
        ASSERT_TRUE(testing::runUntil([&] { return field().editor().isEditing.get(); }));
        int start = 0, end = 0;
        EXPECT_TRUE(testing::runUntil([&] {
            // An empty field would also have a start of 0 and an end equal to its length, so end >
            // 0 is needed to prove that there is an address selected.
            return text().get_selection_bounds(start, end) && start == 0 && end == int(text().get_text().size()) && end > 0;
        })) << "the whole address is selected";
        EXPECT_TRUE(field().editor().key(GDK_KEY_Escape, Gdk::ModifierType(0)));
        ASSERT_TRUE(testing::runUntil([&] { return !field().editor().isEditing.get(); }));
    }
    // The chip keeps its click: it opens its popover, and the field stays at rest.
    click(field().chip().button(), field().chip().button().get_width() / 2.0, field().chip().button().get_height() / 2.0);
    EXPECT_TRUE(testing::runUntil([&] { return field().chip().isOpen(); }));
    EXPECT_FALSE(field().editor().isEditing.get());
    field().chip().setOpen(false);
    // Waits for the popover to be off the screen and not merely closing, because the next step is
    // another real click and an open popover can take it.
    ASSERT_TRUE(testing::runUntil([&] { return !field().chip().isOpen() && !field().chip().popover().get_mapped(); }));

    // So does the lock of a page that came over a verified connection: it shows the certificate.
    docs->verifiedOrigin.set(SiteOrigin::fromURL(docs->url.get()));
    Gtk::Image* lock = nullptr;
    // The resting label can hold several images, so the lock is picked by its icon and by being
    // mapped. Its position is of use only then.
    ASSERT_TRUE(testing::runUntil([&] {
        for (auto* image : testing::all<Gtk::Image>(field().restingLabel()))
            if (image->get_mapped() && image->get_icon_name().raw() == symbols::iconName("lock.fill")) lock = image;
        return lock != nullptr;
    })) << docs->url.get();
    ASSERT_TRUE(testing::paintedFrames(field()));  // where the lock stands once the address beside it is laid out
    click(*lock, lock->get_width() / 2.0, lock->get_height() / 2.0);
    EXPECT_TRUE(testing::runUntil([&] { return !certificatesShown.empty(); }));
    // Comparing the full list also shows that one click asks for the certificate once, and for
    // this tab.
    EXPECT_EQ(certificatesShown, std::vector<TabPointer>{docs});
    EXPECT_FALSE(field().editor().isEditing.get());
}

TEST_F(PageStripTest, TheChipShowsThePagesFactsAndOpensItsPopover) {
    auto docs = window.tab("docs");
    EXPECT_FALSE(field().chip().get_visible());
    AddressChipFact kept;
    kept.kind = AddressChipFact::Kind::keptPassages;
    kept.scope = AddressChipFact::Scope::onPage("https://docs.example/");
    kept.label = "2 kept";
    docs->setAddressFact(kept);
    EXPECT_TRUE(field().chip().get_visible());
    // Read in the same turn as the change, before any frame could finish the fade.
    EXPECT_LT(field().chip().shownLevel(), 1) << "it fades in";
    EXPECT_TRUE(testing::runUntil([&] { return field().chip().shownLevel() == 1; }));
    EXPECT_EQ(field().chip().button().get_tooltip_text(), "2 kept");
    int presses = 0;
    kept.onPress = [&] { ++presses; };
    // Setting a fact of a kind that the tab already has passes on its new press action, while the
    // label stays as it was.
    docs->setAddressFact(kept);
    // A plain field that tells nobody when it is assigned. The empty update on the next line is
    // what makes those who watch the facts read it. The agent's fact then comes before the kept
    // one and names the chip.
    docs->agentOwner = "Fix login";
    docs->addressFacts.update([](auto&) {});
    EXPECT_EQ(field().chip().button().get_tooltip_text(), "Fix login");
    field().chip().pressAction();  // the first fact with a press action has it, whatever its place
    EXPECT_EQ(presses, 1);
    g_signal_emit_by_name(field().chip().button().gobj(), "clicked");
    EXPECT_TRUE(testing::runUntil([&] { return field().chip().isOpen(); }));
    EXPECT_TRUE(field().chip().motion().moving()) << "the popover's content fades in";
    EXPECT_TRUE(testing::runUntil([&] { return field().chip().popover().get_child()->get_opacity() == 1; }));
    {
        // It hangs from the chip's trailing end, 35 points below the chip's top, not centred under it.
        Gtk::Popover& popover = field().chip().popover();
        Gtk::Button& chip = field().chip().button();
        Gtk::Widget& root = dynamic_cast<Gtk::Widget&>(*chip.get_native());
        // Kept outside the lambda so that the failure message can print the values of the last
        // attempt.
        double endGap = 0, topGap = 0, width = 0;
        // Puts both widgets in the coordinates of the main window's surface. The popover's side
        // starts from its surface position, which GDK gives relative to the parent surface, and
        // the chip's side from its bounds in the window. Each adds its own surface transform, as
        // GTK draws at an offset within a surface.
        auto measure = [&] {
            double popoverX = 0, popoverY = 0, rootX = 0, rootY = 0;
            gtk_native_get_surface_transform(GTK_NATIVE(popover.gobj()), &popoverX, &popoverY);
            gtk_native_get_surface_transform(GTK_NATIVE(root.gobj()), &rootX, &rootY);
            graphene_rect_t sections, button;
            // No bounds yet means the popover has not been laid out, so this attempt counts as
            // failed and the wait tries again.
            if (!gtk_widget_compute_bounds(popover.get_child()->gobj(), GTK_WIDGET(popover.gobj()), &sections) ||
                !gtk_widget_compute_bounds(GTK_WIDGET(chip.gobj()), root.gobj(), &button))
                return false;
            GdkPopup* surface = GDK_POPUP(popover.get_surface()->gobj());
            // The sections lie inside the popover's contents with 14 at each side and 12 above, so
            // those amounts are added to get from the sections to the contents' edges. The width
            // below adds 14 twice for the same reason, which makes 28.
            double contentsEnd = gdk_popup_get_position_x(surface) + popoverX + sections.origin.x + sections.size.width + 14;
            double contentsTop = gdk_popup_get_position_y(surface) + popoverY + sections.origin.y - 12;
            endGap = contentsEnd - (rootX + button.origin.x + button.size.width);
            topGap = contentsTop - (rootY + button.origin.y);
            width = sections.size.width + 28;
            return std::abs(endGap) <= 1.5 && std::abs(topGap - 35) <= 1.5;
        };
        EXPECT_TRUE(testing::runUntil(measure, 2000)) << "its end meets the chip's: " << endGap << ", top " << topGap << " below";
        EXPECT_NEAR(width, AddressChip::popoverWidth, 1);
    }
    focus();  // editing closes the popover; the chip stays while the text is the address
    // The popover counts as closed as soon as editing starts, but it stays visible until its fade
    // ends, hence the wait on the next line.
    EXPECT_FALSE(field().chip().isOpen());
    EXPECT_TRUE(testing::runUntil([&] { return !field().chip().popover().get_visible(); })) << "after its fade";
    EXPECT_TRUE(field().chip().get_visible());
    type("x");  // it fades out, then goes
    EXPECT_TRUE(testing::runUntil([&] { return !field().chip().get_visible(); }));
    EXPECT_EQ(field().chip().shownLevel(), 0);
    // The owner is reset to leave the tab as it was found.
    docs->agentOwner.reset();
}

TEST_F(PageStripTest, TheChipLabelCountsToItsNewNumber) {
    auto docs = window.tab("docs");
    AddressChipFact kept;
    kept.kind = AddressChipFact::Kind::keptPassages;
    kept.scope = AddressChipFact::Scope::onPage("https://docs.example/");
    kept.glyph = {AddressChipFact::Glyph::Type::symbol, "bookmark"};
    kept.label = "9 kept";
    docs->setAddressFact(kept);
    ASSERT_TRUE(testing::runUntil([&] { return field().chip().shownLevel() == 1; }));
    CountingLabel& label = field().chip().label();
    EXPECT_FALSE(label.moving());
    // The width of the old text at rest, taken before the change so that the new width has
    // something to be compared with.
    int width = label.get_content_width();

    kept.label = "10 kept";
    docs->setAddressFact(kept);
    EXPECT_EQ(field().chip().shownLevel(), 1) << "a chip that stays does not fade in again";
    EXPECT_TRUE(label.moving());
    using Motion = counting_text::Piece::Motion;
    // Each piece gives its motion, the old and new text, and where it starts in each. Digits are
    // matched from the right: the 9 rolls to 0, the 1 has no digit before it and rolls in from
    // nothing, and " kept" stays but moves from position 1 to 2.
    EXPECT_EQ(label.pieces(), (std::vector<counting_text::Piece>{
                                  {Motion::roll, "", "1", 0, 0}, {Motion::roll, "9", "0", 0, 1}, {Motion::still, " kept", " kept", 1, 2}}));
    EXPECT_GT(label.get_content_width(), width) << "the frame takes the new text's width";
    // Lets some time pass so that the picture catches the digits on their way.
    testing::spin(60);
    testing::render(host, testing::screenshotPath("address-chip-counting.png"));
    ASSERT_TRUE(testing::runUntil([&] { return !label.moving(); }));
    EXPECT_EQ(label.text(), "10 kept");
    EXPECT_TRUE(testing::drawsSomething(field().chip()));

    // The setting changes while the label is at rest, so the next text has to use it from its
    // first frame.
    AppearanceSettings::shared().setOverride(AppearanceInputs{.reduceMotion = true});
    kept.label = "11 kept";
    docs->setAddressFact(kept);
    EXPECT_EQ(label.pieces(), (std::vector<counting_text::Piece>{{Motion::fade, "10 kept", "11 kept", 0, 0}}))
        << "with animations off the label cross-fades whole instead of counting";
    ASSERT_TRUE(testing::runUntil([&] { return !label.moving(); }));
    EXPECT_EQ(label.text(), "11 kept");
    AppearanceSettings::shared().setOverride(std::nullopt);
    docs->removeAddressFact(AddressChipFact::Kind::keptPassages);
}

TEST(ChipLabelCounting, ChangedDigitsRollAndOtherTextCrossFades) {
    using Piece = counting_text::Piece;
    using Motion = Piece::Motion;
    struct Case {
        std::string from, to;
        // The pieces in order. Joined together, their old texts give from and their new texts give
        // to.
        std::vector<Piece> pieces;
    };
    // Positions count bytes: after "caf" comes a letter of two bytes, so " 2" starts at 5. The two
    // accented letters share their first byte but still fade as whole letters, because a piece
    // must not split a character. In the weekday case the common ending "esday" stays, leaving
    // "Tu" to fade to "Wedn".
    const std::vector<Case> cases{
        {"12 kept", "13 kept", {{Motion::still, "1", "1", 0, 0}, {Motion::roll, "2", "3", 1, 1}, {Motion::still, " kept", " kept", 2, 2}}},
        {"10 kept", "9 kept", {{Motion::roll, "1", "", 0, 0}, {Motion::roll, "0", "9", 1, 0}, {Motion::still, " kept", " kept", 2, 1}}},
        {"3 new since Tuesday", "4 new since Wednesday",
         {{Motion::roll, "3", "4", 0, 0}, {Motion::still, " new since ", " new since ", 1, 1},
          {Motion::fade, "Tu", "Wedn", 12, 12}, {Motion::still, "esday", "esday", 14, 16}}},
        {"Codex", "Claude Code", {{Motion::still, "C", "C", 0, 0}, {Motion::fade, "odex", "laude Code", 1, 1}}},
        {"2 kept", "Fix login", {{Motion::fade, "2 kept", "Fix login", 0, 0}}},
        {"caf\u00e9 2", "caf\u00e8 2", {{Motion::still, "caf", "caf", 0, 0}, {Motion::fade, "\u00e9", "\u00e8", 3, 3},
                                          {Motion::still, " 2", " 2", 5, 5}}},
        {"5 kept", "5 kept", {{Motion::still, "5 kept", "5 kept", 0, 0}}},
    };
    for (const Case& c : cases) EXPECT_EQ(counting_text::pieces(c.from, c.to), c.pieces) << c.from << " -> " << c.to;
}

TEST_F(PageStripTest, TheAgentSectionSpeaksTheBannersSentence) {
    auto docs = window.tab("docs");
    docs->agentOwner = "Fix login";
    // The background tab names the agent, and the chip prefers that name to the task held in
    // agentOwner. The owner is set first so that both are in place when this change is announced.
    docs->agentTab.set(BackgroundAgentTab{"T", "Fix login", "https://docs.example/", "Docs", nullptr, std::nullopt, false, false,
                                          "Codex", "/p/shop"});
    ASSERT_TRUE(testing::runUntil([&] { return field().chip().get_visible(); }));
    EXPECT_EQ(field().chip().button().get_tooltip_text(), "Codex") << "the agent's name from its background tab";
    g_signal_emit_by_name(field().chip().button().gobj(), "clicked");
    ASSERT_TRUE(testing::runUntil([&] { return field().chip().isOpen(); }));
    // Finds the section anew at each call instead of keeping a pointer, so the check after the
    // task has ended reads the section that is shown then.
    auto section = [&] { return dynamic_cast<AgentChipSection*>(field().chip().popover().get_child()->get_first_child()->get_first_child()); };
    ASSERT_TRUE(section());
    EXPECT_EQ(section()->sentence().get_text(), "Codex is using this tab for Fix login");
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        EXPECT_TRUE(testing::runUntil([&] { return testing::drawsSomething(field().chip().popover()); }, 20000));
        testing::render(field().chip().popover(), testing::screenshotPath(dark ? "agent-chip-section-dark.png" : "agent-chip-section-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    // The same section changes its sentence while the popover is open, and the task's name is left
    // out of it.
    docs->agentTaskEnded.set(true);
    ASSERT_TRUE(section());
    EXPECT_EQ(section()->sentence().get_text(), "Codex finished with this tab");
    field().chip().setOpen(false);
    docs->agentTaskEnded.set(false);
    docs->agentTab.set(std::nullopt);
    docs->agentOwner.reset();
    // Clearing the owner announces nothing by itself, so this empty update lets the chip notice
    // that the fact is gone.
    docs->addressFacts.update([](auto&) {});
}

TEST_F(PageStripTest, ScreenshotsInLightAndDark) {
    window.tab("docs")->agentOwner = "Fix login";
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // The new colours must have been laid out and drawn in every window before typing begins,
        // or a picture could mix both appearances.
        ASSERT_TRUE(testing::everyWindowLaidOutAndDrawn());
        focus();
        type("git");
        EXPECT_TRUE(testing::runUntil([&] { return testing::drawsSomething(*strip); }, 20000));
        testing::render(host, testing::screenshotPath(dark ? "page-strip-dark.png" : "page-strip-light.png"));
        ASSERT_TRUE(testing::runUntil([&] { return field().list().get_mapped(); }));
        EXPECT_TRUE(testing::runUntil([&] { return testing::drawsSomething(field().list()); }, 20000));
        testing::render(field().list(), testing::screenshotPath(dark ? "address-suggestions-dark.png" : "address-suggestions-light.png"));
        // Two Escapes bring the strip back to rest from typed text with an open list. The last
        // picture needs that, and so does the focus() of the next round.
        key(GDK_KEY_Escape);
        key(GDK_KEY_Escape);
        testing::render(host, testing::screenshotPath(dark ? "page-strip-rest-dark.png" : "page-strip-rest-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

TEST_F(PageStripTest, ALongChipLabelIsCutToTheRoomTheHostLeaves) {
    window.tab("docs")->agentOwner = "Investigate the flaky sign-in redirect loop";
    // Announces the owner assigned above, as the assignment alone does not reach the chip.
    window.tab("docs")->addressFacts.update([](auto&) {});
    host.set_default_size(600, 120);
    // The chip gives way to the host: narrower than its maximum once the field is measured.
    ASSERT_TRUE(testing::runUntil([&] { return field().chip().get_visible() && field().chip().get_width() < 190; }));
    // Works out the room with the field's own functions from its present width. The pixel added
    // below allows for rounding to whole widget sizes.
    double room = AddressField::chipRoom(field().get_width(), AddressField::addressFloor(AddressDisplay("https://docs.example/")));
    EXPECT_LE(field().chip().button().get_width(), room + 1);
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        EXPECT_TRUE(testing::runUntil([&] { return testing::drawsSomething(field().chip()); }, 20000));
        testing::render(host, testing::screenshotPath(dark ? "address-chip-cut-dark.png" : "address-chip-cut-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
    window.tab("docs")->agentOwner.reset();
}

TEST(AddressFieldChipRoom, TheChipTakesWhatTheHostLeaves) {
    AddressDisplay secure("https://docs.example/a/b");
    AddressDisplay plain("http://203.0.113.9/");
    AddressDisplay start("");
    // The least width that the address itself needs. It depends on the host and on the security
    // mark in front of it, not on the chip.
    double floor = AddressField::addressFloor(secure);
    EXPECT_GT(floor, 32 + 28 + 6) << "the host's own width counts";
    EXPECT_GT(AddressField::addressFloor(plain), AddressField::addressFloor(AddressDisplay("https://203.0.113.9/")))
        << "\"Not secure\" takes more than the lock";
    // An empty address has no host to protect, so just the fixed parts are left: 11 + 28 + 6 = 45.
    EXPECT_DOUBLE_EQ(AddressField::addressFloor(start), 11 + 28 + 6);
    struct Case {
        double fieldWidth;
        double room;
    };
    // The room is the field's width less the floor and a gap of 6, kept between 0 and 200. A field
    // of floor + 126 leaves 120, one of floor + 506 would leave 500 and is held to 200, and one
    // equal to the floor leaves nothing. A width of 0 means not yet measured and gives the full
    // 200.
    for (const Case& c : {Case{0, 200}, Case{floor + 6 + 120, 120}, Case{floor + 6 + 500, 200}, Case{floor, 0}}) {
        EXPECT_DOUBLE_EQ(AddressField::chipRoom(c.fieldWidth, floor), c.room) << c.fieldWidth;
    }
}

TEST(PageStripLoadBar, GrowsSmoothlyJumpsBackAndFadesAfterTheLoad) {
    // The bar has no clock of its own: each call is given the time in seconds. The test can
    // therefore look at any moment without waiting, as long as the times passed to set go
    // forwards.
    page_strip::LoadBar bar;
    bar.reset(1.0, false);  // a fresh bar stands still
    EXPECT_DOUBLE_EQ(bar.width(0), 1.0);
    EXPECT_DOUBLE_EQ(bar.opacity(0), 0.0);
    EXPECT_FALSE(bar.moving(0));

    bar.set(0.01, true, 10);  // a new load: the width jumps back to its 4 % floor, the bar fades in
    EXPECT_DOUBLE_EQ(bar.width(10), 0.04);
    EXPECT_LT(bar.opacity(10.05), 1.0);
    EXPECT_DOUBLE_EQ(bar.opacity(10.2), 1.0);

    bar.set(0.5, true, 11);  // more progress grows linearly over 0.2 s
    EXPECT_DOUBLE_EQ(bar.width(11), 0.04);
    // Halfway through the 0.2 s the width is halfway between the two values: 0.04 + (0.5 - 0.04) /
    // 2 = 0.27.
    EXPECT_NEAR(bar.width(11.1), 0.27, 1e-9);
    EXPECT_DOUBLE_EQ(bar.width(11.2), 0.5);

    bar.set(1.0, false, 12);  // the load ends: full width first, then the fade 0.2 s later
    EXPECT_DOUBLE_EQ(bar.width(12.2), 1.0);
    // The bar is still opaque just before 12.2, when the width has arrived. It fades from 12.2 to
    // 12.4, and moving turns false after that, so there is no more reason to ask for frames.
    EXPECT_DOUBLE_EQ(bar.opacity(12.19), 1.0);
    EXPECT_GT(bar.opacity(12.3), 0.0);
    EXPECT_DOUBLE_EQ(bar.opacity(12.4), 0.0);
    EXPECT_TRUE(bar.moving(12.39));
    EXPECT_FALSE(bar.moving(12.41));

    bar.set(0.1, true, 13);  // a reload from a finished page jumps back
    EXPECT_DOUBLE_EQ(bar.width(13), 0.1);
}

// Real keys at a user's pace and faster: each letter replaces the selected completion, so the field
// shows what was typed plus at most a selected completion, and Return opens that address.
TEST_F(PageStripTest, RealTypingKeepsOnlyTheTypedTextAndASelectedCompletion) {
    // Recorded as typed so that the address can complete while its own letters are still arriving,
    // which is when a completion could get mixed into the text.
    history->record(visit("http://localhost:8765/page.html", "Page", VisitTransition::typed));
    const std::string typed = "localhost:8765/page.html";
    // Milliseconds between keys. The shorter ones bring letters faster than the field may finish
    // with the one before.
    for (int delay : {120, 40, 15}) {
        SCOPED_TRACE("delay " + std::to_string(delay));
        focus();
        testing::xdotoolLive(host, "type --delay " + std::to_string(delay) + " " + typed);
        // Compares what the field believes was typed, not what it displays, since the display may
        // hold a completion after it.
        ASSERT_TRUE(testing::runUntil([&] { return field().editor().typed.get() == typed; }))
            << "typed '" << field().editor().typed.get() << "', shows '" << text().get_text() << "'";
        std::string shown(text().get_text());
        ASSERT_TRUE(shown.starts_with(typed)) << shown;
        // A longer text is allowed if the added part is selected exactly from the end of the typed
        // text to the end of the field. An unselected tail would be kept as if the user had typed
        // it.
        if (shown != typed) {
            int start = 0, end = 0;
            ASSERT_TRUE(text().get_selection_bounds(start, end)) << "an unselected tail in '" << shown << "'";
            EXPECT_EQ(start, int(typed.size()));
            EXPECT_EQ(end, int(shown.size()));
        }
        testing::xdotoolLive(host, "key Return");
        ASSERT_TRUE(testing::runUntil([&] { return !field().editor().isEditing.get(); }));
        auto page = window.pages[window.id("docs")];
        ASSERT_TRUE(page);
        ASSERT_FALSE(page->loads.empty());
        // The address was typed without a scheme, yet http is opened here and not https.
        EXPECT_EQ(page->loads.back(), "http://localhost:8765/page.html");
        // Emptied so that the next round cannot pass on the load of this one.
        page->loads.clear();
    }
}

TEST_F(PageStripTest, AKeywordNamesItsEngineAndThePagesEngineIsOfferedUntilAdded) {
    Preferences& preferences = testing::Window::preferences();
    // Saving returns nothing when it succeeds and a value when it does not. The "w" at the end is
    // the keyword, and %s marks the place of the search words.
    ASSERT_EQ(user_search_engines::save(preferences, {"", "Wikipedia", "https://en.wikipedia.org/?search=%s", "w"}),
              std::nullopt);
    testing::LocalServer server;
    server.route("/engine.xml",
                 {200, "application/opensearchdescription+xml",
                  "<OpenSearchDescription xmlns=\"http://a9.com/-/opensearch/1.1/\"><ShortName>Docs</ShortName>"
                  "<Url type=\"text/html\" template=\"https://docs.example/search?q={searchTerms}\"/>"
                  "</OpenSearchDescription>"});
    // The offer belongs to the tab, as if its page had announced a search engine. The description
    // itself is not fetched until the row is activated.
    window.model->active()->searchEngineOffer.set(SearchEngineOffer{server.url("/engine.xml"), "Docs"});

    focus();
    type("w tea");
    ASSERT_EQ(kinds(), (std::vector<Kind>{Kind::search, Kind::addSearchEngine}));
    // The first word matches the keyword, so the search goes to that engine, and the row says so.
    EXPECT_EQ(field().suggestions()[0].detail, "Search Wikipedia");
    ASSERT_TRUE(testing::runUntil([&] { return testing::showsLabel(field().list(), "Add search engine"); }));
    EXPECT_TRUE(testing::showsLabel(field().list(), "Docs (localhost)"));

    // Activates the row directly, without a key or click. The row must still be the second one,
    // which the comparison above has made sure of.
    field().activate(field().suggestions()[1], false);
    // The engine's description is fetched from the local server before the toast appears, so this
    // wait is given more time.
    ASSERT_TRUE(testing::runUntil([&] { return !toasts.toasts().get().empty(); }, 10000));
    EXPECT_EQ(toasts.toasts().get().front().text,
              "\u201CDocs (localhost)\u201D is now one of your search engines, searching "
              "https://docs.example/search?q=%s. Give it a keyword in Settings \u25B8 General.");
    ASSERT_EQ(user_search_engines::all(preferences).size(), 2u);
    // The description's {searchTerms} is stored as %s, the form in which the user's own engines
    // are kept.
    EXPECT_EQ(user_search_engines::all(preferences).back().address, "https://docs.example/search?q=%s");

    // Once added it is no longer offered.
    focus();
    type("tea");
    EXPECT_EQ(kinds(), std::vector<Kind>{Kind::search});
    // The preferences are shared between tests through a static call, so both engines are removed,
    // or "w" would go on being a keyword.
    preferences.remove(user_search_engines::kListKey);
}

TEST_F(PageStripTest, TheFieldOffersReaderViewAndCountsBlockedPopups) {
    auto& reader = field().readerButton();
    auto& popups = field().popupsButton();
    auto tab = window.tab("docs");
    EXPECT_FALSE(reader.get_visible());
    EXPECT_FALSE(popups.get_visible());

    int toggles = 0;
    // Plays the application's action group on this window, so that the button's action finds a
    // target and the test can count how often it runs.
    auto actions = Gio::SimpleActionGroup::create();
    actions->add_action("readerView", [&] { ++toggles; });
    host.insert_action_group("app", actions);
    tab->isReadable.set(true);
    ASSERT_TRUE(reader.get_visible());
    EXPECT_EQ(reader.get_tooltip_text().raw(), "Show Reader View (Ctrl+Alt+R)");
    g_signal_emit_by_name(reader.gobj(), "clicked");
    EXPECT_EQ(toggles, 1) << "the button runs View > Reader View";
    // The button reads the tab's state, not its own clicks: the press above ran the action but
    // left this property alone, so it is set here by hand.
    tab->showsReader.set(true);
    EXPECT_TRUE(reader.has_css_class("marked"));
    EXPECT_EQ(reader.get_tooltip_text().raw(), "Hide Reader View (Ctrl+Alt+R)");

    struct Case {
        int count;
        const char* shown;
        const char* sentence;
    };
    // One pop-up has its own sentence without a number, and the count beside the icon is shown in
    // both cases.
    const Case cases[] = {{1, "1", "Vesk blocked a pop-up on this page."},
                          {3, "3", "Vesk blocked 3 pop-ups on this page."}};
    for (const auto& c : cases) {
        tab->blockedPopups.set(c.count);
        ASSERT_TRUE(popups.get_visible());
        EXPECT_EQ(popups.count().get_text().raw(), c.shown);
        EXPECT_EQ(popups.get_tooltip_text().raw(), c.sentence);
    }
    g_signal_emit_by_name(popups.gobj(), "clicked");
    ASSERT_TRUE(testing::runUntil([&] { return popups.popover().get_mapped(); }));
    EXPECT_EQ(popups.sentence().get_text().raw(), "Vesk blocked 3 pop-ups on this page.");
    EXPECT_EQ(popups.allowButton().get_label().raw(), "Allow pop-ups from this site");
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        EXPECT_TRUE(testing::runUntil(
            [&] {
                // GTK's own dark setting has to have followed the override before the picture is
                // taken, and the popover must have drawn something. Either alone could give a
                // picture in the wrong colours or an empty one.
                return Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme().get_value() == dark &&
                       testing::drawsSomething(popups.popover());
            },
            20000));
        testing::render(
            host, testing::screenshotPath(dark ? "address-reader-popups-dark.png" : "address-reader-popups-light.png"));
        testing::render(popups.popover(),
                        testing::screenshotPath(dark ? "blocked-popups-dark.png" : "blocked-popups-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);

    // Another page: nothing counted, nothing to read.
    tab->blockedPopups.set(0);
    // Both reader properties are cleared, as the page is no longer readable and its reader is no
    // longer shown. The button must then go, and the open popover must close with the count.
    tab->isReadable.set(false);
    tab->showsReader.set(false);
    EXPECT_FALSE(popups.get_visible());
    EXPECT_FALSE(popups.popover().get_mapped());
    EXPECT_FALSE(reader.get_visible());
}

}  // namespace
}  // namespace vesk
