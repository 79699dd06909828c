#include <gtest/gtest.h>

#include "support/testing.h"
#include "ui/pages/save_page_panel.h"

namespace vesk {
namespace {

using enum PageSaveFormat;

// The drop-downs a user can see in the panel.
std::vector<GtkDropDown*> shownChoices(GtkWidget* widget) {
    std::vector<GtkDropDown*> found;
    if (GTK_IS_DROP_DOWN(widget) && gtk_widget_is_visible(widget)) found.push_back(GTK_DROP_DOWN(widget));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        auto inner = shownChoices(child);
        found.insert(found.end(), inner.begin(), inner.end());
    }
    return found;
}

std::string currentName(const SavePagePanel& panel) {
    char* name = gtk_file_chooser_get_current_name(panel.panel());
    std::string out = name ? name : "";
    g_free(name);
    return out;
}

struct Answer {
    bool answered = false;
    std::optional<SavePageChoice> choice;
};

std::shared_ptr<Answer> show(SavePagePanel& panel) {
    auto answer = std::make_shared<Answer>();
    panel.run(nullptr, [answer](std::optional<SavePageChoice> choice) {
        answer->answered = true;
        answer->choice = std::move(choice);
    });
    EXPECT_TRUE(testing::runUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(panel.panel())); }, 20000));
    return answer;
}

TEST(SavePagePanel, ChoosingAnotherFormatRenamesTheFileAndAnswersWithIt) {
    testing::TempFolder folder;
    auto panel = SavePagePanel::make("Example Domain", {webArchive, pdf});
    auto answer = show(*panel);
    EXPECT_EQ(panel->format(), webArchive);
    EXPECT_EQ(currentName(*panel), "Example Domain.mhtml");

    auto choices = shownChoices(GTK_WIDGET(panel->panel()));
    ASSERT_EQ(choices.size(), 1u);
    GListModel* offered = gtk_drop_down_get_model(choices[0]);
    ASSERT_EQ(g_list_model_get_n_items(offered), 2u);
    for (guint i = 0; i < 2; ++i) {
        auto* filter = GTK_FILE_FILTER(g_list_model_get_item(offered, i));
        EXPECT_EQ(gtk_file_filter_get_name(filter), page_save_format::title(panel->formats()[i]));
        g_object_unref(filter);
    }
    EXPECT_EQ(gtk_drop_down_get_selected(choices[0]), 0u);
    gtk_drop_down_set_selected(choices[0], 1);  // as the user picks PDF
    EXPECT_EQ(panel->format(), pdf);
    EXPECT_EQ(currentName(*panel), "Example Domain.pdf");

    // The user types a whole path after the proposed name.
    gtk_file_chooser_set_current_name(panel->panel(), (folder / currentName(*panel)).c_str());
    gtk_dialog_response(GTK_DIALOG(panel->panel()), GTK_RESPONSE_ACCEPT);  // the panel checks the folder first
    ASSERT_TRUE(testing::runUntil([&] { return answer->answered; }, 20000));
    ASSERT_TRUE(answer->choice);
    EXPECT_EQ(answer->choice->file, (folder / "Example Domain.pdf").string());
    EXPECT_EQ(answer->choice->format, pdf);
    EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(panel->panel())));
}

TEST(SavePagePanel, OneFormatOffersNoChoiceAndCancellingAnswersNothing) {
    struct Case {
        std::vector<PageSaveFormat> formats;
        PageSaveFormat format;
        std::string name;
    };
    const Case cases[] = {
        {{pdf}, pdf, "Example.pdf"},
        {{}, webArchive, "Example.mhtml"},
    };
    for (const auto& c : cases) {
        auto panel = SavePagePanel::make("Example", c.formats);
        auto answer = show(*panel);
        EXPECT_EQ(panel->formats(), std::vector{c.format});
        EXPECT_EQ(currentName(*panel), c.name);
        EXPECT_TRUE(shownChoices(GTK_WIDGET(panel->panel())).empty()) << c.name;
        // The chooser reads its folder after it is mapped.
        GFile* proposed = nullptr;
        ASSERT_TRUE(testing::runUntil([&] { return (proposed = gtk_file_chooser_get_current_folder(panel->panel())); }, 20000));
        char* path = g_file_get_path(proposed);
        EXPECT_EQ(std::filesystem::path(path), SavePagePanel::downloadsFolder()) << "not the folder Vesk started from";
        EXPECT_NE(std::filesystem::path(path), std::filesystem::current_path());
        g_free(path);
        g_object_unref(proposed);
        gtk_dialog_response(GTK_DIALOG(panel->panel()), GTK_RESPONSE_CANCEL);
        EXPECT_TRUE(answer->answered);
        EXPECT_FALSE(answer->choice) << c.name;
    }
}

}  // namespace
}  // namespace vesk
