// Pointing from the note on its own, over a real workspace, a window of fake pages and a picker that
// records what it is asked: where the note can point from, a pointing the page's move ends, the
// element limit, and which pictures a sweep keeps.
#include "core/composer/composer_pointing.h"

#include <gtest/gtest.h>

#include "core/base/identifiers.h"
#include "core/composer/note_parts.h"
#include "support/testing.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::runUntil;

// Runs ComposerPointing with a picker that only counts its begins and records the notify flag of
// each end. ChipNote is the host of both the attachments and the pointing and refers to the
// fixture's chip list, so all of them and the test see one list. A test sets the published fields,
// calls the pointing, then reads isPointing, the picker's record, the chips or the drafts folder.
// The picker never hands over elements by itself, so a test that needs them passes them to
// receivePointed.
struct RecordingPicker : PointPicker {
    int begun = 0;
    std::vector<bool> ended;  // whether each end told its listeners
    void begin(const TabPointer&, int, const std::vector<PointedElement>&) override { ++begun; }
    void end(bool notify) override { ended.push_back(notify); }
};

// A note whose chips are the test's list.
struct ChipNote : ComposerAttachments::Host, ComposerPointing::Host {
    // A reference, not a copy: the list must outlive the note, which the fixture ensures by
    // declaring it first.
    Published<std::vector<ComposerChip>>& chips;
    TabPointer page;
    int summoned = 0;
    explicit ChipNote(Published<std::vector<ComposerChip>>& list) : chips(list) {}
    const std::vector<ComposerChip>& chipList() const override { return chips.get(); }
    void setChipList(std::vector<ComposerChip> value) override { chips.set(std::move(value)); }
    TabPointer attachmentPage() const override { return page; }
    void summonForElement() override { ++summoned; }
    // Works on a copy and sets the result, so the change goes through the published value like any
    // other. Chips are matched by id, and an unknown id leaves the list as it was.
    void removeChip(const ComposerChip& chip) override {
        auto list = chips.get();
        std::erase_if(list, [&](const ComposerChip& each) { return each.id() == chip.id(); });
        chips.set(list);
    }
};

// A new id on each call keeps two elements distinct even though their tag and page are equal. The
// sweep test also uses the id as the name of the element's picture folder.
PointedElement element() {
    PointedElement pointed;
    pointed.id = newUUID();
    pointed.tag = "button";
    pointed.pageURL = "https://docs.example/";
    return pointed;
}

// Members are built from top to bottom and destroyed in reverse, so the order here matters: the
// published state comes first, then the drafts, the note and the attachments, and last the
// pointing that is given them all. Moving the pointing up would hand it members not yet
// constructed.
class ComposerPointingTest : public testing::RouteFields {
protected:
    Published<ComposerPresentation> presentation{ComposerPresentation::floating};
    Published<std::vector<ComposerChip>> chips;
    Published<std::optional<ComposerSentTask>> lastSend;
    Published<bool> pickerOpen{false};
    Published<std::optional<std::string>> openElementID;
    Published<std::int64_t> focusRequest{0};
    Published<bool> isPointing{false};
    std::shared_ptr<DevServerFacts> devServers = std::make_shared<DevServerFacts>();
    ComposerPointing::Clock clock = [] { return now(); };
    fs::path drafts = h.temp / "drafts";

    ComposerDrafts kept;
    ChipNote note{chips};
    ComposerAttachments attachments{note};
    ComposerPointing pointing{note,
                              {presentation, chips, lastSend, pickerOpen, openElementID, focusRequest, attachments,
                               kept, route, front, devServers, clock},
                              {workspace->inputFilter(), drafts, isPointing, workspace->hub()}};
    // Borrowed: the pointing owns the picker, so this pointer is good only while the pointing
    // keeps that same picker.
    RecordingPicker* picker = nullptr;

    void SetUp() override {
        auto recording = std::make_unique<RecordingPicker>();
        // The address must be taken before the move, which leaves the unique_ptr null.
        picker = recording.get();
        pointing.picker = std::move(recording);
    }

