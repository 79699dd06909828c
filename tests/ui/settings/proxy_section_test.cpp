// The General pane's proxy section: the choice stored as made, an address that is no proxy's
// refused with a note and nothing stored, and the section in light and dark.

#include <gtest/gtest.h>

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "core/files/preferences.h"
#include "core/network/proxy_choice.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "ui/design/appearance_settings.h"
#include "ui/settings/proxy_section.h"
#include "ui/settings/setting_form.h"

namespace vesk {
namespace {

using testing::runUntil;

class ProxySection : public ::testing::Test {
protected:
    void show() {
        window.set_default_size(560, 600);
        form = Gtk::make_managed<SettingsForm>();
        proxy_section::add(*form, preferences);
        window.set_child(*form);
        window.present();
    }
    ~ProxySection() override { window.destroy(); }

    Gtk::CheckButton& radio(const std::string& label) {
        for (auto* button : testing::all<Gtk::CheckButton>(*form))
            if (button->get_label().raw() == label) return *button;
        ADD_FAILURE() << "no radio " << label;
        return *testing::all<Gtk::CheckButton>(*form).front();
    }
    Gtk::Entry& entry(int index) { return *testing::all<Gtk::Entry>(*form).at(static_cast<std::size_t>(index)); }
    void type(int index, const std::string& text) {
        entry(index).set_text(text);
        g_signal_emit_by_name(entry(index).gobj(), "activate");
    }
    std::string problem() {
        for (auto* label : testing::all<Gtk::Label>(*form))
            if (label->get_visible() && label->get_text().raw().find("address") != std::string::npos)
                return label->get_text();
        return "";
    }

    testing::TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    Gtk::Window window;
    SettingsForm* form = nullptr;
};

TEST_F(ProxySection, StoresTheChoiceAndRefusesAnAddressThatIsNoProxys) {
    show();
    EXPECT_TRUE(radio("Use the system\u2019s proxy settings").get_active());
    EXPECT_FALSE(entry(0).get_sensitive()) << "the address waits for a manual choice";

    radio("Manual proxy").set_active(true);
    EXPECT_TRUE(entry(0).get_sensitive());
    EXPECT_FALSE(preferences.contains(ProxyChoice::kModeKey)) << "manual without an address stores nothing";
    EXPECT_EQ(problem(), proxy_section::addressProblem(""));
    type(0, "proxy.example.com");
    EXPECT_EQ(problem(), proxy_section::addressProblem("proxy.example.com"));
    EXPECT_FALSE(preferences.contains(ProxyChoice::kModeKey));

    type(1, "localhost, *.lan");
    type(0, "127.0.0.1:3128");
    EXPECT_EQ(problem(), "");
    EXPECT_EQ(ProxyChoice::read(preferences),
              (ProxyChoice{ProxyChoice::Mode::manual, "http://127.0.0.1:3128", {"localhost", "*.lan"}}));

    radio("No proxy").set_active(true);
    EXPECT_EQ(ProxyChoice::read(preferences).mode, ProxyChoice::Mode::none);
    EXPECT_FALSE(entry(0).get_sensitive());
}

TEST_F(ProxySection, ShowsTheStoredChoiceInLightAndDark) {
    ProxyChoice{ProxyChoice::Mode::manual, "socks5://127.0.0.1:1080", {"localhost"}}.write(preferences);
    show();
    EXPECT_TRUE(radio("Manual proxy").get_active());
    EXPECT_EQ(entry(0).get_text(), "socks5://127.0.0.1:1080");
    EXPECT_EQ(entry(1).get_text(), "localhost");
    ASSERT_TRUE(runUntil([&] { return form->get_width() > 0; }));
    testing::render(*form, testing::screenshotPath("settings-proxy-light.png"));
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    testing::spin(100);
    testing::render(*form, testing::screenshotPath("settings-proxy-dark.png"));
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk
