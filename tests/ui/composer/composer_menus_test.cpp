// The note's two menus on their own over the real composer model: what each offers for the
// route shown, and what their actions change.
#include <gtest/gtest.h>

#include "composer_fixture.h"
#include "ui/composer/composer_menus.h"

namespace vesk {
namespace {

using RD = ComposerModel::RouteDisplay;

// Every label of a menu, with its sections' and submenus', in order.
std::vector<std::string> labels(const Glib::RefPtr<const Gio::MenuModel>& menu) {
    // Walks the menu depth first: an item's own label comes before those of its section, and its
    // section's before those of its submenu. An item with no label of its own, as a plain section
    // has, adds nothing itself but is still searched through its links.
    std::vector<std::string> out;
    for (int i = 0; i < menu->get_n_items(); ++i) {
        auto label = menu->get_item_attribute(i, Gio::MenuModel::Attribute::LABEL, Glib::VARIANT_TYPE_STRING);
        // An item without a string label gives an empty variant, so its pointer is tested before
        // the cast.
        if (label.gobj()) out.push_back(Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(label).get());
        for (auto link : {Gio::MenuModel::Link::SECTION, Gio::MenuModel::Link::SUBMENU}) {
            if (auto inner = menu->get_item_link(i, link)) {
                auto more = labels(inner);
                out.insert(out.end(), more.begin(), more.end());
            }
        }
    }
    return out;
}

// The labels of a menu button's menu; the button, in no window, goes.
std::vector<std::string> labelsOf(Gtk::MenuButton* button) {
    // The labels are copied into strings first, because the menu is reached through the button
    // that the next two calls let go.
    auto shown = labels(button->get_menu_model());
    // Sinking takes over the floating reference of a widget that no parent has claimed, so the
    // unref after it gives up a reference this function owns.
    g_object_ref_sink(button->gobj());
    g_object_unref(button->gobj());
    return shown;
}

// Compares whole labels, so "Access" is not found in a longer label that contains it.
bool has(const std::vector<std::string>& all, const std::string& label) {
    return std::find(all.begin(), all.end(), label) != all.end();
}

// Stands in for the note as the menus' host and counts how often they ask it to show the route's
// reason.
struct CountingNote : ComposerMenus::Host {
    virtual ~CountingNote() = default;
    int reasons = 0;
    void showRouteReason() override { ++reasons; }
};

// The menus keep working against the note and the base's workspace, so they are declared last and
// destroyed first.
class ComposerMenusTest : public ComposerFixture {
protected:
    CountingNote note;
    std::unique_ptr<ComposerMenus> menus;

    void SetUp() override {
        // The base fills in the agent and the two projects before the menus are built over the
        // same services.
        ComposerFixture::SetUp();
        auto& s = services();
        menus = std::make_unique<ComposerMenus>(
            note, composer(),
            ComposerMenusServices{s.router, s.access, s.allowWebsiteInteraction, s.projectLibrary, s.actions});
    }

    // Building the menu also brings the actions' states up to date with the task, which the last
    // test relies on when it throws the labels away.
    std::vector<std::string> optionsFor(const RD::Value& display) { return labelsOf(menus->optionsMenu(display)); }

