/*
 * Decides which downloads of a tab go ahead, and writes the shown page out as a web archive, PDF
 * or PNG, as source in a new tab, or to a printer. startDownload records the command's choice
 * under the download's pointer, and downloadStarted takes it out again when the engine announces
 * that download. A save shares one PageSave between its engine callbacks: output goes to a
 * temporary file in the target's folder, and finish moves it over the target or removes it.
 * printPreview builds on save, then hands the PDF to the desktop's preview command. Results come
 * through callbacks, which run before the method returns when an early check fails.
 */
#include "web/tab/page_saving.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "core/site/site_origin.h"
#include "web/downloads/engine_download.h"
#include "web/runtime/page_scripts.h"
#include "web/tab/page_commands.h"
#include "web/tab/page_rules.h"
#include "web/tab/tab_addresses.h"
#include "web/tab/web_tab.h"

namespace vesk::web {

using namespace tab_addresses;

// Sorts a download by who caused it: a command of the tab, a recent user navigation, or the page
// itself. The first two go straight to adoptDownload_, as does the page's first since the last
// commit; the rest are held for a permission answer.
void PageSaving::downloadStarted(WebKitDownload* download) {
    BrowserTab& tab = page_.tab();
    if (!adoptDownload_) return webkit_download_cancel(download);
    std::optional<bool> asks;
    bool byCommand = false;
    // Extracting removes the entry, so a later download that happens to get the same pointer
    // cannot inherit this choice. The stored choice may itself be empty, which is why byCommand
    // records separately that an entry was found.
    if (auto started = startedAsks_.extract(download)) {
        asks = started.mapped();
        byCommand = true;
    }
    // The time is taken even when it turns out to be too old, so one navigation vouches for one
    // download at most. With a click at 0 s and downloads at 3 s and 4 s, the first is the user's
    // and the second counts as the page's own; one at exactly 10 s is no longer the user's.
    auto userAction = std::exchange(userNavigationAt_, std::nullopt);
    bool byUser = byCommand || (userAction && (now() - *userAction).count() < kUserDownloadSeconds);
    // The page's first download of its own goes ahead; later ones wait for the site's permission.
    if (byUser || unpromptedDownloads_++ == 0) return adoptDownload_(download, tab, asks);
    auto origin = SiteOrigin::fromURL(shownAddress(tab, page_.view()));
    // With no site to name or no handler to ask, permission cannot be obtained, so the download
    // ends here.
    if (!origin || !tab.mediaCaptureHandler) return webkit_download_cancel(download);
    auto held = std::make_shared<HeldDownload>(download);
    tab.mediaCaptureHandler(MediaCaptureAsk{tab.id(), *origin, std::nullopt, {PermissionKind::automaticDownloads}},
                            [this, alive = page_.alive(), held, asks](bool allow) {
                                auto page = alive.lock();
                                if (!allow || !page) return;  // the hold cancels it
                                if (WebKitDownload* kept = held->letGo()) adoptDownload_(kept, page_.tab(), asks);
                            });
}

void PageSaving::startDownload(const std::string& url, std::optional<bool> asksWhereToSave) {
    BrowserTab& tab = page_.tab();
    std::string scheme = schemeOf(url);
    // An address with another scheme is dropped without any report to the caller.
    if (!adoptDownload_ || (scheme != "http" && scheme != "https" && scheme != "data" && scheme != "blob")) return;
    WebKitDownload* download = webkit_web_view_download_uri(page_.view(), url.c_str());
    if (!download) return;
    // The engine announces the download on a later turn of the loop.
    startedAsks_[download] = asksWhereToSave;
    // The referrer needs a committed document to come from, and page_rules::referrer may still
    // give none for this pair of addresses; the request then keeps the headers it has.
    if (tab.committedURL) {
        if (auto referrer = page_rules::referrer(url, *tab.committedURL)) {
            WebKitURIRequest* request = webkit_download_get_request(download);
            if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
                soup_message_headers_replace(headers, "Referer", referrer->c_str());
            }
        }
    }
    // Gives back the reference this call received. The map holds the bare pointer as a key and no
    // reference of its own, so it must not be used to reach the download.
    g_object_unref(download);
}

