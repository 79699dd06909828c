// The Passwords pane over a manager of its own (memory store, a fake authenticator, lock events on
// the test's session bus), shown in a window of its own; and the edit sheet it opens.

#include <fstream>

#include <gdkmm/clipboard.h>
#include <gtest/gtest.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/window.h>

#include "core/files/preferences.h"
#include "core/passwords/device_owner.h"
#include "support/gtk_warnings.h"
#include "support/rendering.h"
#include "support/testing.h"
#include "support/web_testing.h"
#include "support/xdotool.h"
#include "ui/card/card_fixture.h"
#include "ui/design/appearance_settings.h"
#include "ui/design/design_system.h"
#include "ui/settings/addresses_section.h"
#include "ui/settings/password_edit_sheet.h"
#include "ui/settings/passwords_settings_pane.h"
#include "ui/settings/web_apps_section.h"

namespace vesk::testing {
namespace {

struct FakeAuthenticator : PasswordAuthenticating {
    bool grants = true;
    std::string failure;  // nobody could ask, when not empty
    int asked = 0;
    void authenticate(const std::string&, std::function<void(Outcome<bool>)> done) override {
        ++asked;
        done(failure.empty() ? Outcome<bool>::success(grants) : Outcome<bool>::failure(failure));
    }
};

SavedLogin login(const std::string& url, const std::string& username) { return SavedLogin{*LoginOrigin::fromURL(url), username}; }

TEST(PasswordsSettingsPane, FilterMatchesEveryWordInHostPortAndName) {
    std::vector<SavedLogin> logins{login("https://mail.example.com", "ada"), login("http://127.0.0.1:8080", "grace"),
                                   login("https://shop.test", "")};
    struct Case {
        std::string query;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", {"ada on mail.example.com", "grace on 127.0.0.1:8080", "shop.test"}},
        {"   ", {"ada on mail.example.com", "grace on 127.0.0.1:8080", "shop.test"}},
        {"MAIL ada", {"ada on mail.example.com"}},
        {"8080", {"grace on 127.0.0.1:8080"}},
        {"ada grace", {}},
        {"https", {}},  // the scheme is never searched
        {"e.com a", {"ada on mail.example.com"}},
    };
    for (const auto& each : cases) {
        std::vector<std::string> names;
        for (const auto& found : PasswordsSettingsPane::filter(logins, each.query)) names.push_back(PasswordsSettingsPane::name(found));
        EXPECT_EQ(names, each.names) << "query “" << each.query << "”";
    }
}

class PaneTest : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder / "preferences.json"};
    std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
    std::shared_ptr<FakeAuthenticator> authenticator = std::make_shared<FakeAuthenticator>();
    std::shared_ptr<LockEvents> locks = [] {
        auto events = std::make_shared<LockEvents>();
        events->start(true);
        return events;
    }();
    PasswordManager manager{store, authenticator, preferences, locks};
    Gtk::Window window;
    PasswordsSettingsPane* pane = nullptr;

    void show() {
        pane = Gtk::make_managed<PasswordsSettingsPane>(manager);
        window.set_title("vesk-passwords-pane");
        window.set_default_size(640, 560);
        window.set_child(*pane);
        window.present();
        ASSERT_TRUE(runUntil([&] { return pane->get_mapped() && manager.loaded(); }));
    }
    void add(const std::string& url, const std::string& username, const std::string& password) {
        store->save(*LoginOrigin::fromURL(url), username, password);
    }
    std::string labels() { return shownLabels(*pane); }
    bool shows(const std::string& text) { return labels().find(text + "|") != std::string::npos; }
    // Presses a row's button, found by the row's site and the button's name.
    bool pressIn(const std::string& site, const std::string& button) {
        for (GtkWidget* row = gtk_widget_get_first_child(findRows()); row; row = gtk_widget_get_next_sibling(row)) {
            std::vector<std::string> inside;
            collectTexts(row, inside);
            if (std::find(inside.begin(), inside.end(), site) == inside.end()) continue;
            GtkWidget* found = findButton(row, button);
            if (!found) return false;
            g_signal_emit_by_name(found, "clicked");
            return true;
        }
        return false;
    }
    GtkWidget* findRows() {
        // The rows follow the search field inside the first group.
        return gtk_widget_get_next_sibling(GTK_WIDGET(pane->search().gobj()));
    }
    // The dark appearance, once the stylesheet follows it; the light one comes back at tear-down.
    void darken() {
        bool restyled = false;
        auto restyle = DesignSystem::shared().changed().connect([&] { restyled = true; });
        AppearanceSettings::shared().setOverride(AppearanceInputs{.dark = true});
        EXPECT_TRUE(runUntil([&] { return restyled; }));
        restyle.disconnect();
    }
    void TearDown() override {
        AppearanceSettings::shared().setOverride(std::nullopt);
        window.unset_child();
    }
};

