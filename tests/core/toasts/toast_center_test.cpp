#include "core/toasts/announcement.h"
#include "core/toasts/toast_center.h"
#include "support/testing.h"

namespace vesk {
namespace {

using Kind = ToastCenter::Kind;
using testing::runUntil;
using testing::spin;

struct Spoken {
    std::vector<std::pair<std::string, int>> said;
    Spoken() {
        announcement::setSpeaker([this](const std::string& text, int priority) { said.emplace_back(text, priority); });
    }
    ~Spoken() { announcement::setSpeaker({}); }
};

std::vector<std::string> texts(ToastCenter& center) {
    std::vector<std::string> result;
    for (const auto& toast : center.toasts().get()) result.push_back(toast.text);
    return result;
}

TEST(ToastCenter, ShowsAtMostTwoAndEvictsTheOldestWhateverItsKind) {
    ToastCenter center;
    bool undone = false;
    center.show("error", Kind::error);
    center.show("second", Kind::info, std::nullopt, std::nullopt, {}, [&] { undone = true; });
    center.show("third");
    EXPECT_EQ(texts(center), (std::vector<std::string>{"third", "second"}));
    center.show("fourth");
    EXPECT_EQ(texts(center), (std::vector<std::string>{"fourth", "third"}));
    EXPECT_FALSE(center.undoLatest());
    EXPECT_FALSE(undone);
}

TEST(ToastCenter, FoldsRepeatedPlainToastsOnly) {
    Spoken spoken;
    ToastCenter center;
    auto first = center.show("Copied");
    EXPECT_EQ(center.show("Copied"), first);
    EXPECT_EQ(center.toasts().get().size(), 1u);
    EXPECT_EQ(spoken.said.size(), 1u);
    EXPECT_NE(center.show("Copied", Kind::error), first);
    EXPECT_EQ(center.toasts().get().size(), 2u);
    auto withAction = center.show("Copied", Kind::info, std::nullopt, "Open", [] {});
    EXPECT_NE(withAction, first);
}

TEST(ToastCenter, AdjustsKindIconAndSpokenText) {
    Spoken spoken;
    ToastCenter center;
    center.show("Tab closed", Kind::info, std::nullopt, std::nullopt, {}, [] {});
    EXPECT_EQ(center.toasts().get()[0].kind, Kind::undo);
    center.show("Failed", Kind::error, std::nullopt, std::nullopt, {}, [] {});
    const auto& error = center.toasts().get()[0];
    EXPECT_EQ(error.kind, Kind::error);
    EXPECT_EQ(error.icon, ToastCenter::Icon::symbol("exclamationmark.circle"));
    EXPECT_EQ(spoken.said[0], std::make_pair(std::string("Tab closed, Undo with Ctrl+Z"), 50));
    EXPECT_EQ(spoken.said[1], std::make_pair(std::string("Failed, Undo with Ctrl+Z"), 90));
    center.show("Plain");
    EXPECT_FALSE(center.toasts().get()[0].icon.has_value());
}

TEST(ToastCenter, TimedToastsLeaveOnTheirOwnAndErrorsStay) {
    ToastCenter center(0.05, 0.1);
    center.show("info");
    center.show("error", Kind::error);
    ASSERT_TRUE(runUntil([&] { return center.toasts().get().size() == 1; }, 2000));
    EXPECT_EQ(texts(center), std::vector<std::string>{"error"});
    spin(150);
    EXPECT_EQ(texts(center), std::vector<std::string>{"error"});
}

TEST(ToastCenter, PauseKeepsAtLeastHalfASecond) {
    auto clock = std::chrono::steady_clock::now();
    ToastCenter center(5, 8, [&] { return clock; });
    auto id = center.show("info");
    clock += std::chrono::milliseconds(4800);
    center.pause(id);
    spin(100);
    EXPECT_EQ(center.toasts().get().size(), 1u);
    auto resumedAt = std::chrono::steady_clock::now();
    center.resume(id);
    ASSERT_TRUE(runUntil([&] { return center.toasts().get().empty(); }, 3000));
    auto waited = std::chrono::steady_clock::now() - resumedAt;
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
}

TEST(ToastCenter, UndoLatestAndPerformRunTheirClosuresOnce) {
    ToastCenter center;
    std::vector<std::string> ran;
    center.show("older", Kind::undo, std::nullopt, std::nullopt, {}, [&] { ran.push_back("older"); });
    center.show("newer", Kind::undo, std::nullopt, std::nullopt, {}, [&] { ran.push_back("newer"); });
    EXPECT_TRUE(center.undoLatest());
    EXPECT_EQ(ran, std::vector<std::string>{"newer"});
    EXPECT_EQ(texts(center), std::vector<std::string>{"older"});

    auto id = center.show("act", Kind::sticky, std::nullopt, "Retry", [&] { ran.push_back("action"); });
    center.perform(id);
    center.perform(id);
    EXPECT_EQ(ran.back(), "action");
    EXPECT_EQ(ran.size(), 2u);
    auto plain = center.show("plain", Kind::sticky);
    center.perform(plain);
    EXPECT_EQ(texts(center), std::vector<std::string>{"older"});
}

}  // namespace
}  // namespace vesk
