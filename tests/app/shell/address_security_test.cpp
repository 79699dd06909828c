// The mark beside the address over real connections: no lock for a page that never made a
// verified secure connection.

#include <gtest/gtest.h>

#include <gtkmm/image.h>

#include "shell_fixture.h"
#include "support/certificate_loads.h"
#include "support/certificates.h"
#include "support/local_server.h"
#include "ui/design/symbols.h"
#include "web/tab/web_tab.h"

namespace vesk::testing {
namespace {

using Security = AddressDisplay::Security;

class AddressSecurity : public ShellFixture {
protected:
    // The field that shows the tab, once the window has one.
    static AddressField* fieldOf(Gtk::Window& window, const TabPointer& tab) {
        AddressField* field = nullptr;
        runUntil(
            [&] {
                for (auto* each : all<AddressField>(window))
                    if (each->tab() == tab) field = each;
                return field != nullptr;
            },
            5000);
        return field;
    }
    static bool showsLock(AddressField& field) {
        for (auto* image : all<Gtk::Image>(field.restingLabel()))
            if (image->get_mapped() && image->get_icon_name().raw() == symbols::iconName("lock.fill")) return true;
        return false;
    }
};

TEST_F(AddressSecurity, OnlyAVerifiedConnectionShowsTheLock) {
    auto pair = certificates::selfSigned(folder.path(), "self", "localhost", "DNS:localhost");
    LocalServer secure(pair);
    secure.route("/", ServerResponse{200, "text/html; charset=utf-8", "<title>Secure</title>secure", {}});
    writeSession({{"Alpha"}});
    auto delegate = makeDelegate();
    delegate->startup();
    delegate->activate();
    auto entry = delegate->windows().entries().front();
    auto tab = entry->model->active();
    AddressField* field = fieldOf(*entry->window, tab);
    ASSERT_TRUE(field);

    // What the tab shows instead of a page, for the failure messages below.
    auto failure = [&] {
        const auto& shown = tab->pageFailure.get();
        return shown ? shown->url + ": " + shown->message + (shown->certificate ? " (certificate)" : "") : "no failure";
    };
    // The certificate page of a self-signed site; the engine's first page on a loaded machine is slow.
    ASSERT_TRUE(loadUntilCertificateFailure(*tab, secure.url("/"), 60000))
        << failure() << ", title " << tab->title.get();
    ASSERT_TRUE(runUntil([&] { return showsLabel(field->restingLabel(), "Not secure"); }));
    EXPECT_FALSE(showsLock(*field));
    EXPECT_EQ(secure.hits("/"), 0);

    // The error page of an https address whose host does not resolve: no mark at all.
    const std::string nowhere = "https://vesk-nowhere.invalid/";
    tab->load(nowhere, VisitTransition::typed);
    ASSERT_TRUE(runUntil([&] { return tab->pageFailure.get() && tab->pageFailure.get()->url == nowhere; }, 30000));
    EXPECT_FALSE(tab->pageFailure.get()->certificate);
    EXPECT_FALSE(showsLock(*field));
    EXPECT_FALSE(showsLabel(field->restingLabel(), "Not secure"));
    EXPECT_TRUE(showsLabel(field->restingLabel(), "vesk-nowhere.invalid"));

    // Past the warning the page shows, still not secure.
    ASSERT_TRUE(loadUntilCertificateFailure(*tab, secure.url("/"))) << failure();
    web::WebTab::of(*tab)->visitDespiteCertificate();
    ASSERT_TRUE(runUntil([&] { return tab->title.get() == "Secure"; }, 20000));
    EXPECT_FALSE(tab->verifiedOrigin.get());
    EXPECT_TRUE(showsLabel(field->restingLabel(), "Not secure"));
    EXPECT_FALSE(showsLock(*field));
    delegate->shutdown();
}

TEST(AddressConnection, TheLockNeedsTheShownOriginVerified) {
    BrowserTab tab(SavedTab::fresh());
    tab.url.set("https://bank.example/login");
    EXPECT_EQ(AddressField::connectionSecurity(tab), Security::other) << "not loaded yet";
    tab.verifiedOrigin.set(SiteOrigin("https", "bank.example", 0));
    EXPECT_EQ(AddressField::connectionSecurity(tab), Security::secure);
    tab.url.set("https://other.example/");
    EXPECT_EQ(AddressField::connectionSecurity(tab), Security::other) << "another origin on its way";
    tab.url.set("https://bank.example/account");
    tab.pageFailure.set(PageFailure{tab.url.get(), "Lost.", -1005});
    EXPECT_EQ(AddressField::connectionSecurity(tab), Security::other);
    tab.pageFailure.set(PageFailure{tab.url.get(), "Refused.", -1200});
    EXPECT_EQ(AddressField::connectionSecurity(tab), Security::notSecure);
}

}  // namespace
}  // namespace vesk::testing