TEST_F(PaneTest, EmptyListSaysWhereSavedPasswordsAppear) {
    show();
    EXPECT_TRUE(shows("Passwords you save or import appear here."));
    EXPECT_TRUE(shows("Passwords are kept in your computer’s keyring. Filling, showing or copying one asks for your password."));
    EXPECT_FALSE(shows("Never saved")) << "no never-save section without sites";
}

TEST_F(PaneTest, RowsShowSiteSchemeAndNameAndSearchNarrowsThem) {
    add("https://mail.example.com", "ada", "pane-secret-1");
    add("http://127.0.0.1:8080", "", "pane-secret-2");
    show();
    ASSERT_TRUE(runUntil([&] { return shows("mail.example.com"); }));
    std::string all = labels();
    EXPECT_NE(all.find("127.0.0.1:8080|http|No account name|"), std::string::npos) << all;
    EXPECT_NE(all.find("mail.example.com|ada|"), std::string::npos) << "no scheme label for https: " << all;
    EXPECT_EQ(all.find("pane-secret"), std::string::npos) << "no password shown while hidden";
    pane->search().set_text("zzz");
    EXPECT_TRUE(shows("No saved password matches “zzz”."));
    pane->search().set_text("mail ada");
    EXPECT_TRUE(shows("mail.example.com"));
    EXPECT_FALSE(shows("127.0.0.1:8080"));
    screenshotScreen(*pane, "passwords-pane-search-light.png");
}

TEST_F(PaneTest, RevealAsksOnceHidesOnLockAndCopyMarksTheSecret) {
    add("https://mail.example.com", "ada", "reveal-secret");
    show();
    ASSERT_TRUE(runUntil([&] { return shows("mail.example.com"); }));
    authenticator->grants = false;
    ASSERT_TRUE(pressIn("mail.example.com", "Show password"));
    ASSERT_TRUE(runUntil([&] { return authenticator->asked == 1; }));
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_TRUE(pane->revealed().empty()) << "a declined unlock changes nothing";
    EXPECT_EQ(pane->problem(), std::nullopt);

    // Nobody could ask: the pane says why nothing shows.
    authenticator->failure = DeviceOwnerAuthenticator::noAgent;
    ASSERT_TRUE(pressIn("mail.example.com", "Show password"));
    ASSERT_TRUE(runUntil([&] { return shows(DeviceOwnerAuthenticator::noAgent); }));
    EXPECT_TRUE(pane->revealed().empty());
    screenshotScreen(*pane, "passwords-pane-no-agent-light.png");
    authenticator->failure.clear();
    authenticator->asked = 1;

    authenticator->grants = true;
    ASSERT_TRUE(pressIn("mail.example.com", "Show password"));
    ASSERT_TRUE(runUntil([&] { return shows("reveal-secret"); }));
    screenshotScreen(*pane, "passwords-pane-light.png");
    darken();
    screenshotScreen(*pane, "passwords-pane-dark.png");
    AppearanceSettings::shared().setOverride(std::nullopt);

    ASSERT_TRUE(pressIn("mail.example.com", "Copy password"));
    std::optional<std::string> pasted;
    ASSERT_TRUE(runUntil([&] {
        auto formats = pane->get_clipboard()->get_formats();
        return formats && formats->contain_mime_type("x-kde-passwordManagerHint");
    }));
    pane->get_clipboard()->read_text_async([&](const Glib::RefPtr<Gio::AsyncResult>& result) {
        pasted = pane->get_clipboard()->read_text_finish(result);
    });
    ASSERT_TRUE(runUntil([&] { return pasted.has_value(); }));
    EXPECT_EQ(*pasted, "reveal-secret");
    EXPECT_EQ(authenticator->asked, 2) << "unlocked once for showing and copying";

    ASSERT_TRUE(pressIn("mail.example.com", "Hide password"));
    ASSERT_TRUE(runUntil([&] { return !shows("reveal-secret"); }));
    ASSERT_TRUE(pressIn("mail.example.com", "Show password"));
    ASSERT_TRUE(runUntil([&] { return shows("reveal-secret"); }));
    EXPECT_EQ(authenticator->asked, 2);

    // The screen saver starts: shown passwords go.
    ASSERT_EQ(std::system("gdbus emit --session --object-path /org/freedesktop/ScreenSaver "
                          "--signal org.freedesktop.ScreenSaver.ActiveChanged true"), 0);
    ASSERT_TRUE(runUntil([&] { return !shows("reveal-secret"); }));
    EXPECT_TRUE(pane->revealed().empty());
    EXPECT_TRUE(shows("mail.example.com")) << "sites stay listed while locked";
}

