#include <gtest/gtest.h>

#include "core/gallery/gallery_model.h"
#include "core/history/history_model.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/settings/privacy_pane.h"
#include "ui/settings/setting_form.h"

namespace vesk {
namespace {

using testing::runUntil;
using testing::showsLabel;
using Kinds = BrowsingDataKinds;

const SiteOrigin kLocal{"http", "127.0.0.1", 8080};
const SiteOrigin kMeet{"https", "meet.example", 0};

Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& title) {
    for (auto* button : testing::all<Gtk::Button>(root)) {
        if (showsLabel(*button, title)) return button;
    }
    return nullptr;
}

void click(Gtk::Button* button) {
    ASSERT_TRUE(button);
    g_signal_emit_by_name(button->gobj(), "clicked");
}

// The pane in a window of its own, over a cleaner whose history and website data removals wait
// for the test.
class PrivacyPane : public ::testing::Test {
protected:
    PrivacyPane() {
        BrowsingDataCleaner::Services services;
        services.now = [] { return *parseISO8601("2026-12-19T00:30:00Z"); };
        services.calendar = Calendar::utc();
        services.clearHistory = [this](std::optional<Date>, auto done) { historyDone = std::move(done); };
        services.websiteDataTypes = {"cookies", "diskCache"};
        services.removeWebsiteData = [this](const std::set<std::string>&, std::optional<Date>, BrowsingDataCleaner::Done done) {
            done(websiteFailure);
        };
        services.deleteThreads = [this](std::optional<Date> since) {
            threadSince = since;
            return threads;
        };
        cleaner = BrowsingDataCleaner::make(services);
        window.set_default_size(560, 900);
        scroller.set_child(*Gtk::make_managed<PrivacySettingsPane>(*cleaner, store));
        window.set_child(scroller);
        window.present();
        pane = dynamic_cast<PrivacySettingsPane*>(scroller.get_child()->get_first_child());
    }

    Gtk::Switch* toggle(int kind) {
        for (auto* each : testing::all<Gtk::Switch>(*pane)) {
            if (each->get_name().raw() == "kind-" + std::to_string(kind)) return each;
        }
        return nullptr;
    }
    void answerDialog(Gtk::MessageDialog* dialog, int response) {
        ASSERT_TRUE(dialog);
        dialog->response(response);
    }

