#include "ui/settings/history_download_sections.h"

#include "core/base/main_loop.h"
#include "core/site/site_key.h"
#include "ui/design/accessibility.h"
#include "ui/settings/form_rows.h"

namespace vesk {
namespace {

using form_rows::clear;
using form_rows::picker;
using form_rows::text;

const std::vector<std::pair<HistoryRetention, const char*>> kRetentions{
    {HistoryRetention::forever, "Forever"},
    {HistoryRetention::oneYear, "1 year"},
    {HistoryRetention::ninetyDays, "90 days"},
    {HistoryRetention::thirtyDays, "30 days"},
};
// Per-site download choices in picker order: ask, then save to the folder.
const std::vector<std::string> kSiteChoices{"Ask where to save", "Save to the folder"};

Gtk::Box* row(int spacing = 8) {
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, spacing);
    return line;
}

Gtk::Label* stretched(Gtk::Label* label) {
    label->set_hexpand(true);
    label->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    return label;
}

// The folder panel: folders only, starting in the current folder.
void chooseFolder(DownloadsModel& downloads, Gtk::Window* parent) {
    auto panel = Gtk::FileChooserNative::create("Downloads are saved in the folder you choose.", Gtk::FileChooser::Action::SELECT_FOLDER,
                                                "Use Folder", "Cancel");
    if (parent) panel->set_transient_for(*parent);
    panel->set_modal(true);
    panel->set_current_folder(Gio::File::create_for_path(downloads.directory.get().string()));
    panel->signal_response().connect([panel, &downloads](int response) {
        if (response == Gtk::ResponseType::ACCEPT) {
            if (auto file = panel->get_file()) downloads.setDirectory(fs::path(file->get_path()));
        }
        main_loop::post([panel] {});
    });
    panel->show();
}

}  // namespace

HistoryRetentionSections::HistoryRetentionSections(HistoryModel& history, CurrentPage currentPage)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 10),
      history_(history),
      currentPage_(std::move(currentPage)),
      shownPage_(currentPage_ ? currentPage_() : std::nullopt),
      rows_(Gtk::Orientation::VERTICAL, 8) {
    form_rows::installStyles();
    set_name("history-retention");
    add_css_class("vesk-settings-group");
    add_css_class("vesk-settings-padded");
    std::vector<std::string> titles;
    for (const auto& [value, title] : kRetentions) titles.push_back(title);
    retention_ = picker("Keep history", titles, 0);
    retention_->set_name("keep-history");
    retention_->property_selected().signal_changed().connect([this] {
        if (!syncing_ && retention_->get_selected() < kRetentions.size()) history_.setRetention(kRetentions[retention_->get_selected()].first);
    });
    auto* keep = row(12);
    keep->append(*stretched(text("Keep history")));
    keep->append(*retention_);
    append(*keep);
    append(rows_);
    auto* adding = row();
    newSite_.set_placeholder_text("example.com");
    newSite_.set_hexpand(true);
    newSite_.set_tooltip_text("Never save history for a site");
    accessibility::label(newSite_, "Never save history for a site");
    newSite_.signal_activate().connect([this] { addSite(); });
    newSite_.signal_changed().connect([this] { add_->set_sensitive(SiteKey::normalized(newSite_.get_text().raw()).has_value()); });
    adding->append(*text("Never save history for a site"));
    adding->append(newSite_);
    add_ = form_rows::button("Add");
    add_->set_sensitive(false);
    add_->signal_clicked().connect([this] { addSite(); });
    adding->append(*add_);
    append(*adding);
    observations_ += history_.retention.observe([this] { rebuild(); });
    observations_ += history_.excludedSites.observe([this] { rebuild(); });
    signal_map().connect(life_.guard([this] {
        followKeyWindow();
        readCurrentPage();
    }));
    signal_unmap().connect(life_.guard([this] { keyWindow_.cut(); }));
    rebuild();
}

HistoryRetentionSections::~HistoryRetentionSections() {
    life_.end();
    observations_.cut();
}

void HistoryRetentionSections::followKeyWindow() {
    keyWindow_.cut();
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (!window) return;
    keyWindow_ += window->property_is_active().signal_changed().connect(life_.guard([this, window] {
        if (window->is_active()) readCurrentPage();
    }));
}

void HistoryRetentionSections::readCurrentPage() {
    auto page = currentPage_ ? currentPage_() : std::nullopt;
    if (page == shownPage_) return;
    shownPage_ = std::move(page);
    rebuild();
}

void HistoryRetentionSections::addSite() {
    std::string typed = newSite_.get_text();
    if (!SiteKey::normalized(typed)) return;
    history_.neverSaveHistory(typed);
    newSite_.set_text("");
}