// Each outcome calls `done` with exactly one of the two values set: the HTML, or a sentence for
// the user.
void PageSaving::currentHTML(std::function<void(std::optional<std::string>, std::optional<std::string>)> done) {
    BrowserTab& tab = page_.tab();
    if (tab.url.get().empty()) return done(std::nullopt, "Open a page, then try again.");
    // outerHTML of the root element leaves out the doctype, so the script rebuilds it from its
    // parts. Empty parts are filtered out before joining, so a page without a doctype does not
    // start with a blank line. In a raw string the backslashes reach the script unchanged, where
    // they are JavaScript escapes.
    const char* body = R"(
      const root = document.documentElement ? document.documentElement.outerHTML : "";
      const d = document.doctype;
      let doctype = "";
      if (d) doctype = "<!DOCTYPE " + d.name + (d.publicId ? " PUBLIC \"" + d.publicId + "\"" : "") +
                       (d.systemId ? " \"" + d.systemId + "\"" : "") + ">";
      return [doctype, root].filter(Boolean).join("\n");)";
    callScript(page_.view(), body, Json::object(), kScriptWorld,
               [done](std::optional<Json> value, std::optional<std::string> error) {
                   if (error) return done(std::nullopt, *error);
                   if (!value || !value->is_string()) return done(std::nullopt, "Reload the page, then try again.");
                   done(value->get<std::string>(), std::nullopt);
               });
}

// `done` gets the new tab, or null on any failure. A failure to read the HTML also posts a notice
// on the page; the other failures are silent.
void PageSaving::viewSource(std::function<void(TabPointer)> done) {
    BrowserTab& tab = page_.tab();
    if (tab.url.get().empty() || tab.pageFailure.get()) return done(nullptr);
    currentHTML([this, alive = page_.alive(), done](std::optional<std::string> html, std::optional<std::string> error) {
        auto page = alive.lock();
        if (!page) return done(nullptr);
        if (!html) {
            page_.postNotice("The page source could not be read. " + error.value_or(""), std::nullopt);
            return done(nullptr);
        }
        BrowserTab& opener = page_.tab();
        if (!opener.openTab) return done(nullptr);
        // Address and title are those at the moment the HTML arrived, copied before openTab brings
        // in another tab.
        std::string address = opener.url.get();
        std::string title = opener.title.get();
        auto source = opener.openTab(std::nullopt);
        if (!source) return done(nullptr);
        // The tab is marked and named before materialize, and its view is looked up afterwards. If
        // it has no web tab then, nothing is loaded, but the tab is still passed to `done`.
        source->isSourceView = true;
        source->url.set("view-source:" + address);
        source->title.set("Source of " + title);
        source->materialize(false);
        if (auto shown = WebTab::of(*source)) {
            std::string document = page_rules::sourceDocument(*html, title, address, 5'000'000);
            webkit_web_view_load_html(shown->view(), document.c_str(), nullptr);
        }
        done(source);
    });
}

namespace {

// A page save in progress: written to a fresh file beside the target, then moved into place.
struct PageSave {
    // Set until the first finish; an empty function means the save has been reported.
    std::function<void(std::optional<std::string>)> done;
    std::string name;
    // The temporary file in the target's folder. Being in the same folder lets a plain rename put
    // it in place, which would fail across file systems.
    std::string aside;
    std::string file;