    std::shared_ptr<PermissionStore> store = PermissionStore::make();
    std::shared_ptr<BrowsingDataCleaner> cleaner;
    HistoryModel::RemovalDone historyDone;
    std::optional<std::string> websiteFailure;
    int threads = 1;
    std::optional<Date> threadSince = Date{};
    Gtk::Window window;
    Gtk::ScrolledWindow scroller;
    PrivacySettingsPane* pane = nullptr;
};

TEST(PrivacyPaneTexts, DialogTitlesMessagesAndThreadResults) {
    EXPECT_EQ(PrivacySettingsPane::clearTitle(BrowsingDataRange::lastHour), "Clear browsing data from the last hour?");
    EXPECT_EQ(PrivacySettingsPane::clearTitle(BrowsingDataRange::allTime), "Clear browsing data from all time?");
    EXPECT_EQ(PrivacySettingsPane::clearMessage(Kinds{63}),
              "History, Cookies and site data, Cached images and files, Site icons, Downloads list, Tab groups.");
    EXPECT_EQ(PrivacySettingsPane::clearMessage(Kinds{Kinds::history | Kinds::cache}), "History, Cached images and files.");
    EXPECT_EQ(PrivacySettingsPane::threadResult(0), "Deleted 0 threads.");
    EXPECT_EQ(PrivacySettingsPane::threadResult(1), "Deleted 1 thread.");
    EXPECT_EQ(PrivacySettingsPane::threadResult(12), "Deleted 12 threads.");
}

TEST_F(PrivacyPane, ClearingShowsProgressThenTheSummaryAndProblems) {
    ASSERT_TRUE(pane);
    cleaner->range.set(BrowsingDataRange::today);
    Gtk::Button* clear = buttonLabelled(*pane, "Clear\u2026");
    ASSERT_TRUE(clear);
    // Switches follow and set the cleaner's kinds; none chosen, nothing can be cleared.
    EXPECT_TRUE(toggle(Kinds::history)->get_active());
    EXPECT_FALSE(toggle(Kinds::siteData)->get_active());
    toggle(Kinds::history)->set_active(false);
    toggle(Kinds::cache)->set_active(false);
    EXPECT_EQ(cleaner->kinds.get().rawValue, 0);
    EXPECT_FALSE(clear->get_sensitive());
    toggle(Kinds::history)->set_active(true);
    toggle(Kinds::siteData)->set_active(true);
    EXPECT_EQ(cleaner->kinds.get(), Kinds{Kinds::history | Kinds::siteData});
    ASSERT_TRUE(clear->get_sensitive());

    websiteFailure = "The disk is full.";
    // The question at the largest text size, answered Cancel, then at the usual one: its headline,
    // its list and its buttons stand whole inside the dialog, the words clear of its edges.
    DesignSystem::shared();
    struct TextSize {
        void set(double factor) { Preferences::shared().setJson(DesignSystem::kTextScaleKey, Json(factor)); }
        ~TextSize() { Preferences::shared().remove(DesignSystem::kTextScaleKey); }
    } textSize;
    const std::string headline = "Clear browsing data from today?", list = "History, Cookies and site data.";
    std::map<double, double> headlineHeights;
    for (double factor : {1.3, 1.0}) {
        SCOPED_TRACE(::testing::Message() << "text size " << factor);
        textSize.set(factor);
        click(clear);
        ASSERT_TRUE(pane->clearDialog());
        EXPECT_EQ(pane->clearDialog()->property_text().get_value().raw(), headline);
        EXPECT_EQ(pane->clearDialog()->property_secondary_text().get_value().raw(), list);
        Gtk::Window& question = *pane->clearDialog();
        ASSERT_TRUE(runUntil([&] { return question.get_mapped() && question.get_width() > 0; }));
        ASSERT_TRUE(testing::paintedFrames(question));
        auto bounds = [&](Gtk::Widget& widget) {
            graphene_rect_t box{};
            EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(question.gobj()), &box));
            return box;
        };
        std::set<std::string> seen;
        for (auto* label : testing::all<Gtk::Label>(question)) {
            const std::string text = label->get_text();
            if (!label->get_mapped() || (text != headline && text != list)) continue;
            seen.insert(text);
            graphene_rect_t box = bounds(*label);
            if (text == headline) {
                EXPECT_GE(box.origin.y, 20);
                headlineHeights[factor] = box.size.height;
            }
            EXPECT_GE(box.origin.x, 24) << text;
            EXPECT_LE(box.origin.x + box.size.width, question.get_width() - 24) << text;
            EXPECT_LE(box.origin.y + box.size.height, question.get_height()) << text;
            int laidWidth = 0, laidHeight = 0;
            label->get_layout()->get_pixel_size(laidWidth, laidHeight);
            EXPECT_FALSE(label->get_layout()->is_ellipsized()) << text;
            EXPECT_LE(laidHeight, label->get_height()) << text << " is cut";
            EXPECT_LE(laidWidth, label->get_width()) << text << " is cut";
        }
        EXPECT_EQ(seen.size(), 2u) << testing::shownLabels(question);
        for (const char* title : {"Cancel", "Clear"}) {
            Gtk::Button* button = buttonLabelled(question, title);
            ASSERT_TRUE(button && button->get_mapped()) << title;
            graphene_rect_t box = bounds(*button);
            EXPECT_GE(box.origin.x, 0) << title;
            EXPECT_GE(box.origin.y, 0) << title;
            EXPECT_LE(box.origin.x + box.size.width, question.get_width()) << title;
            EXPECT_LE(box.origin.y + box.size.height, question.get_height()) << title;
            int least = 0, natural = 0, b1 = 0, b2 = 0;
            button->measure(Gtk::Orientation::HORIZONTAL, -1, least, natural, b1, b2);
            EXPECT_GE(button->get_width(), least) << title << " is cut";
        }
        const std::string name = factor == 1.0 ? "clear-data-question" : "clear-data-question-large";
        if (!testing::screenshotPath(name + "-light.png").empty()) {
            for (bool dark : {false, true}) {
                AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
                testing::paintedFrames(question);
                testing::render(question, testing::screenshotPath(name + (dark ? "-dark.png" : "-light.png")));
            }
            AppearanceSettings::shared().setOverride(std::nullopt);
        }
        if (factor == 1.0) break;
        answerDialog(pane->clearDialog(), Gtk::ResponseType::CANCEL);
        ASSERT_TRUE(runUntil([&] { return !pane->clearDialog(); }));
        EXPECT_FALSE(historyDone) << "Cancel clears nothing";
        EXPECT_TRUE(clear->get_sensitive());
    }
    EXPECT_GT(headlineHeights[1.3], headlineHeights[1.0]) << "the question follows the text size";
    answerDialog(pane->clearDialog(), Gtk::ResponseType::OK);
    ASSERT_TRUE(runUntil([&] { return static_cast<bool>(historyDone); }));
    auto* spinner = testing::first<Gtk::Spinner>(*pane);
    EXPECT_TRUE(spinner->get_visible() && spinner->get_spinning());
    EXPECT_FALSE(clear->get_sensitive()) << "no second clear while one runs";

    historyDone(HistoryRemoval{.visits = 1}, std::nullopt);
    ASSERT_TRUE(runUntil([&] { return !cleaner->isClearing.get(); }));
    EXPECT_FALSE(spinner->get_visible());
    EXPECT_TRUE(clear->get_sensitive());
    EXPECT_TRUE(showsLabel(*pane, "Cleared 1 visit from today.")) << testing::shownLabels(*pane);
    EXPECT_TRUE(showsLabel(*pane, "Website data was not cleared. The disk is full.")) << testing::shownLabels(*pane);
}