void HistoryRetentionSections::rebuild() {
    syncing_ = true;
    for (guint i = 0; i < kRetentions.size(); ++i) {
        if (kRetentions[i].first == history_.retention.get()) retention_->set_selected(i);
    }
    syncing_ = false;
    clear(rows_);
    const auto& excluded = history_.excludedSites.get();
    auto page = SiteKey::site(shownPage_ ? std::optional<std::string_view>(*shownPage_) : std::nullopt);
    if (page && std::find(excluded.begin(), excluded.end(), *page) == excluded.end()) {
        auto* never = form_rows::button("Never save history for " + *page);
        never->set_halign(Gtk::Align::START);
        never->signal_clicked().connect([&history = history_, site = *page] { main_loop::post([&history, site] { history.neverSaveHistory(site); }); });
        rows_.append(*never);
    }
    for (const auto& site : excluded) {
        auto* line = row();
        line->set_name(site);
        line->append(*stretched(text(site)));
        auto* removeVisits = form_rows::button("Remove saved visits");
        removeVisits->signal_clicked().connect([&history = history_, site] { history.removeHistory(site); });
        line->append(*removeVisits);
        auto* again = form_rows::button("Save again");
        again->signal_clicked().connect([&history = history_, site] { main_loop::post([&history, site] { history.saveHistory(site); }); });
        line->append(*again);
        rows_.append(*line);
    }
    rows_.set_visible(rows_.get_first_child() != nullptr);
}

DownloadSettingsSections::DownloadSettingsSections(DownloadsModel& downloads)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 6),
      chooseDirectory(chooseFolder),
      downloads_(downloads),
      folder_(Gtk::Orientation::VERTICAL, 8),
      sites_(Gtk::Orientation::VERTICAL, 8) {
    form_rows::installStyles();
    set_name("download-settings");
    auto* general = form_rows::group(10);
    general->append(folder_);
    auto* asking = row(12);
    auto* askTitle = text("Ask where to save each file");
    asking->append(*stretched(askTitle));
    ask_.set_name("ask-where-to-save");
    accessibility::labelledBy(ask_, *askTitle);
    ask_.set_valign(Gtk::Align::CENTER);
    ask_.property_active().signal_changed().connect([this] {
        if (!syncing_) downloads_.setAskWhereToSave(ask_.get_active());
    });
    asking->append(ask_);
    general->append(*asking);
    append(*form_rows::header("Downloads"));
    append(*general);

    auto* bySite = form_rows::group(10);
    bySite->append(sites_);
    auto* adding = row();
    newSite_.set_placeholder_text("example.com");
    newSite_.set_hexpand(true);
    newSite_.set_tooltip_text("Site");
    accessibility::label(newSite_, "Site");
    newSite_.signal_changed().connect([this] { add_->set_sensitive(SiteKey::normalized(newSite_.get_text().raw()).has_value()); });
    adding->append(newSite_);
    newSiteAsks_ = picker("Downloads from the site", kSiteChoices, 0);
    newSiteAsks_->set_name("new-site-asks");
    adding->append(*newSiteAsks_);
    add_ = form_rows::button("Add");
    add_->set_sensitive(false);
    add_->signal_clicked().connect([this] {
        downloads_.setAskWhereToSave(newSiteAsks_->get_selected() == 0, newSite_.get_text().raw());
        newSite_.set_text("");
    });
    adding->append(*add_);
    bySite->append(*adding);
    append(*form_rows::header("Downloads by site"));
    append(*bySite);

    observations_ += downloads_.directory.observe([this] { rebuild(); });
    observations_ += downloads_.askWhereToSave.observe([this] { rebuild(); });
    observations_ += downloads_.siteAskWhereToSave.observe([this] { rebuild(); });
    rebuild();
}

DownloadSettingsSections::~DownloadSettingsSections() {
    observations_.cut();
}

void DownloadSettingsSections::rebuild() {
    syncing_ = true;
    ask_.set_active(downloads_.askWhereToSave.get());
    syncing_ = false;
    clear(folder_);
    auto* saveTo = row(12);
    saveTo->append(*text("Save downloads to"));
    auto* path = stretched(text(downloads_.directory.get().string(), "vesk-settings-ink3"));
    path->set_xalign(1);
    saveTo->append(*path);
    auto* choose = form_rows::button("Choose\u2026");
    choose->signal_clicked().connect([this] {
        if (chooseDirectory) chooseDirectory(downloads_, dynamic_cast<Gtk::Window*>(get_root()));
    });
    saveTo->append(*choose);
    folder_.append(*saveTo);
    if (fs::path(downloads_.directory.get()).lexically_normal() != fs::path(downloads_.defaultDirectory).lexically_normal()) {
        auto* useDefault = form_rows::button("Use the Downloads folder");
        useDefault->set_halign(Gtk::Align::START);
        useDefault->signal_clicked().connect([&downloads = downloads_] { main_loop::post([&downloads] { downloads.setDirectory(std::nullopt); }); });
        folder_.append(*useDefault);
    }
    clear(sites_);
    for (const auto& [site, asks] : downloads_.siteAskWhereToSave.get()) {
        auto* line = row();
        line->set_name(site);
        line->append(*stretched(text(site)));
        auto* choice = picker("Downloads from " + site, kSiteChoices, asks ? 0 : 1);
        choice->property_selected().signal_changed().connect([&downloads = downloads_, site, choice] {
            bool ask = choice->get_selected() == 0;
            main_loop::post([&downloads, site, ask] { downloads.setAskWhereToSave(ask, site); });
        });
        line->append(*choice);
        auto* remove = form_rows::button("Remove");
        remove->signal_clicked().connect([&downloads = downloads_, site] {
            main_loop::post([&downloads, site] { downloads.setAskWhereToSave(std::nullopt, site); });
        });
        line->append(*remove);
        sites_.append(*line);
    }
    sites_.set_visible(sites_.get_first_child() != nullptr);
}

}  // namespace vesk