TEST_F(PaneTest, DeleteAsksFirstAndNeverSavedSitesCanBeOfferedAgain) {
    testing::GtkWarnings problems("");
    add("https://mail.example.com", "", "delete-secret");
    manager.neverSave("bank.example");
    show();
    ASSERT_TRUE(runUntil([&] { return shows("mail.example.com") && shows("bank.example"); }));
    EXPECT_TRUE(shows("Never saved"));
    ASSERT_TRUE(pressIn("mail.example.com", "Delete"));
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(runUntil([&] { return (dialog = windowOver(window.gobj())) != nullptr; }));
    auto* alert = dynamic_cast<Gtk::MessageDialog*>(Glib::wrap(GTK_WIDGET(dialog)));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->property_text().get_value(), "Delete the saved password for mail.example.com?");
    EXPECT_EQ(alert->property_secondary_text().get_value(), "It is removed from your keyring.");
    alert->response(Gtk::ResponseType::ACCEPT);
    ASSERT_TRUE(runUntil([&] { return manager.logins.get().empty() && shows("Passwords you save or import appear here."); }));

    GtkWidget* again = findButton(GTK_WIDGET(pane->gobj()), "Offer to Save Again");
    ASSERT_NE(again, nullptr);
    g_signal_emit_by_name(again, "clicked");
    ASSERT_TRUE(runUntil([&] { return !shows("Never saved"); }));
    EXPECT_TRUE(manager.neverSaved.get().empty());
    EXPECT_EQ(problems.count(), 0) << "the answered dialog is gone without the toolkit reaching for it";
}

TEST_F(PaneTest, ImportShowsItsSentenceUntilTheFileIsTrashed) {
    auto exported = folder / "Chrome Passwords.csv";
    std::ofstream(exported) << "name,url,username,password\nmail,https://mail.example.com/,ada,import-secret\n";
    auto other = folder / "notes.csv";
    std::ofstream(other) << "title,body\nhello,world\n";
    show();
    std::filesystem::path next;
    pane->chooseFile = [&](Gtk::Window*, std::function<void(std::optional<std::filesystem::path>)> chosen) { chosen(next); };
    std::vector<std::filesystem::path> revealed;
    pane->showInFiles = [&](const std::filesystem::path& file) { revealed.push_back(file); };

    next = other;
    ASSERT_TRUE(press(*pane, "Import CSV…"));
    ASSERT_TRUE(runUntil([&] { return shows("This file is not a password export. Choose the CSV file that Chrome or Firefox saved."); }));
    EXPECT_FALSE(pane->importResult().has_value());

    next = exported;
    ASSERT_TRUE(press(*pane, "Import CSV…"));
    ASSERT_TRUE(runUntil([&] { return shows("Imported 1 password."); }));
    EXPECT_TRUE(shows("Delete Chrome Passwords.csv now: it holds your passwords unencrypted."));
    EXPECT_FALSE(shows("This file is not a password export. Choose the CSV file that Chrome or Firefox saved."));
    ASSERT_TRUE(runUntil([&] { return shows("mail.example.com"); }));
    screenshotScreen(*pane, "passwords-pane-import-light.png");
    ASSERT_TRUE(press(*pane, "Show in Files"));
    EXPECT_EQ(revealed, std::vector<std::filesystem::path>{exported});

    // A cancelled choice takes the last import's sentence and advice away too.
    bool cancel = true;
    pane->chooseFile = [&](Gtk::Window*, std::function<void(std::optional<std::filesystem::path>)> chosen) {
        chosen(cancel ? std::nullopt : std::optional(next));
    };
    ASSERT_TRUE(press(*pane, "Import CSV…"));
    ASSERT_TRUE(runUntil([&] { return !pane->importResult().has_value(); }));
    EXPECT_FALSE(shows("Imported 1 password."));
    EXPECT_FALSE(shows("Delete Chrome Passwords.csv now: it holds your passwords unencrypted."));
    cancel = false;
    ASSERT_TRUE(press(*pane, "Import CSV…"));
    ASSERT_TRUE(runUntil([&] { return pane->importResult().has_value(); }));

    // Gone already: the reason shows and the block stays.
    std::filesystem::remove(exported);
    ASSERT_TRUE(press(*pane, "Move to Trash"));
    ASSERT_TRUE(runUntil([&] { return pane->problem().has_value(); }));
    EXPECT_TRUE(pane->importResult().has_value());

    std::ofstream(exported) << "name,url,username,password\n";
    ASSERT_TRUE(press(*pane, "Move to Trash"));
    ASSERT_TRUE(runUntil([&] { return !pane->importResult().has_value(); }));
    EXPECT_FALSE(std::filesystem::exists(exported));
    EXPECT_FALSE(shows("Imported 1 password."));
}