    // Ends the save once; later calls do nothing. A failed PDF needs this, as the print operation
    // emits \"failed\" and then \"finished\": the first reports the error, and the second must not
    // report success.
    void finish(std::optional<std::string> error) {
        if (!done) return;
        // A moved-from std::function has no specified state, so `done` is also cleared explicitly
        // for the check above to hold.
        auto report = std::move(done);
        done = nullptr;
        // rename replaces an existing target in one step. If it fails, the error set here leads on
        // to removing the temporary file, and the old target stays as it was.
        if (!error && std::rename(aside.c_str(), file.c_str()) != 0) error = "The file could not be written.";
        if (!error) return report(std::nullopt);
        std::remove(aside.c_str());
        report(name + " was not saved. " + *error);
    }
};

// Makes a new empty file beside `file`, so no file of the user's is written over before the save succeeds.
std::optional<std::string> makeAside(const std::string& file, std::string& error) {
    // For a bare name rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept:
    // \"a.pdf\" becomes \"./.a.pdf.\" plus the random part, and \"/tmp/a.pdf\" becomes
    // \"/tmp/.a.pdf.\" plus it. The leading dot hides the file while it is being written.
    auto slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
    std::string pattern = folder + "/." + file.substr(slash + 1) + ".XXXXXX";
    // The call replaces the X characters in `pattern` itself, so `pattern` is the real path
    // afterwards. The mode, less the umask, stays with the file through the rename; plain mkstemp
    // would leave the saved page readable by its owner alone.
    int descriptor = g_mkstemp_full(pattern.data(), O_RDWR, 0644);
    if (descriptor < 0) {
        error = g_strerror(errno);
        return std::nullopt;
    }
    // The writers open the file again by its path, so the descriptor is not needed beyond creating
    // it.
    close(descriptor);
    return pattern;
}

// The engine draws the page, the whole document or what the viewport shows, without the selection.
void saveScreenshot(WebKitWebView* view, bool wholePage, PageSave* save) {
    // Ownership of `save` passes to the callback, whose unique_ptr frees it on both the failure
    // and the success path, after finish has run.
    webkit_web_view_get_snapshot(
        view, wholePage ? WEBKIT_SNAPSHOT_REGION_FULL_DOCUMENT : WEBKIT_SNAPSHOT_REGION_VISIBLE,
        WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<PageSave> owned(static_cast<PageSave*>(data));
            GError* error = nullptr;
            GdkTexture* picture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (!picture) {
                owned->finish(error ? std::string(error->message) + "." : "The page could not be drawn.");
                return g_clear_error(&error);
            }
            bool written = gdk_texture_save_to_png(picture, owned->aside.c_str());
            g_object_unref(picture);
            owned->finish(written ? std::nullopt : std::optional<std::string>("The file could not be written."));
        },
        save);
}

}  // namespace

void PageSaving::save(PageSaveFormat format, const std::string& file,
                      std::function<void(std::optional<std::string>)> done) {
    BrowserTab& tab = page_.tab();
    // Used in messages to the user: \"/tmp/a.pdf\" gives \"a.pdf\", and a path without a slash is
    // used whole.
    std::string name = file.substr(file.rfind('/') + 1);
    if (tab.url.get().empty()) return done(name + " was not saved. Open a page, then try again.");
    std::string problem;
    auto aside = makeAside(file, problem);
    // `done` is still usable here because it is moved into the PageSave only once the temporary
    // file exists.
    if (!aside) return done(name + " was not saved. " + problem);
    // A raw pointer, since it travels through C callbacks as user data. Each format's branch
    // passes it to a callback or closure that deletes it.
    auto* save = new PageSave{std::move(done), name, *aside, file};
    if (page_save_format::isScreenshot(format))
        return saveScreenshot(page_.view(), format == PageSaveFormat::wholePageScreenshot, save);
    if (format == PageSaveFormat::webArchive) {
        GFile* target = g_file_new_for_path(save->aside.c_str());
        webkit_web_view_save_to_file(
            page_.view(), target, WEBKIT_SAVE_MODE_MHTML, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<PageSave> owned(static_cast<PageSave*>(data));
                GError* error = nullptr;
                if (webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &error)) {
                    return owned->finish(std::nullopt);
                }
                // finish copies the message into a string first; clearing the error before this
                // would free the text.
                owned->finish(error ? error->message : "The file could not be written.");
                g_clear_error(&error);
            },
            save);
        g_object_unref(target);
        return;
    }
    // The PDF is a print job sent to a file. The operation keeps the reference made here until its
    // \"finished\" handler drops it.
    WebKitPrintOperation* operation = webkit_print_operation_new(page_.view());
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    char* uri = g_filename_to_uri(save->aside.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    // The operation holds its own reference to the settings.
    g_object_unref(settings);
    // Does not free the save, because \"finished\" follows and still reads it. An empty message
    // also counts as a failure, since the optional then holds a value.
    g_signal_connect(operation, "failed", G_CALLBACK((+[](WebKitPrintOperation*, GError* error, gpointer data) {
                         static_cast<PageSave*>(data)->finish(error ? error->message : "");
                     })),
                     save);
    // The save is freed with this handler's closure rather than in its body, so it outlives both
    // signals and also goes if the operation is destroyed early.
    g_signal_connect_data(
        operation, "finished", G_CALLBACK((+[](WebKitPrintOperation* op, gpointer data) {
            static_cast<PageSave*>(data)->finish(std::nullopt);
            g_object_unref(op);
        })),
        save, [](gpointer data, GClosure*) { delete static_cast<PageSave*>(data); }, GConnectFlags{});
    // Prints with the settings above and shows no dialog; the two handlers must be connected by
    // now to learn the outcome.
    webkit_print_operation_print(operation);
}

