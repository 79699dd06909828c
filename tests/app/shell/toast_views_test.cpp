#include <gtkmm/label.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include "ui/design/design_system.h"
#include "ui/design/vesk_color.h"
#include "support/rendering.h"
#include "support/widget_tree.h"

#include "app/shell/toast_views.h"
#include "core/toasts/announcement.h"
#include "support/testing.h"

namespace vesk {
namespace {

int shown(Gtk::Widget& stack) {
    int count = 0;
    for (auto* child = stack.get_first_child(); child; child = child->get_next_sibling()) ++count;
    return count;
}

TEST(ToastStack, ShowsAtMostTwoNewestFirstAndFoldsRepeats) {
    ToastCenter center(5, 8);
    ToastStack stack(center);
    EXPECT_FALSE(stack.get_visible());
    center.show("Saved.");
    center.show("Closed a tab.", ToastCenter::Kind::info, std::nullopt, std::nullopt, {}, [] {});
    center.show("Could not save.", ToastCenter::Kind::error);
    EXPECT_EQ(shown(stack), 2);
    EXPECT_TRUE(stack.get_visible());
    center.show("Could not save.", ToastCenter::Kind::error);
    EXPECT_EQ(shown(stack), 2) << "a repeat is folded into the shown toast";
    auto* newest = dynamic_cast<Gtk::Box*>(stack.get_first_child());
    ASSERT_NE(newest, nullptr);
    EXPECT_TRUE(newest->has_css_class("error"));
    center.dismiss(center.toasts().get().front().id);
    EXPECT_EQ(shown(stack), 1);
}

TEST(ToastStack, TimedToastsLeaveWithTheirTimers) {
    // The undo toast stays long after the info toast: a busy machine may turn the loop once in 0.1 s.
    ToastCenter center(0.05, 2);
    ToastStack stack(center);
    center.show("Info.");
    center.show("Undone.", ToastCenter::Kind::undo, std::nullopt, "Undo", [] {}, [] {});
    EXPECT_EQ(shown(stack), 2);
    ASSERT_TRUE(testing::runUntil([&] { return shown(stack) == 1; }));
    EXPECT_EQ(center.toasts().get().front().text, "Undone.") << "the info toast goes first";
    ASSERT_TRUE(testing::runUntil([&] { return shown(stack) == 0; }));
    EXPECT_FALSE(stack.get_visible());
}

TEST(ToastView, ScreenReadersReadItOutAsAnAlert) {
    ToastCenter center;
    struct Case {
        ToastCenter::Toast toast;
        const char* spoken;
    };
    const Case cases[] = {
        {{"A", ToastCenter::Kind::info, std::nullopt, "Saved."}, "Saved."},
        {{"B", ToastCenter::Kind::undo, std::nullopt, "Closed a tab.", "Undo", [] {}, [] {}},
         "Closed a tab., Undo with Ctrl+Z"},
    };
    for (const auto& c : cases) {
        ToastView view(c.toast, center);
        auto* accessible = GTK_ACCESSIBLE(view.gobj());
        EXPECT_TRUE(gtk_test_accessible_has_role(accessible, GTK_ACCESSIBLE_ROLE_ALERT)) << c.spoken;
        char* wrong = gtk_test_accessible_check_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL, c.spoken);
        EXPECT_EQ(wrong, nullptr) << "label was " << (wrong ? wrong : "");
        g_free(wrong);
    }
}

TEST(ToastStack, EachShownToastCarriesWhatTheAnnouncerSpoke) {
    std::vector<std::string> spoken;
    announcement::setSpeaker([&](const std::string& text, int) { spoken.push_back(text); });
    ToastCenter center;
    ToastStack stack(center);
    center.show("Could not save.", ToastCenter::Kind::error);
    center.show("Closed a tab.", ToastCenter::Kind::info, std::nullopt, std::nullopt, {}, [] {});
    announcement::setSpeaker(nullptr);
    ASSERT_EQ(spoken.size(), 2u);
    auto* child = stack.get_first_child();
    for (auto text = spoken.rbegin(); text != spoken.rend(); ++text, child = child->get_next_sibling()) {
        ASSERT_NE(child, nullptr) << *text;
        auto* accessible = GTK_ACCESSIBLE(child->gobj());
        EXPECT_TRUE(gtk_test_accessible_has_role(accessible, GTK_ACCESSIBLE_ROLE_ALERT)) << *text;
        char* wrong = gtk_test_accessible_check_property(accessible, GTK_ACCESSIBLE_PROPERTY_LABEL, text->c_str());
        EXPECT_EQ(wrong, nullptr) << "label was " << (wrong ? wrong : "");
        g_free(wrong);
    }
}

TEST(ToastView, LongTextStopsAtThreeLines) {
    ToastCenter center;
    std::string sentence;
    for (int i = 0; i < 60; ++i) sentence += "word ";
    ToastView view(ToastCenter::Toast{"ID", ToastCenter::Kind::info, std::nullopt, sentence}, center);
    Gtk::Label* text = nullptr;
    for (auto* child = view.get_first_child(); child && !text; child = child->get_next_sibling())
        text = dynamic_cast<Gtk::Label*>(child);
    ASSERT_NE(text, nullptr);
    Gtk::Label threeLines("word\nword\nword");
    auto height = [](Gtk::Label& label) {
        int minimum = 0, natural = 0, baseline = 0, naturalBaseline = 0;
        label.measure(Gtk::Orientation::VERTICAL, 200, minimum, natural, baseline, naturalBaseline);
        return natural;
    };
    EXPECT_LE(height(*text), height(threeLines));
}

TEST(ToastView, AnErrorNamingWhereADamagedFileWasKeptShowsTheNameWhole) {
    DesignSystem::shared();
    ToastCenter center;
    const std::string sentence =
        "Saved site permissions could not be read. Sites ask again for the camera, microphone and location. Not a "
        "date: yesterday. It was kept as \u201Cpermissions-unreadable-20261219-060000.json\u201D.";
    Gtk::Window window;
    auto* view = Gtk::make_managed<ToastView>(
        ToastCenter::Toast{"ID", ToastCenter::Kind::error, std::nullopt, sentence}, center);
    window.set_child(*view);
    window.present();
    ASSERT_TRUE(testing::runUntil([&] { return view->get_mapped() && testing::paintedFrames(*view); }));
    EXPECT_LE(view->get_width(), 440);
    Gtk::Label* text = testing::first<Gtk::Label>(*view);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->get_layout()->is_ellipsized()) << "the kept file's name is cut off";
    window.destroy();
}

// Drawn over a page or the start page's cards, a toast must carry its own raised paper, in light and
// dark, and the longest sentence Vesk shows at launch (a damaged settings file) must fit it whole.
TEST(ToastView, StandsOnItsOwnSurfaceAndShowsALaunchErrorWhole) {
    DesignSystem::shared();
    ToastCenter center;
    const std::string sentence = "Vesk could not read its settings file ~/.config/vesk/preferences.json. Default settings "
                                 "are in use until you fix or remove that file.";
    for (bool dark : {false, true}) {
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
        ASSERT_TRUE(testing::runUntil([&] { return DesignSystem::shared().appearance().dark == dark; }));
        Gtk::Window window;
        auto* view = Gtk::make_managed<ToastView>(
            ToastCenter::Toast{"ID", ToastCenter::Kind::error, std::nullopt, sentence}, center);
        window.set_child(*view);
        window.present();
        ASSERT_TRUE(testing::runUntil([&] { return view->get_mapped() && testing::paintedFrames(*view); }));
        EXPECT_LE(view->get_width(), 440) << (dark ? "dark" : "light");
        Gtk::Label* text = testing::first<Gtk::Label>(*view);
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->get_layout()->is_ellipsized()) << "the sentence is cut off";

        auto pixels = testing::render(*view, testing::screenshotPath(dark ? "toast-dark.png" : "toast-light.png"));
        auto paper = testing::premultiplied(vesk_color::value(VeskColor::Token::paperRaised, DesignSystem::shared().appearance()));
        EXPECT_TRUE(testing::close(pixels.premultiplied(5, pixels.height / 2), paper, 2)) << (dark ? "dark" : "light");
        window.destroy();
    }
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
}

}  // namespace
}  // namespace vesk
