/*
 * Checks how facts about a pointed element become records, how the folders holding its pictures
 * are swept and recognised, and how a crop box is worked out around it. One set of facts with
 * deliberate flaws feeds the parsing and JSON tests, which then alter copies of the result. The
 * sweep test works on a real temporary folder and its sweeps build on each other, while the
 * picture and crop tests compute from paths and numbers alone.
 */
#include <chrono>
#include <fstream>

#include "core/pointing/crop_frame.h"
#include "core/pointing/drafts.h"
#include "core/pointing/pointed_element.h"
#include "support/testing.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

// Mixes good values with ones that must be dropped: a style of three parts, a style whose value is
// a number, an empty text and a viewport without a height. The expected values below depend on
// exactly these flaws.
Json facts() {
    return Json::parse(R"j({"rect":[10,20,120,32],"radius":6,"label":"button#buy","tag":"button","role":"button",
        "path":":root > body:nth-of-type(1) > button:nth-of-type(1)","name":"Buy","text":"",
        "styles":[["display","block"],["a","b","c"],["width",3],["color","red"]],
        "locator":"getByRole('button', { name: 'Buy' })","viewport":[1280],"url":"http://localhost:5173/shop"})j");
}

TEST(PointedElement, ComesFromTheKitsFacts) {
    auto element = PointedElement::fromFacts(facts(), 2);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->index, 2);
    // The facts carry no id, so fromFacts makes one; 36 is the length of a UUID with its hyphens.
    EXPECT_EQ(element->id.size(), 36u);
    EXPECT_EQ(element->viewportWidth, 1280);
    EXPECT_EQ(element->viewportHeight, 0);
    EXPECT_EQ(element->rect, (PageRect{10, 20, 120, 32}));
    EXPECT_EQ(element->name, "Buy");
    EXPECT_FALSE(element->text);  // "" reads as none
    ASSERT_EQ(element->styles.size(), 2u);
    EXPECT_EQ(element->styles[1], (PointedElement::Style{"color", "red"}));
    EXPECT_EQ(element->selectorLabel, "button#buy");
    EXPECT_EQ(element->cornerRadius, 6);

    // A rect needs four numbers and the path must not be empty. These fail the whole element,
    // unlike a bad style, which is merely left out.
    for (const char* broken : {R"({"rect":[1,2,3],"path":"x"})", R"({"rect":[1,2,3,4],"path":""})",
                               R"({"rect":[1,2,"3",4],"path":"x"})", R"([1,2])"})
        EXPECT_FALSE(PointedElement::fromFacts(Json::parse(broken), 1)) << broken;
    // A hover is more lenient: the numeric label and the missing tag both fall back to a default
    // word, while the missing role stays empty.
    auto bare = PointHover::fromScript(Json::parse(R"({"rect":[1,2,3,4],"path":"p","label":5})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->label, "element");
    EXPECT_EQ(bare->tag, "element");
    EXPECT_FALSE(bare->role);
}

TEST(PointedElement, RoundTripsThroughJsonAndRequiresItsKeys) {
    auto element = *PointedElement::fromFacts(facts(), 1);
    element.source = SourceRef{"src/Buy.tsx", 12, 3, "BuyButton", SourceRef::Method::reactDebugSource};
    element.candidates = {SourceRef{"a.tsx", 1, std::nullopt, std::nullopt, SourceRef::Method::gitGrep}};
    // The space shows that the path is percent-encoded on its way into a file URL and decoded on
    // the way back, or the round trip would not compare equal.
    element.imageURL = "/tmp/Drafts/x y/element-1.png";
    element.path = ":root";
    Json json = element;
    EXPECT_EQ(json["rect"], Json::parse("[[10,20],[120,32]]"));
    EXPECT_EQ(json["imageURL"], "file:///tmp/Drafts/x%20y/element-1.png");
    EXPECT_EQ(json["source"]["method"], "reactDebugSource");
    EXPECT_FALSE(json.contains("text"));
    EXPECT_EQ(json.get<PointedElement>(), element);

    Json minimal = json;
    for (const char* key : {"role", "name", "text", "source", "component", "imageURL", "projectID", "path"}) minimal.erase(key);
    EXPECT_NO_THROW(minimal.get<PointedElement>());
    // Each key is taken from a fresh full copy, so a throw can only come from that one key.
    for (const char* key : {"candidates", "textWithheld", "id", "viewport"}) {
        Json missing = json;
        missing.erase(key);
        EXPECT_ANY_THROW(missing.get<PointedElement>()) << key;
    }
    Json badMethod = json;
    badMethod["source"]["method"] = "guess";
    EXPECT_ANY_THROW(badMethod.get<PointedElement>());
}

void touch(const std::filesystem::path& folder, std::chrono::seconds age) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "element-1.png") << "png";
    // Must come last: creating the picture updates the folder's own modification time and would
    // undo the age.
    std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - age);
}