TEST_F(PaneTest, AFileWithRowsNotSavedIsNotOfferedForDeletion) {
    auto exported = folder / "firefox.csv";
    std::ofstream(exported) << "url,username,password\nhttps://a.example,ada,1\nandroid://x@com.example/,bob,2\n";
    show();
    pane->chooseFile = [&](Gtk::Window*, std::function<void(std::optional<std::filesystem::path>)> chosen) {
        chosen(exported);
    };
    ASSERT_TRUE(press(*pane, "Import CSV…"));
    ASSERT_TRUE(runUntil([&] { return shows("Imported 1 password. 1 row was not a website login."); }));
    EXPECT_TRUE(shows("Keep firefox.csv: it holds passwords Vesk did not save. Delete it once they are saved."));
    EXPECT_FALSE(shows("Delete firefox.csv now: it holds your passwords unencrypted."));
    EXPECT_FALSE(press(*pane, "Move to Trash"));
    EXPECT_TRUE(std::filesystem::exists(exported));

    // An import that fails takes the last one's sentence and advice away.
    auto other = folder / "notes.csv";
    std::ofstream(other) << "title,body\nhello,world\n";
    exported = other;
    ASSERT_TRUE(press(*pane, "Import CSV…"));
    ASSERT_TRUE(runUntil([&] {
        return shows("This file is not a password export. Choose the CSV file that Chrome or Firefox saved.");
    }));
    EXPECT_FALSE(pane->importResult().has_value());
    EXPECT_FALSE(shows("Keep firefox.csv: it holds passwords Vesk did not save. Delete it once they are saved."));
}

TEST_F(PaneTest, ExportAsksTheOwnerWritesTheChosenFileAndSaysItIsNotEncrypted) {
    add("https://mail.example.com", "ada", "export-secret");
    add("http://127.0.0.1:8080", "grace", "p,w");
    show();
    auto target = folder / "Vesk Passwords.csv";
    int asked = 0;
    pane->chooseExportFile = [&](Gtk::Window*, std::function<void(std::optional<std::filesystem::path>)> chosen) {
        ++asked;
        chosen(target);
    };
    EXPECT_TRUE(
        shows("Save every password to a CSV file that other browsers can import. The file is not encrypted: "
              "anyone who can open it can read your passwords."));

    authenticator->grants = false;
    ASSERT_TRUE(press(*pane, "Export CSV…"));
    ASSERT_TRUE(runUntil([&] { return authenticator->asked == 1; }));
    ASSERT_TRUE(testing::runUntilIdle());
    EXPECT_FALSE(std::filesystem::exists(target)) << "declined: nothing written";
    EXPECT_FALSE(pane->exportResult());

    authenticator->grants = true;
    ASSERT_TRUE(press(*pane, "Export CSV…"));
    const std::string sentence =
        "Exported 2 passwords to Vesk Passwords.csv. It is not encrypted: keep it safe, and delete it once you no "
        "longer "
        "need it.";
    ASSERT_TRUE(runUntil([&] { return shows(sentence); }));
    EXPECT_EQ(asked, 2);
    auto written = readFile(target);
    EXPECT_NE(written.find("\"https://mail.example.com\",\"ada\",\"export-secret\""), std::string::npos) << written;
    EXPECT_NE(written.find("\"http://127.0.0.1:8080\",\"grace\",\"p,w\""), std::string::npos) << written;
    screenshotScreen(*pane, "passwords-pane-export-light.png");
    darken();
    ASSERT_TRUE(runUntil([&] { return shows(sentence); }));
    screenshotScreen(*pane, "passwords-pane-export-dark.png");

    // A folder stands where the file would go: the sentence shows, the earlier result stays.
    target = folder / "taken.csv";
    std::filesystem::create_directory(target);
    ASSERT_TRUE(press(*pane, "Export CSV…"));
    ASSERT_TRUE(runUntil([&] { return pane->problem().has_value(); }));
    EXPECT_NE(pane->problem()->find("The passwords could not be exported"), std::string::npos) << *pane->problem();
    EXPECT_TRUE(shows(sentence));
}

