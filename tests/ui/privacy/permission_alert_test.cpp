/*
 * Checks the dialog that asks whether a site may use something such as the camera: what it shows,
 * and that it gives one answer however it ends. A table of actions drives a fresh dialog each
 * time, and the callback appends to a list that is compared with the expected response and
 * remember flag. A dialog destroyed while still open is checked separately, and a last test draws
 * it in light and dark.
 */
#include <gtest/gtest.h>

#include "support/rendering.h"
#include "support/testing.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"
#include "ui/design/appearance_settings.h"
#include "ui/privacy/permission_alert.h"

namespace vesk {
namespace {

using Response = PermissionAlertResponse;

const PermissionAlert kAlert{"r1", "Allow 127.0.0.1:8080 to use your camera?",
                             "You can change this in Settings \u203a Privacy.", "Remember for 127.0.0.1:8080"};

struct Answer {
    Response response;
    bool remember;
};

TEST(PermissionAlertDialog, ShowsTheQuestionAndAnswersOnce) {
    Gtk::Window parent;
    parent.set_default_size(500, 300);
    parent.present();
    struct Case {
        const char* name;
        std::function<void(PermissionAlertDialog&)> act;
        std::optional<Response> response;
        bool remember;
    };
    // Responses 1 and 2 stand for the allow and don't allow buttons. Closing and Escape must come
    // out as a denial.
    const std::vector<Case> cases{
        {"allow, remembered",
         [](PermissionAlertDialog& d) {
             d.remember().set_active(true);
             d.dialog().response(1);
         },
         Response::allow, true},
        {"don't allow", [](PermissionAlertDialog& d) { d.dialog().response(2); }, Response::deny, false},
        // Put away, the dialog says no and keeps nothing: asked again, it could never go.
        {"closed by the window", [](PermissionAlertDialog& d) { d.dialog().close(); }, Response::deny, false},
        {"escape, the check ticked",
         [](PermissionAlertDialog& d) {
             // Ticked on purpose: the expected remember flag is false, so a tick must not outlive
             // a dialog that was put away.
             d.remember().set_active(true);
             testing::xdotoolLive(d.dialog(), "key Escape");
         },
         Response::deny, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the dialog, so the list the callback writes to still exists when the
        // dialog is destroyed.
        std::vector<Answer> answers;
        auto alert = std::make_unique<PermissionAlertDialog>(parent, kAlert, [&](Response r, bool remember) {
            answers.push_back({r, remember});
        });
        // The action needs a dialog that is on screen, above all the key press, which goes to the
        // live window.
        ASSERT_TRUE(testing::runUntil([&] { return alert->dialog().get_mapped(); }));
        EXPECT_TRUE(alert->dialog().get_modal());
        EXPECT_EQ(alert->dialog().get_transient_for(), &parent);
        auto texts = testing::labelTexts(alert->dialog());
        for (const char* text : {"Allow 127.0.0.1:8080 to use your camera?", "You can change this in Settings \u203a Privacy.",
                                 "Remember for 127.0.0.1:8080", "Allow", "Don\u2019t Allow"}) {
            EXPECT_TRUE(testing::showsLabel(alert->dialog(), text)) << text;
        }
        // Remembering starts switched off in each new dialog, so only the user's own tick can turn
        // it on.
        EXPECT_FALSE(alert->remember().get_active());
        c.act(*alert);
        ASSERT_TRUE(testing::runUntil([&] { return !answers.empty(); }));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].response, c.response);
        EXPECT_EQ(answers[0].remember, c.remember);
        // Destroying the dialog reports an answer only if none was given, so the list must stay at
        // one.
        alert.reset();
        EXPECT_EQ(answers.size(), 1u) << "an answered dialog ends once";
    }
    std::vector<Answer> answers;
    auto open = std::make_unique<PermissionAlertDialog>(parent, kAlert, [&](Response r, bool remember) {
        answers.push_back({r, remember});
    });
    // The answer has to arrive during the destruction itself, as the main loop does not run before
    // the check.
    open.reset();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].response, Response::other) << "ending an open dialog answers nothing";
    // Answered dialogs go after their signal: only the parent stays.
    EXPECT_TRUE(testing::runUntil([] { return g_list_model_get_n_items(gtk_window_get_toplevels()) == 1; }));
}

TEST(PermissionAlertDialog, LightAndDark) {
    Gtk::Window parent;
    parent.set_default_size(600, 400);
    parent.present();
    for (bool dark : {false, true}) {
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = dark});
        // A copy, as the shared alert is constant; the added sentence makes the text longer for
        // the pictures.
        PermissionAlert framed = kAlert;
        framed.informative = "It is part of the page on meet.example. " + framed.informative;
        // Destroyed at the end of each pass while still open; the callback ignores the answer that
        // follows from it.
        PermissionAlertDialog alert(parent, framed, [](Response, bool) {});
        ASSERT_TRUE(testing::runUntil([&] { return testing::drawsSomething(alert.dialog()); }, 20000));
        testing::render(alert.dialog(), testing::screenshotPath(dark ? "permission-alert-dark.png" : "permission-alert-light.png"));
    }
    AppearanceSettings::shared().setOverride(std::nullopt);
}

}  // namespace
}  // namespace vesk