namespace {

// GTK's preview command with %f the PDF and %s the print settings' key file, each quoted.
std::optional<std::string> runPreviewCommand(const std::string& pdf, const std::string& settingsFile) {
    char* command = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-print-preview-command", &command, nullptr);
    std::string line = command ? command : "";
    g_free(command);
    if (line.empty()) return "The desktop names no print preview program.";
    std::string expanded;
    // A single pass: inserted paths are not scanned again, so a \"%s\" inside the PDF's name stays
    // text. Quoting keeps a path with spaces one argument: \"viewer %f\" with \"/tmp/p/My
    // page.pdf\" becomes viewer '/tmp/p/My page.pdf'. Other percent sequences are copied
    // unchanged.
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '%' && at + 1 < line.size() && (line[at + 1] == 'f' || line[at + 1] == 's')) {
            char* quoted = g_shell_quote(line[at + 1] == 'f' ? pdf.c_str() : settingsFile.c_str());
            expanded += quoted;
            g_free(quoted);
            ++at;
        } else {
            expanded += line[at];
        }
    }
    GError* error = nullptr;
    char** argv = nullptr;
    // The line is split into arguments and started directly, without a shell. Success means that
    // the program was launched; its exit status is not observed. If parsing fails argv stays null,
    // which g_strfreev accepts.
    bool started = g_shell_parse_argv(expanded.c_str(), nullptr, &argv, &error) &&
                   g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error);
    g_strfreev(argv);
    if (started) return std::nullopt;
    std::string reason = error ? error->message : "";
    g_clear_error(&error);
    return "The print preview program could not start: " + reason;
}

}  // namespace

// Makes the PDF through save, so its two-step write applies here as well, and `done` runs once the
// preview program was launched or something failed. An empty result means it was launched.
void PageSaving::printPreview(std::function<void(std::optional<std::string>)> done) {
    BrowserTab& tab = page_.tab();
    GError* error = nullptr;
    char* made = g_dir_make_tmp("vesk-print-preview-XXXXXX", &error);  // 0700
    if (!made) {
        std::string reason = error ? error->message : "";
        g_clear_error(&error);
        return done("The print preview could not be made. " + reason);
    }
    std::string folder = made;
    g_free(made);
    std::string pdf = folder + "/" + page_commands::suggestedFileName(tab.title.get(), tab.url.get()) + ".pdf";
    save(PageSaveFormat::pdf, pdf, [folder, pdf, done = std::move(done)](std::optional<std::string> failed) {
        // save's own sentence is put after this one, as in \"The print preview could not be made.
        // Report.pdf was not saved.\" and then the reason.
        if (failed) return done("The print preview could not be made. " + *failed);
        // Nothing is set in these settings; they exist so that %s in the preview command names a
        // real file.
        GtkPrintSettings* settings = gtk_print_settings_new();
        std::string settingsFile = folder + "/settings.ini";
        bool written = gtk_print_settings_to_file(settings, settingsFile.c_str(), nullptr);
        g_object_unref(settings);
        if (!written) return done("The print preview could not be made. Its settings could not be written.");
        done(runPreviewCommand(pdf, settingsFile));
    });
}

// Returns true on both paths; the end of printing is told through `finished`.
bool PageSaving::print(std::function<void()> finished, const PrintDialog& showPrintDialog) {
    WebKitPrintOperation* operation = webkit_print_operation_new(page_.view());
    // `done` drops the reference made above, so whichever path receives it must call it exactly
    // once.
    auto done = [operation, finished = std::move(finished)] {
        g_object_unref(operation);
        finished();
    };
    if (showPrintDialog) {
        showPrintDialog(operation, std::move(done));
    } else {
        // This call blocks until the dialog is closed, so `done` can follow directly.
        webkit_print_operation_run_dialog(operation, page_.window());
        done();
    }
    return true;
}

}  // namespace vesk::web