TEST(PointedElementDrafts, SweepsOnlyUnkeptUUIDFoldersOldEnough) {
    testing::TempFolder root;
    const std::string recent = "11111111-1111-4111-8111-111111111111", old = "22222222-2222-4222-8222-222222222222",
                      kept = "33333333-3333-4333-8333-333333333333";
    touch(root / recent, 10s);
    touch(root / old, 60s);
    touch(root / kept, 60s);
    touch(root / "notes", 600s);
    auto now = std::chrono::system_clock::now();
    // With a least age of 30 seconds, the 10 second folder is too new and only the unkept 60
    // second one goes.
    pointed_element_drafts::sweepNow(root.path(), {kept}, 30, now);
    EXPECT_TRUE(std::filesystem::exists(root / recent));
    EXPECT_FALSE(std::filesystem::exists(root / old));
    EXPECT_TRUE(std::filesystem::exists(root / kept));
    EXPECT_TRUE(std::filesystem::exists(root / "notes"));
    // With age 0 and nothing kept, both remaining UUID folders go; the oldest folder stays because
    // its name is no UUID.
    pointed_element_drafts::sweepNow(root.path(), {}, 0, now);
    EXPECT_FALSE(std::filesystem::exists(root / recent));
    EXPECT_FALSE(std::filesystem::exists(root / kept));
    EXPECT_TRUE(std::filesystem::exists(root / "notes"));
    pointed_element_drafts::sweepNow(root / "absent", {}, 0, now);  // no folder: nothing happens
}

TEST(PointedElementDrafts, KnowsElementPictures) {
    std::filesystem::path drafts = "/data/Vesk/Drafts";
    const std::string id = "11111111-1111-4111-8111-111111111111";
    EXPECT_TRUE(pointed_element_drafts::isElementPicture(drafts / id / "element-3.png", drafts));
    EXPECT_FALSE(pointed_element_drafts::isElementPicture(drafts / id / "element-.png", drafts));
    EXPECT_FALSE(pointed_element_drafts::isElementPicture(drafts / id / "secret.png", drafts));
    EXPECT_FALSE(pointed_element_drafts::isElementPicture(drafts / "notes" / "element-1.png", drafts));
    EXPECT_FALSE(pointed_element_drafts::isElementPicture("/home/me/.ssh" / std::filesystem::path(id) / "element-1.png", drafts));
    // Starts inside the drafts folder but resolves to /data/Vesk/element-1.png, which lies outside
    // it.
    EXPECT_FALSE(pointed_element_drafts::isElementPicture(drafts / id / ".." / ".." / "element-1.png", drafts));
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(CropFrame, AddsAMarginStaysInTheViewAndCapsTheWidth) {
    // A margin of 12 on each side turns 100 × 40 into 124 × 64, and two pixels per unit give 248 ×
    // 128.
    auto small = CropFrame::of({100, 100, 100, 40}, 1, 1280, 800);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->box, (PageRect{88, 88, 124, 64}));
    EXPECT_EQ(small->pixelWidth, 248);
    EXPECT_EQ(small->pixelHeight, 128);
    // Doubling the 924 wide box would give 1848 pixels, so the cap of 1200 applies and the height
    // shrinks in proportion.
    auto wide = CropFrame::of({100, 100, 900, 100}, 1, 1280, 800);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->pixelWidth, 1200);
    EXPECT_EQ(wide->pixelHeight, 161);  // 1200 × 124 ÷ 924
    // At zoom 2 the rect covers 100 × 40 in the view. The margin moves its far edges to 112 and
    // 52, and the near edges are cut off at 0.
    auto zoomed = CropFrame::of({0, 0, 50, 20}, 2, 1280, 800);
    ASSERT_TRUE(zoomed);
    EXPECT_EQ(zoomed->box, (PageRect{0, 0, 112, 52}));
    // Nothing of these two lies in the view: one starts right of 1280, the other ends at -138 even
    // with its margin.
    EXPECT_FALSE(CropFrame::of({2000, 100, 50, 50}, 1, 1280, 800));
    EXPECT_FALSE(CropFrame::of({100, -200, 50, 50}, 1, 1280, 800));
}

}  // namespace
}  // namespace vesk
