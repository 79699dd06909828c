// File ▸ Print Preview… in the running browser: the page as it prints, its print styles applied,
// reaches the toolkit's preview command, and a preview program that cannot start is told on the tab.

#include <gtest/gtest.h>

#include <regex>

#include "app/shell/main_menu.h"
#include "shell_fixture.h"
#include "support/local_server.h"

namespace vesk::testing {
namespace {

// The pages of a PDF, as its page objects count them.
int pdfPages(const std::string& pdf) {
    static const std::regex page("/Type\\s*/Page[^s]");
    return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

class PrintPreviewShell : public ShellFixture {
protected:
    void SetUp() override {
        writeSession({{""}});
        app = makeDelegate();
        app->startup();
        app->activate();
        menu = std::make_unique<MainMenu>(testApplication(), *app);
        g_object_get(gtk_settings_get_default(), "gtk-print-preview-command", &command, nullptr);
    }
    void TearDown() override {
        g_object_set(gtk_settings_get_default(), "gtk-print-preview-command", command, nullptr);
        g_free(command);
        app->shutdown();
    }
    static void previewWith(const std::string& line) {
        g_object_set(gtk_settings_get_default(), "gtk-print-preview-command", line.c_str(), nullptr);
    }

    std::unique_ptr<VeskAppDelegate> app;
    std::unique_ptr<MainMenu> menu;
    char* command = nullptr;
};

TEST_F(PrintPreviewShell, ThePageAsItPrintsReachesThePreviewAndAMissingPreviewerIsTold) {
    std::vector<std::string> all;
    labels(G_MENU_MODEL(menu->menubar()->gobj()), all);
    auto at = std::ranges::find(all, "Print Preview…");
    ASSERT_NE(at, all.end());
    EXPECT_EQ(*(at + 1), "Print…");

    // On screen the page is many sheets tall; its print styles leave one line.
    LocalServer server;
    server.route("/", ServerResponse{200,
                                     "text/html",
                                     "<title>Printed</title><style>@media print { .screen { display: none; } }</style>"
                                     "<div class=screen style='height:20000px'>On screen</div><p>On paper</p>",
                                     {}});
    auto entry = app->windows().entries().front();
    auto& tab = *entry->model->active();
    tab.load(server.url("/", "127.0.0.1"), VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return tab.title.get() == "Printed" && !tab.loading.get(); }, 20000));

    auto shown = folder / "shown";
    std::filesystem::create_directories(shown);
    previewWith("cp %f %s " + shown.string());
    testApplication().activate_action("printPreview");
    ASSERT_TRUE(runUntil(
        [&] {
            return std::filesystem::exists(shown / "Printed.pdf") && std::filesystem::exists(shown / "settings.ini");
        },
        20000));
    std::string pdf = readFile(shown / "Printed.pdf");
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u);
    EXPECT_EQ(pdfPages(pdf), 1) << "the print styles hid the tall block";
    EXPECT_FALSE(tab.notice.get());

    previewWith("vesk-no-such-previewer %f");
    testApplication().activate_action("printPreview");
    ASSERT_TRUE(runUntil([&] { return tab.notice.get().has_value(); }, 20000));
    EXPECT_EQ(tab.notice.get()->message.rfind("The print preview program could not start: ", 0), 0u)
        << tab.notice.get()->message;
}

}  // namespace
}  // namespace vesk::testing