    // For actions whose state is a string. The "websites" state is a boolean and would fail this
    // cast, so the test reads it on its own.
    std::string state(const std::string& action) {
        auto value = menus->actions()->get_action_state_variant(action);
        return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
    }
};

TEST_F(ComposerMenusTest, AddContextOffersEachChipNotYetAttachedAndAttachesIt) {
    ComposerChip offered = ComposerChip::link("https://example.com/notes", "Notes");
    offered.attached = false;
    ComposerChip attached = ComposerChip::link("https://example.com/guide", "Guide");
    attached.attached = true;
    composer().setChips({offered, attached});
    auto shown = labelsOf(menus->attachmentMenu());
    EXPECT_TRUE(has(shown, "Attach " + offered.label())) << offered.label();
    EXPECT_FALSE(has(shown, "Attach " + attached.label())) << "an attached chip is not offered again";
    EXPECT_FALSE(has(shown, "Drop a link or file into your message"));

    // The action takes the chip's id as its parameter. The chips are read again afterwards, as the
    // local offered copy does not change.
    menus->actions()->activate_action("attach", Glib::Variant<Glib::ustring>::create(offered.id()));
    auto chips = composer().chips.get();
    auto now =
        std::find_if(chips.begin(), chips.end(), [&](const ComposerChip& chip) { return chip.id() == offered.id(); });
    ASSERT_NE(now, chips.end());
    EXPECT_TRUE(now->attached);

    // Compares the whole list, so the hint must be the menu's sole label once the one chip left is
    // attached.
    composer().setChips({attached});
    EXPECT_EQ(labelsOf(menus->attachmentMenu()), std::vector<std::string>{"Drop a link or file into your message"})
        << "with nothing to offer or point at, the menu says what can be done";
}

TEST_F(ComposerMenusTest, TaskOptionsOfferWhatTheRouteShownAllows) {
    // Both displays allow a deeper search; they differ in searchingDeeper alone, so that flag must
    // be what hides "Search deeper" in the fourth case.
    RD::Clarify deeper{.message = "Which one?", .canSearchDeeper = true};
    RD::Clarify searching{.message = "Which one?", .searchingDeeper = true, .canSearchDeeper = true};
    struct Case {
        const char* what;
        RD::Value display;
        bool projectsAvailable;
        std::vector<std::string> shown, hidden;
    };
    // Taken from the model, so the table follows the wording the composer uses.
    const std::string answer = composer().answerWithoutProjectTitle();
    const Case cases[] = {
        {"idle",
         RD::Idle{},
         true,
         {"New thread", "Agent", "Access", "Send and open thread"},
         {"Why this destination?", "Destination"}},
        {"a page with its reason",
         RD::Page{"A page", "https://example.com/", "You are reading it."},
         true,
         {"Why this destination?", "Agent", "Send and open thread"},
         {"Access", "New thread", "Destination"}},
        {"asking which project", deeper, true, {"Destination", "Search deeper", answer}, {"Anywhere"}},
        {"already searching deeper", searching, true, {"Destination", answer}, {"Search deeper"}},
        {"no project to route to", deeper, false, {"Destination", "Anywhere"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& library = workspace->projectLibrary();
        std::set<std::string> available;
        if (c.projectsAvailable)
            for (const auto& project : library.projects.get()) available.insert(project.path);
        // Set anew for each case, since the library is shared by the whole table. The last case
        // leaves the set empty, which is what brings "Anywhere" into the menu.
        library.availableProjectIDs.set(available);
        auto shown = optionsFor(c.display);
        for (const auto& label : c.shown) EXPECT_TRUE(has(shown, label)) << label;
        for (const auto& label : c.hidden) EXPECT_FALSE(has(shown, label)) << label;
    }
}

TEST_F(ComposerMenusTest, TheActionsChangeTheTaskAndFollowItWhenTheMenuIsBuilt) {
    auto& actions = *menus->actions();
    // Each change goes in through the action group, as a menu item's would, and is read back from
    // the model or service that holds the value.
    actions.change_action_state("agent", Glib::Variant<Glib::ustring>::create("codex"));
    EXPECT_EQ(composer().provider(), AgentProvider::codex);
    actions.change_action_state("access", Glib::Variant<Glib::ustring>::create("projectWrite"));
    EXPECT_EQ(services().access.get(), AgentAccess::projectWrite);
    actions.change_action_state("websites", Glib::Variant<bool>::create(true));
    EXPECT_TRUE(services().allowWebsiteInteraction.get());
    actions.activate_action("why");
    EXPECT_EQ(note.reasons, 1);

    // Changed elsewhere, the menu shows the task as it now is.
    composer().setProvider(AgentProvider::claude);
    composer().setAccess(AgentAccess::readOnly);
    services().allowWebsiteInteraction.set(false);
    // Called for its effect on the actions: the three values set just above reach their states
    // when the menu is built.
    optionsFor(RD::Idle{});
    EXPECT_EQ(state("agent"), "claude");
    EXPECT_EQ(state("access"), "readOnly");
    EXPECT_FALSE(
        Glib::VariantBase::cast_dynamic<Glib::Variant<bool>>(actions.get_action_state_variant("websites")).get());
    EXPECT_TRUE(actions.get_action_enabled("agent")) << "no thread continued: the agent may change";
    // No text was set in this test, so there is no task for the action to send.
    EXPECT_FALSE(actions.get_action_enabled("sendOpen")) << "nothing to send";
}

}  // namespace
}  // namespace vesk
