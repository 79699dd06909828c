// Pointing at an element end to end: a real window over a localhost page, the real pointer moved
// and pressed by xdotool, the picker's boxes on the page overlay, and the fake claude receiving the
// element with the task.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/shell/shell_fixture.h"
#include "core/agents/fake_tools.h"
#include "core/composer/composer_model.h"
#include "ui/design/appearance_settings.h"
#include "ui/pageoverlay/page_overlay_view.h"
#include "ui/composer/composer_note.h"
#include "ui/wall/composer_note_layer.h"
#include "web/tab/web_tab.h"
#include "support/local_server.h"
#include "support/rendering.h"
#include "support/widget_tree.h"
#include "support/xdotool.h"

namespace vesk {
namespace {

using testing::runUntil;

const char* kShop = R"html(<!DOCTYPE html><title>Shop</title>
<body style="margin:0;background:%BACKGROUND%">
<button id="buy" style="position:absolute;left:100px;top:100px;width:120px;height:32px">Buy</button>
<button id="later" style="position:absolute;left:300px;top:100px;width:120px;height:32px">Later</button>
</body>)html";

class PointingShell : public testing::ShellFixture {
protected:
    fake_tools::Harness h;
    testing::LocalServer server;

    void TearDown() override { AppearanceSettings::shared().setOverride(std::nullopt); }

    void serve(const std::string& path, const std::string& background) {
        std::string html = kShop;
        html.replace(html.find("%BACKGROUND%"), 12, background);
        server.route(path, {200, "text/html; charset=utf-8", html});
    }
    Gtk::Window* shown = nullptr;
    void xdotool(const std::string& actions) { testing::xdotool(*shown, actions); }
    // Pointer to a point of the page, in CSS pixels, as xdotool actions in window coordinates.
    std::string to(WebKitWebView* view, Gtk::Window& window, double x, double y) {
        graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y)), out;
        EXPECT_TRUE(gtk_widget_compute_point(GTK_WIDGET(view), GTK_WIDGET(window.gobj()), &in, &out));
        return "mousemove --window %1 " + std::to_string(static_cast<int>(out.x)) + " " + std::to_string(static_cast<int>(out.y));
    }
    static const PageOverlayView::Box* hoverBox(PageOverlayView* overlay) {
        if (!overlay) return nullptr;
        for (const auto& box : overlay->boxes())
            if (std::holds_alternative<PageOverlayView::Box::Hover>(box.style)) return &box;
        return nullptr;
    }
};