TEST_F(PaneTest, EditSheetLoadsSavesAndClosesOnEscape) {
    add("https://mail.example.com", "ada", "edit-secret");
    show();
    ASSERT_TRUE(runUntil([&] { return shows("mail.example.com"); }));
    authenticator->grants = false;
    ASSERT_TRUE(pressIn("mail.example.com", "Edit"));
    ASSERT_TRUE(runUntil([&] { return authenticator->asked == 1 && pane->editSheet() == nullptr; }))
        << "a declined unlock closes the sheet";

    authenticator->grants = true;
    ASSERT_TRUE(pressIn("mail.example.com", "Edit"));
    ASSERT_TRUE(runUntil([&] { return pane->editSheet() && pane->editSheet()->loaded(); }));
    PasswordEditSheet& sheet = *pane->editSheet();
    EXPECT_EQ(sheet.username().get_text(), "ada");
    EXPECT_EQ(sheet.password().get_text(), "edit-secret");
    EXPECT_TRUE(sheet.saveButton().get_sensitive());
    screenshotScreen(sheet, "password-edit-sheet-light.png");
    darken();
    screenshotScreen(sheet, "password-edit-sheet-dark.png");
    AppearanceSettings::shared().setOverride(std::nullopt);
    sheet.password().set_text("");
    EXPECT_FALSE(sheet.saveButton().get_sensitive());
    sheet.username().set_text("ada.l");
    sheet.password().set_text("changed-secret");
    xdotoolOnWindowNamed("Edit password for mail.example.com", "key Return");
    ASSERT_TRUE(runUntil([&] { return pane->editSheet() == nullptr; }));
    ASSERT_TRUE(runUntil([&] { return shows("ada.l"); }));
    EXPECT_EQ(store->password(login("https://mail.example.com", "ada.l")), "changed-secret");

    ASSERT_TRUE(pressIn("mail.example.com", "Edit"));
    ASSERT_TRUE(runUntil([&] { return pane->editSheet() && pane->editSheet()->loaded(); }));
    xdotoolOnWindowNamed("Edit password for mail.example.com", "key Escape");
    ASSERT_TRUE(runUntil([&] { return pane->editSheet() == nullptr; }));
    EXPECT_EQ(store->password(login("https://mail.example.com", "ada.l")), "changed-secret");
}

}  // namespace
}  // namespace vesk::testing

namespace vesk::testing {
namespace {

// The Addresses section over a book of its own, in the pane as the settings window shows it.
class AddressesTest : public PaneTest {
protected:
    std::filesystem::path file = folder / "addresses.json";
    AddressBook book{std::make_shared<FileAddressStore>(file)};
    AddressesSection* section = nullptr;