TEST_F(PrivacyPane, SitesShowTheirDecisionsAndAreForgotten) {
    ASSERT_TRUE(pane);
    EXPECT_TRUE(showsLabel(*pane, "Sites you allow or deny appear here."));
    EXPECT_FALSE(buttonLabelled(*pane, "Forget all sites"));
    store->set(PermissionDecision::allow, {PermissionKind::camera}, kLocal);
    store->set(PermissionDecision::deny, {PermissionKind::microphone}, kMeet);
    EXPECT_FALSE(showsLabel(*pane, "Sites you allow or deny appear here."));
    EXPECT_TRUE(showsLabel(*pane, "127.0.0.1:8080"));
    EXPECT_TRUE(showsLabel(*pane, "meet.example"));

    auto pickers = [&](const SiteOrigin& origin) {
        std::map<std::string, Gtk::DropDown*> found;
        for (auto* block : testing::all<Gtk::Box>(*pane)) {
            if (block->get_name().raw() != origin.key()) continue;
            for (auto* each : testing::all<Gtk::DropDown>(*block)) found[each->get_name().raw()] = each;
        }
        return found;
    };
    auto local = pickers(kLocal);
    ASSERT_EQ(local.size(), 7u);
    EXPECT_EQ(local["Camera"]->get_selected(), 1u) << "Allow";
    EXPECT_EQ(local["Microphone"]->get_selected(), 0u) << "Ask";
    EXPECT_EQ(local["Location"]->get_selected(), 0u) << "a missing location decision reads Ask";
    EXPECT_EQ(local["Automatic downloads"]->get_selected(), 0u) << "Ask";
    EXPECT_EQ(local["Notifications"]->get_selected(), 0u) << "Ask";
    EXPECT_TRUE(showsLabel(*pane, "Automatic downloads"));
    // Ads and trackers are blocked or allowed, never asked about.
    auto* ads = local["Ads and trackers"];
    ASSERT_EQ(g_list_model_get_n_items(ads->get_model()->gobj()), 2u);
    EXPECT_EQ(std::string(gtk_string_list_get_string(GTK_STRING_LIST(ads->get_model()->gobj()), 0)), "Block");
    ads->set_selected(1);
    ASSERT_TRUE(
        runUntil([&] { return store->decision(PermissionKind::adsAndTrackers, kLocal) == PermissionDecision::allow; }));
    local = pickers(kLocal);
    store->set(PermissionDecision::deny, {PermissionKind::automaticDownloads}, kMeet);
    ASSERT_EQ(pickers(kMeet)["Automatic downloads"]->get_selected(), 2u) << "Deny";
    EXPECT_EQ(pickers(kLocal)["Pop-ups"]->get_selected(), 0u) << "blocked until allowed";
    store->set(PermissionDecision::allow, {PermissionKind::popups}, kMeet);
    ASSERT_EQ(pickers(kMeet)["Pop-ups"]->get_selected(), 1u) << "Allow";
    local = pickers(kLocal);
    local["Location"]->set_selected(1);
    ASSERT_TRUE(runUntil([&] { return store->decision(PermissionKind::location, kLocal) == PermissionDecision::allow; }));
    EXPECT_EQ(store->decision(PermissionKind::camera, kLocal), PermissionDecision::allow);
    EXPECT_EQ(store->decision(PermissionKind::microphone, kLocal), PermissionDecision::ask);
    pickers(kLocal)["Notifications"]->set_selected(2);
    ASSERT_TRUE(
        runUntil([&] { return store->decision(PermissionKind::notifications, kLocal) == PermissionDecision::deny; }));
    EXPECT_EQ(pickers(kLocal)["Notifications"]->get_selected(), 2u) << "the rebuilt row shows Deny";

    click(buttonLabelled(*pane, "Forget all sites"));
    ASSERT_TRUE(runUntil([&] { return store->sites.get().empty(); }));
    EXPECT_TRUE(showsLabel(*pane, "Sites you allow or deny appear here."));
}

