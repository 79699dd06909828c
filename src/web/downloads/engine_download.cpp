/*
 * Connects a WebKit download to the item that shows it in a downloads list, in both directions:
 * engine signals become calls on the item, and a cancel from the item goes to the engine. Adoption
 * creates the engine side, gives it to the item and only then connects the signals, because the
 * handlers reach the item through a weak pointer set at that moment. A download may first pass
 * through a hold, which parks the proposed file name on the download object itself, where the
 * later adopter picks it up. The save panel stands apart and shares no state with the rest.
 */
#include "web/downloads/engine_download.h"

#include "core/base/main_loop.h"

namespace vesk::web {
namespace {

namespace fs = std::filesystem;

// The name the engine proposed while the download was held.
constexpr const char* kHeldName = "vesk-held-name";

// Gives a positive length or nothing. Zero stands for an unknown length, and a value above the
// signed 64-bit range turns negative in the cast, so both are dropped.
std::optional<std::int64_t> contentLength(WebKitDownload* download) {
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (!response) return std::nullopt;
    auto length = static_cast<std::int64_t>(webkit_uri_response_get_content_length(response));
    return length > 0 ? std::optional(length) : std::nullopt;
}

// Runs `done` once when the download has finished (after a failure or a cancellation too).
void whenFinished(WebKitDownload* download, std::function<void()> done) {
    // The heap copy belongs to the signal connection, whose destroy notify deletes it even when
    // the handler never ran.
    auto* kept = new std::function<void()>(std::move(done));
    g_signal_connect_data(
        download, "finished", G_CALLBACK(+[](WebKitDownload* finished, std::function<void()>* call) {
            // Moved out before the disconnect, which lets the destroy notify delete `call`.
            auto run = std::move(*call);
            g_signal_handlers_disconnect_by_data(finished, call);
            if (run) run();
        }),
        kept, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, G_CONNECT_DEFAULT);
}

// The engine's side of one download. The item owns it; its handlers end with the call into the
// item, which may release it.
class EngineDownload : public DownloadTask {
public:
    explicit EngineDownload(WebKitDownload* download) : download_(WEBKIT_DOWNLOAD(g_object_ref(download))) {}

    ~EngineDownload() override {
        g_signal_handlers_disconnect_by_data(download_, this);
        // The engine may be inside one of this download's signals.
        main_loop::post([download = download_] { g_object_unref(download); });
    }

    // Runs once, after the item exists. `item_` is set before anything else because
    // decideDestination locks it and gives the question up when there is no item.
    void follow(const DownloadItemPointer& item) {
        item_ = item;
        g_signal_connect(download_, "decide-destination", G_CALLBACK(decideDestination), this);
        g_signal_connect(download_, "received-data", G_CALLBACK(receivedData), this);
        g_signal_connect(download_, "failed", G_CALLBACK(failed), this);
        g_signal_connect(download_, "finished", G_CALLBACK(finished), this);
        // The engine asked while the download was held: its question goes to the item now.
        if (auto* held = static_cast<char*>(g_object_steal_data(G_OBJECT(download_), kHeldName))) {
            // Stealing took the name off the object without freeing it, so it is freed after this
            // call. The result is dropped because the hold has already answered TRUE to the
            // engine.
            decideDestination(download_, held, this);
            g_free(held);
        }
    }

    std::optional<std::string> sourceURL() const override {
        WebKitURIRequest* request = webkit_download_get_request(download_);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        return uri && *uri ? std::optional<std::string>(uri) : std::nullopt;
    }

    void cancel(std::function<void()> done) override {
        // After a failure or the end there may be no further "finished" to wait for, so `done` is
        // posted to the main loop instead.
        if (ended_) {
            main_loop::post(std::move(done));
            return;
        }
        // Connected before the cancel, so that a "finished" emitted from within the cancel call is
        // not missed.
        whenFinished(download_, std::move(done));
        webkit_download_cancel(download_);
    }

private:
    // TRUE tells WebKit that the destination will follow, perhaps later: the download waits until
    // the answer sets a path or cancels.
    static gboolean decideDestination(WebKitDownload* download, const char* suggested, EngineDownload* self) {
        auto item = self->item_.lock();
        if (!item) return FALSE;
        // Keeps the download alive until the answer comes, even if `self` is gone by then, which
        // is why the lambda captures only the download. The answer releases this reference, so it
        // must be called exactly once.
        g_object_ref(download);
        item->decideDestination(suggested ? suggested : "", contentLength(download),
                                       [download](std::optional<fs::path> partial) {
                                           if (partial) {
                                               webkit_download_set_destination(download, partial->c_str());
                                           } else {
                                               webkit_download_cancel(download);
                                           }
                                           g_object_unref(download);
                                       });
        return TRUE;
    }

    static void receivedData(WebKitDownload* download, guint64, EngineDownload* self) {
        auto total = contentLength(download);
        // An unknown total is reported as 0.
        if (auto item = self->item_.lock()) item->updateProgress(static_cast<std::int64_t>(webkit_download_get_received_data_length(download)),
                                    total.value_or(0));
    }