    // A picture folder last changed an hour ago, old enough to be swept.
    void oldFolder(const std::string& id) {
        fs::create_directories(drafts / id);
        // The time is set after the folder is made, because creating it stamps it with the
        // present.
        fs::last_write_time(drafts / id, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
};

TEST_F(ComposerPointingTest, PointsOnlyFromTheFloatingNoteOverAPage) {
    testing::Window privateWindow{"docs", {}, "docs", BrowsingMode::private_};
    struct Case {
        const char* name;
        ComposerPresentation shown;
        std::shared_ptr<BrowserModel> window;
        bool points;
    };
    // The private window is paired with the floating note, so in that case it is the window that
    // forbids pointing and not the presentation.
    const Case cases[] = {
        {"the floating note", ComposerPresentation::floating, window.model, true},
        {"the docked note", ComposerPresentation::docked, window.model, false},
        {"the start page's note", ComposerPresentation::startPage, window.model, false},
        {"a private window", ComposerPresentation::floating, privateWindow.model, false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        presentation.set(each.shown);
        front = each.window;
        EXPECT_EQ(pointing.canPoint(), each.points);
        // Called even where canPoint is false, so pointAt itself has to refuse and leave the
        // picker alone.
        pointing.pointAt();
        EXPECT_EQ(isPointing.get(), each.points);
        EXPECT_EQ(picker->begun, each.points ? 1 : 0);
        // Runs in all four cases, though only the first has a pointing to end. The begin count is
        // reset for the next case while the ends pile up, so the check after the loop sees one
        // end, with notify false.
        pointing.cancel();
        picker->begun = 0;
    }
    EXPECT_EQ(picker->ended, std::vector<bool>{false}) << "only the pointing under way was cancelled";
}

TEST_F(ComposerPointingTest, APageThatMovesEndsThePointingAndItsElementsJoinTheNote) {
    // Both are opened beforehand to show that starting to point closes the picker and the open
    // element.
    pickerOpen.set(true);
    openElementID.set("open");
    pointing.pointAt();
    ASSERT_TRUE(isPointing.get());
    EXPECT_FALSE(pickerOpen.get());
    EXPECT_EQ(openElementID.get(), std::nullopt);

    window.tab("docs")->url.set("https://docs.example/next");
    // The reaction to the new address may come later than the set, so the test waits for it. This
    // end notifies, unlike a cancel, so that elements already picked are not lost.
    ASSERT_TRUE(runUntil([&] { return !picker->ended.empty(); }));
    EXPECT_EQ(picker->ended, std::vector<bool>{true}) << "the picker tells what it had";

    PointedElement pointed = element();
    std::int64_t focus = focusRequest.get();
    // The same element is passed twice and attached once, by its id. The focus count was read just
    // before, so it must rise by one for the whole delivery and not once per element.
    pointing.receivePointed({pointed, pointed});
    EXPECT_FALSE(isPointing.get());
    EXPECT_EQ(focusRequest.get(), focus + 1) << "the note takes the focus back";
    ASSERT_EQ(attachments.pointedElements().size(), 1u) << "an element is attached once";
    EXPECT_EQ(attachments.pointedElements()[0].id, pointed.id);
}

TEST_F(ComposerPointingTest, PointingStopsAtThreeElements) {
    // Three elements with different ids fill the note, so pointAt must not start the picker at
    // all.
    chips.set({ComposerChip::element(element()), ComposerChip::element(element()), ComposerChip::element(element())});
    pointing.pointAt();
    EXPECT_FALSE(isPointing.get());
    EXPECT_EQ(picker->begun, 0);
}

TEST_F(ComposerPointingTest, ASweepKeepsThePicturesOfTheNoteAndTheLastSend) {
    PointedElement inNote = element(), inSend = element(), unused = element();
    // All three folders are equally old, so age cannot be what spares two of them; only the note's
    // chips and the last send's draft can.
    for (const auto& each : {inNote, inSend, unused}) oldFolder(each.id);
    chips.set({ComposerChip::element(inNote)});
    ComposerSentTask sent;
    sent.draft.chips = {ComposerChip::element(inSend)};
    lastSend.set(sent);

    pointing.sweepPictures();
    // The sweep may finish after the call returns, so the test waits until the unused folder is
    // gone before it looks at the other two.
    ASSERT_TRUE(runUntil([&] { return !fs::exists(drafts / unused.id); }));
    EXPECT_TRUE(fs::exists(drafts / inNote.id));
    EXPECT_TRUE(fs::exists(drafts / inSend.id));
}

}  // namespace
}  // namespace vesk
