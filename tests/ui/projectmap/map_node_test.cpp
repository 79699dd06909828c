// A map node on its own: what it is built of for its tier, what its dressing writes, and that a
// dressing it already shows writes nothing.
#include "ui/projectmap/map_node.h"

#include <gtest/gtest.h>

#include "support/widget_tree.h"

namespace vesk {
namespace {

// The fields are the same at each call, so two projects of one tier dress alike and a test changes
// just the field it is about.
ProjectNode project(MapTier tier) {
    ProjectNode node;
    node.id = "/src/atlas";
    node.name = "atlas";
    node.tier = tier;
    node.monogram = "A";
    node.age = "2d";
    return node;
}

TEST(MapNode, EachTierIsBuiltOfItsOwnPartsAndBuiltAgainWhenItChanges) {
    struct Case {
        MapTier tier;
        const char* cssClass;
        bool dot, seal;
    };
    MapNode node(std::make_unique<Gtk::Button>());
    // One node goes through all the tiers, so the parts of the tier before have to go as well as
    // new ones come. The label is first and last: on the way back the seal must vanish and the dot
    // return.
    for (const Case& c : {Case{MapTier::label, "label", true, false}, Case{MapTier::card, "card", false, true},
                          Case{MapTier::lit, "lit", false, true}, Case{MapTier::label, "label", true, false}}) {
        EXPECT_TRUE(node.dress(project(c.tier), c.tier, false, {}, Date{})) << c.cssClass;
        EXPECT_TRUE(node.button().has_css_class(c.cssClass)) << c.cssClass;
        for (const char* other : {"label", "card", "lit"}) {
            EXPECT_EQ(node.button().has_css_class(other), std::string(other) == c.cssClass)
                << c.cssClass << " " << other;
        }
        EXPECT_EQ(node.dot() != nullptr, c.dot) << c.cssClass;
        EXPECT_EQ(node.seal() != nullptr, c.seal) << c.cssClass;
    }
}

TEST(MapNode, ADressingItAlreadyShowsWritesNothingAndAnotherWritesItsMarks) {
    MapNode node(std::make_unique<Gtk::Button>());
    ProjectNode atlas = project(MapTier::card);
    MapNode::Dressing plain;
    EXPECT_TRUE(node.dress(atlas, MapTier::card, false, plain, Date{}));
    // dress answers whether it wrote something; the same project, tier and dressing as before give
    // false.
    EXPECT_FALSE(node.dress(atlas, MapTier::card, false, plain, Date{})) << "unchanged";

    MapNode::Dressing found = plain;
    found.marks = {{0, 3}};
    found.current = true;
    found.route = "route-best";
    EXPECT_TRUE(node.dress(atlas, MapTier::card, true, found, Date{}));
    for (const char* mark : {"match", "current", "route-best"}) EXPECT_TRUE(node.button().has_css_class(mark)) << mark;
    auto* name = vesk::testing::first<Gtk::Label>(node.button());
    ASSERT_TRUE(name);
    EXPECT_NE(name->get_label().raw().find("<span weight=\"bold\""), std::string::npos)
        << "the marked letters are bold";
    // get_text leaves the markup out, so marking letters must not change what is read.
    EXPECT_EQ(name->get_text(), "atlas");

    // The route is still set in the dressing; lifting alone has to take its class off the button.
    found.lifted = true;
    EXPECT_TRUE(node.dress(atlas, MapTier::card, true, found, Date{}));
    EXPECT_FALSE(node.button().has_css_class("route-best")) << "a carried node wears no route mark";

    ProjectNode renamed = atlas;
    // The dressing is the same as in the call before, so this true can come from the project
    // alone.
    renamed.age = "3d";
    EXPECT_TRUE(node.dress(renamed, MapTier::card, true, found, Date{})) << "the project changed";
}

}  // namespace
}  // namespace vesk