    void showAddresses() {
        show();
        section = Gtk::make_managed<AddressesSection>(book);
        pane->append(*section);
        ASSERT_TRUE(runUntil([&] { return section->get_mapped() && book.loaded(); }));
    }
    std::string sectionLabels() { return shownLabels(*section); }
};

TEST_F(AddressesTest, AddsEditsAndDeletesAnAddress) {
    showAddresses();
    EXPECT_NE(sectionLabels().find("Addresses you save or add appear here.|"), std::string::npos);
    GtkWidget* add = findButton(GTK_WIDGET(section->gobj()), "Add Address…");
    ASSERT_TRUE(add);
    g_signal_emit_by_name(add, "clicked");
    ASSERT_TRUE(runUntil([&] { return section->sheet() && section->sheet()->get_mapped(); }));
    AddressEditSheet& sheet = *section->sheet();
    EXPECT_FALSE(sheet.saveButton().get_sensitive()) << "an empty address cannot be saved";
    sheet.entry(AddressPart::name).set_text("Ada Lovelace");
    sheet.entry(AddressPart::street).set_text("12 St James's Square");
    sheet.entry(AddressPart::city).set_text("London");
    sheet.entry(AddressPart::email).set_text("ada@example.com");
    screenshotScreen(sheet, "address-sheet-light.png");
    sheet.save();
    ASSERT_TRUE(runUntil([&] { return !section->sheet() && book.addresses.get().size() == 1; }));
    ASSERT_TRUE(runUntil([&] {
        return sectionLabels().find("Ada Lovelace|12 St James's Square, London|") != std::string::npos;
    })) << sectionLabels();
    screenshotScreen(*section, "addresses-section-light.png");
    darken();
    screenshotScreen(*section, "addresses-section-dark.png");

    GtkWidget* edit = findButton(GTK_WIDGET(section->gobj()), "Edit Ada Lovelace");
    ASSERT_TRUE(edit);
    g_signal_emit_by_name(edit, "clicked");
    ASSERT_TRUE(runUntil([&] { return section->sheet() && section->sheet()->get_mapped(); }));
    EXPECT_EQ(section->sheet()->entry(AddressPart::city).get_text(), "London");
    section->sheet()->entry(AddressPart::city).set_text("Bath");
    section->sheet()->save();
    ASSERT_TRUE(runUntil([&] { return !section->sheet() && book.addresses.get().at(0).city == "Bath"; }));
    EXPECT_EQ(book.addresses.get().size(), 1u) << "edited in place";

    GtkWidget* remove = findButton(GTK_WIDGET(section->gobj()), "Delete Ada Lovelace");
    ASSERT_TRUE(remove);
    g_signal_emit_by_name(remove, "clicked");
    ASSERT_TRUE(runUntil([&] { return book.addresses.get().empty(); }));
}

TEST_F(AddressesTest, ADamagedFileIsReportedAndKept) {
    {
        std::ofstream out(file);
        out << "not json";
    }
    showAddresses();
    ASSERT_TRUE(runUntil([&] { return sectionLabels().find("addresses.json") != std::string::npos; }))
        << sectionLabels();
    EXPECT_EQ(readFile(file), "not json");
}

}  // namespace
}  // namespace vesk::testing

namespace vesk::testing {
namespace {

// The Web apps section over apps installed in a folder of its own, shown in a pane's window.
TEST_F(PaneTest, WebAppsSectionListsTheInstalledAppsAndRemoveTakesOneAway) {
    WebApps apps(folder / "WebApps", folder / "applications", "vesk");
    auto mail = *apps.install("Mail", "https://mail.example/inbox", "").value;
    auto board = *apps.install("Planning Board", "http://127.0.0.1:8080/", "").value;
    show();
    auto* section = Gtk::make_managed<WebAppsSection>(apps);
    pane->append(*section);
    ASSERT_TRUE(runUntil([&] { return section->get_mapped(); }));
    EXPECT_EQ(shownLabels(*section).find(
                  "Web apps|Mail|https://mail.example|Remove|Planning Board|http://127.0.0.1:8080|Remove|"),
              0u)
        << shownLabels(*section);
    // Each row's text stands clear of its group's edge, as in the other sections.
    auto inset = [&](const std::string& text) {
        for (auto* label : testing::all<Gtk::Label>(*section)) {
            Gtk::Widget* group = label->get_parent();
            while (group && !group->has_css_class("vesk-settings-group")) group = group->get_parent();
            double x = 0, y = 0;
            if (std::string(label->get_text()) == text && group && label->translate_coordinates(*group, 0, 0, x, y))
                return x;
        }
        return -1.0;
    };
    EXPECT_TRUE(runUntil([&] { return inset("Mail") >= 12.0; })) << inset("Mail");
    screenshotScreen(*section, "web-apps-section-light.png");
    darken();
    screenshotScreen(*section, "web-apps-section-dark.png");

    ASSERT_TRUE(press(*section, "Remove"));
    ASSERT_TRUE(runUntil([&] { return shownLabels(*section).find("Mail|") == std::string::npos; }));
    EXPECT_FALSE(std::filesystem::exists(apps.entryOf(mail.id)));
    EXPECT_FALSE(std::filesystem::exists(apps.folderOf(mail.id)));
    EXPECT_TRUE(std::filesystem::exists(apps.entryOf(board.id)));
    ASSERT_TRUE(press(*section, "Remove"));
    const std::string none = "Sites you install as apps appear here.";
    EXPECT_TRUE(runUntil([&] { return inset(none) >= 12.0; })) << inset(none);
}

}  // namespace
}  // namespace vesk::testing