TEST_F(PrivacyPane, DeletingThreadsTellsHowMany) {
    ASSERT_TRUE(pane);
    Gtk::Button* remove = buttonLabelled(*pane, "Delete Threads\u2026");
    ASSERT_TRUE(remove);
    for (int count : {1, 0}) {
        threads = count;
        click(remove);
        ASSERT_TRUE(pane->threadsDialog());
        EXPECT_EQ(pane->threadsDialog()->property_text().get_value(), "Delete agent threads from all time?");
        EXPECT_EQ(pane->threadsDialog()->property_secondary_text().get_value(), "Running tasks in these threads stop.");
        answerDialog(pane->threadsDialog(), Gtk::ResponseType::OK);
        EXPECT_EQ(threadSince, std::nullopt) << "the range starts at all time";
        EXPECT_TRUE(showsLabel(*pane, PrivacySettingsPane::threadResult(count)));
    }
}

// What a screen reader hears of a widget: its accessible label is `label`.
bool readsAs(Gtk::Widget& widget, const std::string& label) {
    char* wrong =
        gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, label.c_str());
    bool reads = wrong == nullptr;
    g_free(wrong);
    return reads;
}

TEST_F(PrivacyPane, PaintingsNameTheMuseumWithASwitchThatTurnsTheFetchOff) {
    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    GalleryModel gallery{preferences};
    Gtk::Window other;
    auto* withPaintings = Gtk::make_managed<PrivacySettingsPane>(*cleaner, store, &gallery);
    other.set_child(*withPaintings);
    other.present();
    EXPECT_FALSE(showsLabel(*pane, "Paintings")) << "left out without a gallery";

    EXPECT_TRUE(showsLabel(*withPaintings, "Paintings"));
    EXPECT_TRUE(showsLabel(*withPaintings, "Paintings are fetched from the Art Institute of Chicago"));
    auto switches = testing::all<Gtk::Switch>(*withPaintings);
    auto found = std::find_if(switches.begin(), switches.end(), [](Gtk::Switch* each) {
        return readsAs(*each, "Paintings are fetched from the Art Institute of Chicago");
    });
    ASSERT_NE(found, switches.end());
    Gtk::Switch& toggle = **found;
    ASSERT_TRUE(runUntil([&] { return toggle.get_mapped(); }));
    EXPECT_TRUE(toggle.get_active());

    toggle.set_active(false);  // as a click on it does
    EXPECT_FALSE(toggle.get_active());
    EXPECT_FALSE(gallery.fetchesPaintings().get());
    EXPECT_FALSE(preferences.get<bool>(GalleryModel::kFetchesPaintingsKey, true));

    gallery.setFetchesPaintings(true);  // as the walk-through's switch does
    EXPECT_TRUE(toggle.get_active());
}

// Where a group's first row sits inside it: its border, plus the padding of a group of free rows.
TEST_F(PrivacyPane, ItsGroupsPaddingLeavesTheFormPanesGroupsAlone) {
    ASSERT_TRUE(pane);
    Gtk::Window other;
    auto* form = Gtk::make_managed<SettingsForm>();
    auto* row = Gtk::make_managed<Gtk::Label>("A row");
    SettingsForm::add(form->section("A section"), *row);
    other.set_child(*form);
    other.present();
    // Both boxes as their window sees them, borders included.
    auto offset = [](Gtk::Widget& child) {
        graphene_rect_t inner, outer;
        auto* root = GTK_WIDGET(child.get_root()->gobj());
        EXPECT_TRUE(gtk_widget_compute_bounds(child.gobj(), root, &inner));
        EXPECT_TRUE(gtk_widget_compute_bounds(child.get_parent()->gobj(), root, &outer));
        return std::pair{static_cast<int>(inner.origin.x - outer.origin.x), static_cast<int>(inner.origin.y - outer.origin.y)};
    };
    Gtk::Widget* padded = nullptr;
    for (auto* box : testing::all<Gtk::Box>(*pane)) {
        if (box->has_css_class("vesk-settings-padded")) {
            padded = box;
            break;
        }
    }
    ASSERT_TRUE(padded);
    ASSERT_TRUE(runUntil([&] { return row->get_width() > 0 && padded->get_first_child()->get_width() > 0; }));
    EXPECT_EQ(offset(*row), std::pair(1, 1)) << "a form pane's group has a border and no padding";
    EXPECT_EQ(offset(*padded->get_first_child()), std::pair(15, 13));
}

TEST_F(PrivacyPane, LightAndDark) {
    ASSERT_TRUE(pane);
    store->set(PermissionDecision::allow, {PermissionKind::camera}, kLocal);
    store->set(PermissionDecision::deny, {PermissionKind::microphone, PermissionKind::location}, kMeet);
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // The first group's paper follows the appearance.
        ASSERT_TRUE(runUntil([&] {
            const auto image = testing::render(*pane);
            return image.width > 40 && image.height > 60 && (image.premultiplied(40, 60)[2] < 128) == dark;
        }, 20000));
        testing::render(window, testing::screenshotPath(dark ? "privacy-pane-dark.png" : "privacy-pane-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk
