#include <gtest/gtest.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/contentblocking/blocked_chip_section.h"
#include "ui/contentblocking/content_blocking_section.h"

namespace vesk {
namespace {

using filter_lists::ListState;
using testing::runUntil;
using testing::showsLabel;

Gtk::Button* buttonLabelled(Gtk::Widget& root, const std::string& title) {
    for (auto* button : testing::all<Gtk::Button>(root))
        if (showsLabel(*button, title)) return button;
    return nullptr;
}

template <class T>
T* named(Gtk::Widget& root, const std::string& name) {
    for (auto* each : testing::all<T>(root))
        if (each->get_name().raw() == name) return each;
    return nullptr;
}

// The section over lists whose downloads answer what the test says, in a shown window.
class ContentBlockingSectionTest : public ::testing::Test {
protected:
    ContentBlockingSectionTest() : preferences(folder / "preferences.json") {
        preferences.set(filter_lists::kListsKey, std::vector<std::string>{"https://lists.example/easy.json"});
        auto download = [this](const list_download::Request&) -> list_download::Result {
            if (failure) throw std::runtime_error(*failure);
            return {false, R"([{"trigger":{"url-filter":"ads"},"action":{"type":"block"}}])", std::nullopt};
        };
        ContentFilterLists::Engine engine{[](const std::string&, auto, auto done) { done(std::nullopt); },
                                          [](const std::string&) {}};
        lists = std::make_unique<ContentFilterLists>(preferences, folder / "lists.json", engine, download);
        window.set_default_size(720, 640);
        section = Gtk::make_managed<ContentBlockingSection>(*lists, preferences);
        window.set_child(*section);
        window.present();
    }
    ~ContentBlockingSectionTest() override { window.destroy(); }

    testing::TempFolder folder;
    Preferences preferences;
    std::optional<std::string> failure;
    std::unique_ptr<ContentFilterLists> lists;
    Gtk::Window window;
    ContentBlockingSection* section = nullptr;
};

TEST_F(ContentBlockingSectionTest, ShowsEachListsStateAndWhyAnUpdateFailed) {
    EXPECT_TRUE(showsLabel(*section, "https://lists.example/easy.json"));
    EXPECT_TRUE(showsLabel(*section, "Not downloaded yet"));
    ASSERT_TRUE(buttonLabelled(*section, "Update Now"));
    g_signal_emit_by_name(buttonLabelled(*section, "Update Now")->gobj(), "clicked");
    ASSERT_TRUE(runUntil([&] { return showsLabel(*section, "Updated just now"); }, 10000));

    failure = "The list\u2019s server answered 500 instead of the list. Check the address.";
    g_signal_emit_by_name(buttonLabelled(*section, "Update Now")->gobj(), "clicked");
    ASSERT_TRUE(runUntil([&] { return showsLabel(*section, *failure); }, 10000));
    EXPECT_TRUE(showsLabel(*section, "Updated just now")) << "the last good list stays";
    testing::screenshotScreen(*section, "content-blocking-section");
}

TEST_F(ContentBlockingSectionTest, AddsAListByAddressOrSaysWhyNot) {
    auto* address = named<Gtk::Entry>(*section, "list-address");
    ASSERT_TRUE(address);
    struct Case {
        const char* typed;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"http://lists.example/plain.json", "Enter the list\u2019s full address, starting with https://."},
        {"https://lists.example/easy.json", "That list is already in use."},
        {"https://lists.example/more.json", std::nullopt},
    };
    for (const auto& c : cases) {
        address->set_text(c.typed);
        g_signal_emit_by_name(address->gobj(), "activate");
        if (c.problem) {
            EXPECT_TRUE(showsLabel(*section, *c.problem)) << c.typed;
            EXPECT_EQ(address->get_text(), c.typed) << "what was typed stays";
        } else {
            EXPECT_EQ(address->get_text(), "");
            EXPECT_TRUE(showsLabel(*section, c.typed));
        }
    }
    ASSERT_TRUE(runUntil([&] { return lists->updating.get().empty(); }, 10000));
    ASSERT_TRUE(named<Gtk::Box>(*section, "https://lists.example/more.json"));
    g_signal_emit_by_name(
        buttonLabelled(*named<Gtk::Box>(*section, "https://lists.example/more.json"), "Remove")->gobj(), "clicked");
    ASSERT_TRUE(runUntil([&] { return !showsLabel(*section, "https://lists.example/more.json"); }));
    EXPECT_EQ(lists->lists.get().size(), 1u);
}

TEST_F(ContentBlockingSectionTest, SwitchesAndTheCookiePolicyAreSettings) {
    auto* blocking = named<Gtk::Switch>(*section, "block-ads");
    auto* tracking = named<Gtk::Switch>(*section, "prevent-tracking");
    auto* cookies = named<Gtk::DropDown>(*section, "cookie-policy");
    ASSERT_TRUE(blocking && tracking && cookies);
    EXPECT_TRUE(blocking->get_active());
    EXPECT_TRUE(tracking->get_active());
    EXPECT_EQ(cookies->get_selected(), 1u) << "block third-party cookies by default";
    blocking->set_active(false);
    EXPECT_FALSE(lists->enabled.get());
    EXPECT_FALSE(preferences.get(filter_lists::kBlockKey, true));
    tracking->set_active(false);
    EXPECT_FALSE(preferences.get(filter_lists::kTrackingKey, true));
    for (auto [index, raw] : {std::pair{0u, "all"}, std::pair{2u, "none"}, std::pair{1u, "noThirdParty"}}) {
        cookies->set_selected(index);
        EXPECT_EQ(preferences.get<std::string>(filter_lists::kCookiesKey, ""), raw);
    }
    // A change made elsewhere shows.
    lists->setEnabled(true);
    EXPECT_TRUE(blocking->get_active());
}

TEST(BlockedChipSection, CountsAndOffersTheOtherChoice) {
    struct Case {
        int blocked;
        bool allowed;
        const char* sentence;
        const char* button;
    };
    const Case cases[] = {
        {1, false, "1 request was blocked on this page.", "Allow on this site"},
        {12, false, "12 requests were blocked on this page.", "Allow on this site"},
        {0, true, "Ads and trackers are allowed on this site.", "Block on this site"},
    };
    for (const auto& c : cases) {
        std::optional<bool> changed;
        bool closed = false;
        auto* section = Gtk::make_managed<BlockedChipSection>(
            c.blocked, c.allowed, [&](bool allow) { changed = allow; }, [&] { closed = true; });
        Gtk::Window window;
        window.set_child(*section);
        EXPECT_TRUE(showsLabel(*section, c.sentence)) << c.sentence;
        ASSERT_TRUE(buttonLabelled(*section, c.button)) << c.button;
        ASSERT_TRUE(section->button());
        g_signal_emit_by_name(section->button()->gobj(), "clicked");
        EXPECT_TRUE(closed);
        ASSERT_TRUE(runUntil([&] { return changed.has_value(); }));
        EXPECT_EQ(*changed, !c.allowed);
        window.destroy();
    }
    // Without a way to keep the decision, the section offers no button.
    auto* section = Gtk::make_managed<BlockedChipSection>(3, false, nullptr, [] {});
    Gtk::Window window;
    window.set_child(*section);
    EXPECT_FALSE(section->button());
    EXPECT_TRUE(showsLabel(*section, "To allow this site, open it in a normal window."));
    EXPECT_TRUE(showsLabel(*section, "3 requests were blocked on this page."));
    window.destroy();
}

}  // namespace
}  // namespace vesk