TEST_F(PointingShell, ThePointerPicksAButtonThatTheTaskCarriesToClaude) {
    serve("/shop", "#ffffff");
    serve("/night", "#101010");
    writeSession({{""}});
    auto delegate = launchWithAgents(h, "@input\n@replay claude-stream-json.jsonl\n");
    WorkspaceModel& workspace = delegate->workspace();
    const AgentProject project = workspace.projectLibrary().projects.get().front();
    auto entry = delegate->windows().entries().front();
    auto& window = *entry->window;
    window.present();
    shown = &window;
    auto tab = entry->model->active();
    tab->load(server.url("/shop"), VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return tab->title.get() == "Shop" && !tab->loading.get(); }, 20000));
    auto web = web::WebTab::of(*tab);
    ASSERT_TRUE(web && web->view());
    WebKitWebView* view = web->view();

    delegate->sendTaskCommand();
    ComposerModel& composer = workspace.composer();
    ASSERT_TRUE(runUntil([&] { return workspace.composerOverlay().isPresented.get(); }));
    auto* layer = dynamic_cast<ComposerNoteLayer*>(window.rootView()->composerLayer());
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(runUntil([&] { return layer->note() && layer->note()->get_mapped(); }));
    ASSERT_TRUE(runUntil([&] { return layer->note()->field().view().has_focus(); }));

    xdotool("key ctrl+e");
    ASSERT_TRUE(runUntil([&] { return composer.picker->isPicking.get(); }, 5000)) << "Ctrl+E starts pointing";
    EXPECT_TRUE(workspace.composerOverlay().isPointing.get());
    PageOverlayView* overlay = PageOverlayView::existing(view);
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->capturesPointer()) << "the page shows the crosshair and takes the pointer";
    EXPECT_FALSE(overlay->pageIsDark());

    xdotool(to(view, window, 160, 116));
    ASSERT_TRUE(runUntil([&] { return hoverBox(overlay) != nullptr; }, 5000)) << "the hovered button gets its box";
    EXPECT_EQ(hoverBox(overlay)->tag, "button#buy \u00B7 120 \u00D7 32");
    EXPECT_EQ(hoverBox(overlay)->rect, (PageRect{100, 100, 120, 32}));
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    testing::render(window, testing::screenshotPath("pointing-live-hover-light.png"));

    xdotool("key Return");
    ASSERT_TRUE(runUntil([&] { return !composer.picker->isPicking.get() && !composer.pointedElements().empty(); }, 10000));
    EXPECT_FALSE(overlay->capturesPointer());
    auto elements = composer.pointedElements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(ComposerChip::element(elements.front()).label(),
              "Element \u00B7 button \u201CBuy\u201D \u00B7 localhost:" + std::to_string(server.port()));
    ASSERT_TRUE(elements.front().imageURL);
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(*elements.front().imageURL); }, 5000));
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    testing::render(window, testing::screenshotPath("pointing-live-chip-light.png"));

    // A second session from the composer's point chip: a shift-click adds the other button,
    // Return ends with both.
    ASSERT_TRUE(runUntil([&] { return layer->note() && layer->note()->field().view().has_focus(); }, 5000));
    Gtk::Widget* offer = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (auto* each : testing::all<Gtk::Widget>(*layer->note()))
            if (each->has_css_class("vesk-chip-point") && each->is_drawable()) offer = each;
        return offer != nullptr;
    }, 5000));
    graphene_point_t middle = GRAPHENE_POINT_INIT(offer->get_width() / 2.0f, offer->get_height() / 2.0f), inWindow;
    ASSERT_TRUE(gtk_widget_compute_point(offer->gobj(), GTK_WIDGET(window.gobj()), &middle, &inWindow));
    xdotool("mousemove --window %1 " + std::to_string(int(inWindow.x)) + " " + std::to_string(int(inWindow.y)) + " click 1");
    ASSERT_TRUE(runUntil([&] { return composer.picker->isPicking.get(); }, 5000)) << "the point chip starts pointing";
    EXPECT_TRUE(overlay->capturesPointer());
    xdotool(to(view, window, 360, 116) + " keydown shift click 1 keyup shift");
    ASSERT_TRUE(runUntil([&] { return composer.picker->count.get() == 2; }, 5000)) << "shift-click keeps pointing";
    EXPECT_TRUE(composer.picker->isPicking.get());
    xdotool("key Return");
    ASSERT_TRUE(runUntil([&] { return composer.pointedElements().size() == 2; }, 10000));

    composer.setText("make these buttons green");
    composer.choose(project);
    composer.send(false);
    ASSERT_TRUE(runUntil([&] { return workspace.hub().threads.get().size() == 1; }, 10000));
    ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(h.record / "claude.stdin"); }, 10000));
    ASSERT_TRUE(runUntil([&] { return testing::readFile(h.record / "claude.stdin").find("make these buttons green") != std::string::npos; }, 10000));
    std::string sent = testing::readFile(h.record / "claude.stdin");
    EXPECT_NE(sent.find("pointed_element index=\\\"1\\\""), std::string::npos) << sent;
    EXPECT_NE(sent.find("pointed_element index=\\\"2\\\""), std::string::npos) << sent;
    EXPECT_NE(sent.find("name \\\"Buy\\\""), std::string::npos);
    EXPECT_NE(sent.find("name \\\"Later\\\""), std::string::npos);
    ASSERT_TRUE(runUntil([&] { return workspace.hub().busyThreadIDs.get().empty(); }, 20000));

    // On a dark page the picker draws for a dark page; the app itself in dark.
    AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
    tab->load(server.url("/night"), VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return tab->url.get().ends_with("/night") && !tab->loading.get(); }, 20000));
    delegate->sendTaskCommand();
    ASSERT_TRUE(runUntil([&] { return workspace.composerOverlay().isPresented.get(); }));
    ASSERT_TRUE(runUntil([&] { return layer->note() && layer->note()->get_mapped(); }));
    ASSERT_TRUE(runUntil([&] { return layer->note()->field().view().has_focus(); }));
    xdotool("key ctrl+e");
    ASSERT_TRUE(runUntil([&] { return composer.picker->isPicking.get(); }, 5000));
    ASSERT_TRUE(runUntil([&] { return overlay->pageIsDark(); }, 5000)) << "the page background is measured as dark";
    xdotool(to(view, window, 160, 116));
    ASSERT_TRUE(runUntil([&] { return hoverBox(overlay) != nullptr; }, 5000));
    EXPECT_TRUE(testing::everyWindowLaidOutAndDrawn());
    testing::render(window, testing::screenshotPath("pointing-live-hover-dark.png"));
    xdotool("key Escape");
    ASSERT_TRUE(runUntil([&] { return !composer.picker->isPicking.get(); }, 5000)) << "Escape with none picked cancels";
    EXPECT_FALSE(overlay->capturesPointer());
    delegate->shutdown();
}

}  // namespace
}  // namespace vesk