    // WebKit emits "finished" after "failed" as well, and `failed_` stops that handler from
    // reporting success. Both flags are set before the item is called, because the call may
    // release this object.
    static void failed(WebKitDownload*, GError* error, EngineDownload* self) {
        self->ended_ = true;
        bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
        self->failed_ = true;
        if (auto item = self->item_.lock()) item->didFail(cancelled, error && error->message ? error->message : "The download failed.");
    }

    static void finished(WebKitDownload* download, EngineDownload* self) {
        self->ended_ = true;
        auto item = self->item_.lock();
        if (!item || self->failed_) return;
        // The engine reports a body the server cut short as finished.
        if (isTruncated(download)) return item->didFail(false, kTruncated);
        item->didFinish();
    }

    // Fewer bytes than the server announced, for a body without content coding (whose length
    // would be that of the coded body).
    static bool isTruncated(WebKitDownload* download) {
        WebKitURIResponse* response = webkit_download_get_response(download);
        SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
        const char* coding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
        if (coding && g_ascii_strcasecmp(coding, "identity") != 0) return false;
        auto expected = contentLength(download);
        // With 1000 bytes announced, 600 received is truncated and 1000 is not. Without an
        // announced length the answer is false.
        return expected && static_cast<std::int64_t>(webkit_download_get_received_data_length(download)) < *expected;
    }

    static constexpr const char* kTruncated =
        "The connection closed before the whole file arrived. Download it again from its page.";

    WebKitDownload* download_;
    // Weak because the item owns this object: a shared pointer here would keep both alive forever.
    std::weak_ptr<DownloadItem> item_;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace

DownloadItemPointer adoptDownload(DownloadsModel& downloads, WebKitDownload* download, std::optional<std::string> tabID,
                                  std::optional<std::string> pageURL, std::optional<bool> asksWhereToSave) {
    auto engine = std::make_unique<EngineDownload>(download);
    // Taken before the move empties `engine`. It stays valid because the item owns the object and
    // `item` holds the item.
    EngineDownload* follower = engine.get();
    auto item = downloads.adopt(std::move(engine), std::move(tabID), std::move(pageURL), asksWhereToSave);
    // When a held question is waiting, this calls the item's decideDestination before adoption
    // returns.
    follower->follow(item);
    return item;
}

HeldDownload::HeldDownload(WebKitDownload* download) : download_(WEBKIT_DOWNLOAD(g_object_ref(download))) {
    g_signal_connect(
        download_, "decide-destination", G_CALLBACK(+[](WebKitDownload* asked, const char* suggested, HeldDownload*) {
            // A missing name is stored as empty text rather than null, so that the adopter can
            // still tell that the engine asked.
            g_object_set_data_full(G_OBJECT(asked), kHeldName, g_strdup(suggested ? suggested : ""), g_free);
            return TRUE;
        }),
        this);
    g_signal_connect(download_, "failed",
                     G_CALLBACK(+[](WebKitDownload*, GError*, HeldDownload* self) { self->failed_ = true; }), this);
}

HeldDownload::~HeldDownload() {
    g_signal_handlers_disconnect_by_data(download_, this);
    // The handlers are already disconnected, so the "failed" this cancel causes does not reach the
    // object being destroyed.
    if (!letGo_ && !failed_) webkit_download_cancel(download_);
    // The engine may be inside one of this download's signals.
    main_loop::post([download = download_] { g_object_unref(download); });
}

// The returned pointer is borrowed: the hold drops its reference some time after its own
// destruction, so the caller must adopt the download or take a reference before then.
// Disconnecting here leaves the engine's next question to the adopter's handler.
WebKitDownload* HeldDownload::letGo() {
    if (letGo_ || failed_) return nullptr;
    letGo_ = true;
    g_signal_handlers_disconnect_by_data(download_, this);
    return download_;
}

// `done` gets its answer when the user responds: the path on accept, and nothing on cancel, on
// closing, or when the chosen file has no local path. It is called without a check, so it must not
// be empty.
void askWithSavePanel(const fs::path& proposed, GtkWindow* window, std::function<void(std::optional<fs::path>)> done) {
    GtkFileChooserNative* panel =
        gtk_file_chooser_native_new("Save File", window, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(panel), window != nullptr);
    GFile* folder = g_file_new_for_path(proposed.parent_path().c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(panel), folder, nullptr);
    g_object_unref(folder);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(panel), proposed.filename().c_str());
    auto* answer = new std::function<void(std::optional<fs::path>)>(std::move(done));
    g_signal_connect(panel, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                         auto* call = static_cast<std::function<void(std::optional<fs::path>)>*>(data);
                         std::optional<fs::path> chosen;
                         if (response == GTK_RESPONSE_ACCEPT) {
                             if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog))) {
                                 if (char* path = g_file_get_path(file)) {
                                     chosen = fs::path(path);
                                     g_free(path);
                                 }
                                 g_object_unref(file);
                             }
                         }
                         // The heap copy and the dialog are released before the caller's code
                         // runs. The dialog's creation reference is ours to drop, since GTK does
                         // not own a native dialog through its parent window.
                         auto run = std::move(*call);
                         delete call;
                         g_object_unref(dialog);
                         run(chosen);
                     }),
                     answer);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(panel));
}

}  // namespace vesk::web
