// The account list beside a focused login field: where it points, what its rows say, and the
// popover over a real page in the content card, moved, closed by a click elsewhere and chosen from.

#include <gtest/gtest.h>

#include "core/passwords/password_manager.h"
#include "support/fake_authority.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/web_testing.h"
#include "ui/card/card_fixture.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/passwords/autofill_popover.h"

// X11 last: its macros clash with the C++ headers.
#include <gdk/x11/gdkx.h>

namespace vesk::testing {
namespace {

AutofillAccount account(const std::string& url, const std::string& username, AutofillMatch match = AutofillMatch::exact()) {
    return AutofillAccount{SavedLogin{*LoginOrigin::fromURL(url), username}, match};
}

TEST(AutofillPopover, PointsAtTheZoomedFieldInsideTheView) {
    struct Case {
        Rect anchor;
        double scale;
        Gdk::Rectangle expected;
        const char* why;
    };
    const Case cases[] = {
        {{100, 40, 200, 30}, 1, {100, 40, 200, 30}, "unzoomed"},
        {{100, 40, 200, 30}, 1.5, {150, 60, 300, 45}, "page zoom 1.5"},
        {{750, 40, 200, 30}, 1, {750, 40, 50, 30}, "cut at the view's right edge"},
        {{0, 0, 0, 0}, 1, {0, 0, 1, 1}, "a frame whose box was never reported: the top left corner"},
        {{100, 900, 200, 30}, 1, {400, 0, 1, 1}, "below the view: the top middle"},
    };
    for (const auto& each : cases) {
        Gdk::Rectangle got = AutofillPopover::pointing(each.anchor, each.scale, 800, 600);
        EXPECT_EQ((std::array{got.get_x(), got.get_y(), got.get_width(), got.get_height()}),
                  (std::array{each.expected.get_x(), each.expected.get_y(), each.expected.get_width(), each.expected.get_height()}))
            << each.why;
    }
}

TEST(AutofillPopover, ListSaysWhatItFillsAndWhoseAccountsItHolds) {
    AutofillMenu::Field password{"t1", PasswordFieldRole::password, *LoginOrigin::fromURL("https://example.com"), true};
    AutofillMenu::Field userWithPassword{"t2", PasswordFieldRole::username, password.origin, true};
    AutofillMenu::Field userAlone{"t3", PasswordFieldRole::username, password.origin, false};
    EXPECT_EQ(AutofillList::header(password), "Fill a saved password");
    EXPECT_EQ(AutofillList::header(userWithPassword), "Fill a saved password");
    EXPECT_EQ(AutofillList::header(userAlone), "Fill a saved account");

    AutofillMenu menu{{account("https://example.com", "ada"), account("https://example.com", ""),
                       account("https://login.example.com", "grace", AutofillMatch::sameSite("login.example.com"))},
                      userAlone, {}};
    std::vector<std::string> chosen;
    AutofillList list(menu, [&](const AutofillAccount& picked) { chosen.push_back(picked.login.username); }, [] {});
    EXPECT_EQ(shownLabels(list), "Fill a saved account|ada|No account name|grace|From login.example.com|Manage Passwords…|");
    ASSERT_TRUE(press(list, "grace"));
    EXPECT_EQ(chosen, std::vector<std::string>{"grace"});
}

// Shows the list in a window of its own and takes its picture light, then dark ("<name>-light.png").
void screenshotLightAndDark(AutofillList& list, const std::string& name) {
    Gtk::Window window;
    window.set_child(list);
    window.present();
    ASSERT_TRUE(runUntil([&] { return list.get_mapped() && list.get_width() > 0; }));
    screenshotScreen(list, name + "-light.png");
    bool restyled = false;
    auto restyle = DesignSystem::shared().changed().connect([&] { restyled = true; });
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    EXPECT_TRUE(runUntil([&] { return restyled; }));
    restyle.disconnect();
    screenshotScreen(list, name + "-dark.png");
    AppearanceSettings::shared().setOverride(std::nullopt);
    window.destroy();
}

TEST(AutofillPopover, NewPasswordFieldOffersTheStrongPasswordItShows) {
    AutofillMenu::Field fresh{"t1", PasswordFieldRole::newPassword, *LoginOrigin::fromURL("https://example.com"),
                              false};
    AutofillMenu menu{{}, fresh, {}, std::string("k7-Qw.2mPz!aB4xY_c9R")};
    int used = 0;
    auto* list = Gtk::make_managed<AutofillList>(
        menu, [](const AutofillAccount&) {}, [] {}, [&] { ++used; });
    EXPECT_EQ(shownLabels(*list), "New password|Use a strong password|k7-Qw.2mPz!aB4xY_c9R|Manage Passwords…|");
    ASSERT_TRUE(press(*list, "Use a strong password"));
    EXPECT_EQ(used, 1);

    screenshotLightAndDark(*list, "autofill-strong-password");
}

TEST(AutofillPopover, AddressFieldListsTheSavedAddressesAndNamesTheSiteOfAFrameOfAnotherOrigin) {
    SavedAddress home{.id = "a", .name = "Ada Lovelace", .street = "12 St James's Square\nFlat 2", .city = "London"};
    SavedAddress work{.id = "b", .organisation = "Analytical Engines", .email = "ada@example.com"};
    struct Case {
        bool otherOrigin;
        std::string labels;
    };
    const Case cases[] = {
        {false,
         "Fill an address|Ada Lovelace|12 St James's Square, London|Analytical Engines|ada@example.com|Manage "
         "Addresses…|"},
        {true,
         "Fill an address|Ada Lovelace on shop.example|12 St James's Square, London|Analytical Engines on shop.example|"
         "ada@example.com|Manage Addresses…|"},
    };
    for (const auto& each : cases) {
        AutofillMenu::Field field{"t1", PasswordFieldRole::address, *LoginOrigin::fromURL("https://shop.example"),
                                  false};
        field.isMainFrame = !each.otherOrigin;
        field.otherOrigin = each.otherOrigin;
        AutofillMenu menu{{}, field, {}};
        menu.addresses = {home, work};
        std::vector<std::string> chosen;
        AutofillList list(
            menu, [](const AutofillAccount&) {}, [] {}, [] {},
            [&](const SavedAddress& picked) { chosen.push_back(picked.id); });
        EXPECT_EQ(shownLabels(list), each.labels);
        ASSERT_TRUE(press(list, each.otherOrigin ? "Analytical Engines on shop.example" : "Analytical Engines"));
        EXPECT_EQ(chosen, std::vector<std::string>{"b"});
    }

    AutofillMenu::Field field{"t1", PasswordFieldRole::address, *LoginOrigin::fromURL("https://shop.example"), false};
    AutofillMenu menu{{}, field, {}};
    menu.addresses = {home, work};
    auto* list = Gtk::make_managed<AutofillList>(
        menu, [](const AutofillAccount&) {}, [] {}, [] {}, [](const SavedAddress&) {});
    screenshotLightAndDark(*list, "autofill-addresses");
}

void saveLogin(const std::string& url, const std::string& username, const std::string& password) {
    PasswordOffer offer{"offer-" + username + url, *LoginOrigin::fromURL(url), username, password, false, false};
    bool done = false;
    PasswordManager::shared().save(offer, [&](Outcome<CredentialSaveResult>) { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
}

AutofillPopover* popoverOf(BrowserTab& tab) { return dynamic_cast<AutofillPopover*>(tab.passwords().presenter.get()); }

bool shownPopover(BrowserTab& tab) {
    auto* presenter = popoverOf(tab);
    return presenter && presenter->popover() && presenter->popover()->get_mapped();
}

TEST(AutofillPopover, ShowsBelowTheFieldMovesAlongClosesOnAClickElsewhereAndFills) {
    ASSERT_EQ(fakeAuthority().failure, "");
    LocalServer server;
    server.route("/", ServerResponse{200, "text/html",
                                     "<title>Sign in</title><body style='margin:0'><form>"
                                     "<input id=user name=email style='position:absolute;left:40px;top:40px;width:240px;height:28px'>"
                                     "<input id=pass type=password style='position:absolute;left:40px;top:90px;width:240px;height:28px'>"
                                     "</form><p style='position:absolute;top:400px'>Elsewhere</p>"});
    std::string url = server.url("/", "127.0.0.1");
    saveLogin(url, "ada@example.com", "popover-secret");
    saveLogin(url, "grace@example.com", "other-secret");
    CardWindow window({.tabs = 1, .title = "vesk-autofill"});
    window.context.autofill = [](BrowserTab& tab) -> std::unique_ptr<AutofillPresenting> {
        return std::make_unique<AutofillPopover>([&tab] { return web::WebTab::of(tab)->view(); }, cardPreferences());
    };
    ASSERT_TRUE(window.open(0, url));
    auto& tab = *window.tab(0);
    WebKitWebView* view = window.page(0)->view();
    gtk_widget_grab_focus(GTK_WIDGET(view));

    evaluate(view, "user.focus(); true");
    ASSERT_TRUE(runUntil([&] { return shownPopover(tab); }, 10000));
    Gtk::Popover* first = popoverOf(tab)->popover();
    EXPECT_EQ(shownLabels(*first), "Fill a saved password|ada@example.com|grace@example.com|Manage Passwords…|");
    Gdk::Rectangle pointed;
    ASSERT_TRUE(first->get_pointing_to(pointed));
    EXPECT_EQ((std::array{pointed.get_x(), pointed.get_y(), pointed.get_width()}), (std::array{40, 40, 240}));
    EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(view))) << "the page keeps the keyboard";
    screenshotScreen(*first, "autofill-popover-light.png");
    bool restyled = false;
    auto restyle = DesignSystem::shared().changed().connect([&] { restyled = true; });
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    EXPECT_TRUE(runUntil([&] { return restyled; }));
    restyle.disconnect();
    screenshotScreen(*first, "autofill-popover-dark.png");
    AppearanceSettings::shared().setOverride(std::nullopt);

    // Moving on with the keyboard moves the same popover.
    evaluate(view, "pass.focus(); true");
    ASSERT_TRUE(runUntil([&] {
        Gdk::Rectangle now;
        return shownPopover(tab) && popoverOf(tab)->popover()->get_pointing_to(now) && now.get_y() == 90;
    }, 10000));
    EXPECT_EQ(popoverOf(tab)->popover(), first);

    // A click elsewhere in the page closes it; the list of the flow stays.
    std::string id = std::to_string(gdk_x11_surface_get_xid(window.window.get_surface()->gobj()));
    std::string click = "timeout 20 xdotool mousemove --window " + id + " 400 450 click 1";
    ASSERT_EQ(std::system(click.c_str()), 0);
    ASSERT_TRUE(runUntil([&] { return !shownPopover(tab); }, 10000));
    EXPECT_TRUE(tab.passwords().autofill.get().has_value());

    // The next click in the focused field shows it again.
    graphene_point_t field = GRAPHENE_POINT_INIT(60.f, 104.f), inWindow;
    ASSERT_TRUE(gtk_widget_compute_point(GTK_WIDGET(view), GTK_WIDGET(window.window.gobj()), &field, &inWindow));
    std::string again = "timeout 20 xdotool mousemove --window " + id + " " + std::to_string(int(inWindow.x)) + " " +
                        std::to_string(int(inWindow.y)) + " click 1";
    ASSERT_EQ(std::system(again.c_str()), 0);
    ASSERT_TRUE(runUntil([&] { return shownPopover(tab); }, 10000));
    ASSERT_TRUE(press(*popoverOf(tab)->popover(), "grace@example.com"));
    EXPECT_TRUE(runUntil([&] { return evaluate(view, "user.value + '|' + pass.value") == "grace@example.com|other-secret"; }, 10000));
    EXPECT_FALSE(shownPopover(tab));
}

TEST(AutofillPopover, NamesTheSiteOfAFrameOfAnotherOrigin) {
    ASSERT_EQ(fakeAuthority().failure, "");
    LocalServer page, frames(std::nullopt, "127.0.0.2");
    frames.route(
        "/login",
        ServerResponse{
            200, "text/html",
            "<body style='margin:0'><form><input id=user name=email "
            "style='position:absolute;left:10px;top:10px;width:240px;height:28px'>"
            "<input id=pass type=password style='position:absolute;left:10px;top:60px;width:240px;height:28px'>"
            "</form>"});
    page.route("/",
               ServerResponse{200, "text/html",
                              "<title>Shop</title><body style='margin:0'><iframe "
                              "style='position:absolute;left:20px;top:20px;width:400px;height:150px;border:0' src='" +
                                  frames.url("/login", "127.0.0.2") + "'></iframe>"});
    saveLogin(frames.url("/", "127.0.0.2"), "alice", "frame-secret");
    CardWindow window({.tabs = 1, .title = "vesk-autofill-frame"});
    window.context.autofill = [](BrowserTab& tab) -> std::unique_ptr<AutofillPresenting> {
        return std::make_unique<AutofillPopover>([&tab] { return web::WebTab::of(tab)->view(); }, cardPreferences());
    };
    ASSERT_TRUE(window.open(0, page.url("/", "127.0.0.1")));
    auto& tab = *window.tab(0);
    WebKitWebView* view = window.page(0)->view();
    ASSERT_TRUE(runUntil(
        [&] { return evaluate(view, "document.querySelector('iframe').contentDocument === null") == "true"; }, 10000))
        << "the frame is of another origin";

    // A real click in the frame's password field.
    graphene_point_t field = GRAPHENE_POINT_INIT(60.f, 94.f), inWindow;
    std::string id = std::to_string(gdk_x11_surface_get_xid(window.window.get_surface()->gobj()));
    ASSERT_TRUE(runUntil(
        [&] {
            if (!gtk_widget_compute_point(GTK_WIDGET(view), GTK_WIDGET(window.window.gobj()), &field, &inWindow))
                return false;
            std::string click = "timeout 20 xdotool mousemove --window " + id + " " + std::to_string(int(inWindow.x)) +
                                " " + std::to_string(int(inWindow.y)) + " click 1";
            return std::system(click.c_str()) == 0 && runUntil([&] { return shownPopover(tab); }, 2000);
        },
        15000));
    std::string site = "127.0.0.2:" + std::to_string(frames.port());
    EXPECT_EQ(shownLabels(*popoverOf(tab)->popover()),
              "Fill a saved password|alice on " + site + "|Manage Passwords…|");
    GtkWidget* row = findButton(GTK_WIDGET(popoverOf(tab)->popover()->gobj()), "alice on " + site);
    ASSERT_NE(row, nullptr);
    char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(row), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                     ("alice on " + site).c_str());
    EXPECT_EQ(wrong, nullptr) << wrong;
    g_free(wrong);
}

}  // namespace
}  // namespace vesk::testing
