#include "web/tab/client_certificate.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

namespace vesk::web {
namespace {

void wipe(std::string& secret) {
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

ClientCertificate failure(std::string sentence) { return ClientCertificate{nullptr, std::move(sentence)}; }

struct Sheet {
    SignIns::Answer answer;
    CertificateKeyring& keyring;
    GtkWidget* fromKeyring;  // the choice between a kept certificate and a file
    GtkWidget* kept;
    GtkWidget* fromFile;
    GtkWidget* fileLabel;
    GtkWidget* passphrase;
    GtkWidget* remember;
    GtkWidget* problem;
    GtkWidget* use;
    std::vector<KeptCertificate> keptCertificates;
    std::filesystem::path file;
    std::optional<ClientCertificate> opened;  // opened, but the keyring did not keep it
    bool answered = false;
    bool closed = false;
};

Sheet* sheetOf(GtkWidget* widget) {
    return static_cast<Sheet*>(g_object_get_data(G_OBJECT(gtk_widget_get_root(widget)), "vesk-certificate"));
}

// The sheet of a window an answer from the keyring comes back to, while it is still shown.
Sheet* openSheet(GtkWidget* window) {
    auto* sheet = static_cast<Sheet*>(g_object_get_data(G_OBJECT(window), "vesk-certificate"));
    return sheet && !sheet->closed && !sheet->answered ? sheet : nullptr;
}

void showProblem(Sheet& sheet, const std::string& sentence) {
    gtk_label_set_text(GTK_LABEL(sheet.problem), sentence.c_str());
    gtk_widget_set_visible(sheet.problem, !sentence.empty());
}

bool usesKeyring(const Sheet& sheet) {
    return gtk_widget_get_visible(sheet.fromKeyring) &&
           gtk_check_button_get_active(GTK_CHECK_BUTTON(sheet.fromKeyring));
}

void updateSheet(Sheet& sheet) {
    bool keyring = usesKeyring(sheet);
    gtk_widget_set_sensitive(sheet.kept, keyring);
    gtk_widget_set_sensitive(sheet.passphrase, !keyring);
    gtk_widget_set_sensitive(sheet.remember, !keyring);
    gtk_widget_set_sensitive(sheet.use, keyring || !sheet.file.empty());
}

void choiceToggled(GtkCheckButton* button, gpointer) {
    if (Sheet* sheet = sheetOf(GTK_WIDGET(button))) updateSheet(*sheet);
}

void listed(GtkWidget* window, Outcome<std::vector<KeptCertificate>> outcome) {
    Sheet* sheet = openSheet(window);
    if (sheet && outcome.ok() && !outcome.value->empty()) {
        sheet->keptCertificates = std::move(*outcome.value);
        GtkStringList* names = gtk_string_list_new(nullptr);
        for (const auto& each : sheet->keptCertificates) gtk_string_list_append(names, each.name.c_str());
        gtk_drop_down_set_model(GTK_DROP_DOWN(sheet->kept), G_LIST_MODEL(names));
        g_object_unref(names);
        for (GtkWidget* widget : {sheet->fromKeyring, sheet->kept, sheet->fromFile})
            gtk_widget_set_visible(widget, TRUE);
        if (sheet->file.empty()) gtk_check_button_set_active(GTK_CHECK_BUTTON(sheet->fromKeyring), TRUE);
        updateSheet(*sheet);
    }
    // Without a keyring there is nowhere to remember a certificate.
    if (sheet && outcome.failed()) gtk_widget_set_visible(sheet->remember, FALSE);
    g_object_unref(window);
}

void chosen(GtkNativeDialog* chooser, int response, gpointer data) {
    auto* window = static_cast<GtkWidget*>(data);
    if (Sheet* sheet = static_cast<Sheet*>(g_object_get_data(G_OBJECT(window), "vesk-certificate"));
        sheet && response == GTK_RESPONSE_ACCEPT) {
        GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser));
        if (char* path = file ? g_file_get_path(file) : nullptr) {
            sheet->file = path;
            sheet->opened.reset();
            g_free(path);
            gtk_label_set_text(GTK_LABEL(sheet->fileLabel), sheet->file.filename().c_str());
            gtk_check_button_set_active(GTK_CHECK_BUTTON(sheet->fromFile), TRUE);
            updateSheet(*sheet);
            showProblem(*sheet, "");
            gtk_widget_grab_focus(sheet->passphrase);
        }
        if (file) g_object_unref(file);
    }
    g_object_unref(window);
    g_object_unref(chooser);
}

void chooseFile(GtkButton* button, gpointer) {
    auto* window = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(button)));
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new("Choose a Certificate", window, GTK_FILE_CHOOSER_ACTION_OPEN, "Choose", nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "PKCS #12 certificates");
    gtk_file_filter_add_mime_type(filter, "application/x-pkcs12");
    gtk_file_filter_add_suffix(filter, "p12");
    gtk_file_filter_add_suffix(filter, "pfx");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    g_object_unref(filter);
    g_signal_connect(chooser, "response", G_CALLBACK(chosen), g_object_ref(window));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// The sheet goes with its window: what the answer needs is taken first.
void reply(GtkWidget* window, Sheet& sheet, std::shared_ptr<GTlsCertificate> certificate) {
    sheet.answered = true;
    auto answer = std::move(sheet.answer);
    gtk_window_destroy(GTK_WINDOW(window));
    answer(Credentials{{}, {}, std::move(certificate)});
}

void useKept(GtkWidget* window, Sheet& sheet) {
    auto index = gtk_drop_down_get_selected(GTK_DROP_DOWN(sheet.kept));
    if (index >= sheet.keptCertificates.size()) return;
    KeptCertificate chosen = sheet.keptCertificates[index];
    gtk_widget_set_sensitive(sheet.use, FALSE);
    sheet.keyring.open(chosen.id, [window = GTK_WIDGET(g_object_ref(window)), chosen](Outcome<std::string> pem) {
        if (Sheet* shown = openSheet(window)) {
            ClientCertificate opened =
                pem.ok() ? ClientCertificate::fromPem(chosen.name, *pem.value) : ClientCertificate{nullptr, pem.error};
            if (opened.certificate) {
                reply(window, *shown, opened.certificate);
            } else {
                showProblem(*shown, opened.error);
                updateSheet(*shown);
            }
        }
        if (pem.value) explicit_bzero(pem.value->data(), pem.value->size());
        g_object_unref(window);
    });
}

// A file's certificate goes to the keyring first when it is to be remembered; should that fail,
// the sheet says so and another Use goes on without remembering.
void useFile(GtkWidget* window, Sheet& sheet) {
    if (sheet.opened) return reply(window, sheet, sheet.opened->certificate);
    std::string passphrase = gtk_editable_get_text(GTK_EDITABLE(sheet.passphrase));
    gtk_editable_set_text(GTK_EDITABLE(sheet.passphrase), "");
    ClientCertificate opened = ClientCertificate::fromPkcs12(sheet.file, passphrase);
    if (!opened.certificate) {
        showProblem(sheet, opened.error);
        gtk_widget_grab_focus(sheet.passphrase);
        return;
    }
    bool remember =
        gtk_widget_get_visible(sheet.remember) && gtk_check_button_get_active(GTK_CHECK_BUTTON(sheet.remember));
    std::string pem = remember ? opened.pem() : std::string();
    if (pem.empty()) return reply(window, sheet, opened.certificate);
    gtk_widget_set_sensitive(sheet.use, FALSE);
    sheet.keyring.keep(opened.kept(), std::move(pem),
                       [window = GTK_WIDGET(g_object_ref(window)), opened](Outcome<Done> kept) {
                           if (Sheet* shown = openSheet(window)) {
                               if (kept.ok()) {
                                   reply(window, *shown, opened.certificate);
                               } else {
                                   shown->opened = opened;  // the passphrase is wiped: another Use goes on with this
                                   gtk_check_button_set_active(GTK_CHECK_BUTTON(shown->remember), FALSE);
                                   showProblem(*shown, "The certificate was not kept in the keyring (" + kept.error +
                                                           "). Use Certificate again to go on without keeping it.");
                                   gtk_widget_set_sensitive(shown->use, TRUE);
                               }
                           }
                           g_object_unref(window);
                       });
}

void useCertificate(GtkButton* button, gpointer) {
    GtkWidget* window = GTK_WIDGET(gtk_widget_get_root(GTK_WIDGET(button)));
    Sheet* sheet = sheetOf(window);
    if (!sheet || sheet->answered) return;
    if (usesKeyring(*sheet)) return useKept(window, *sheet);
    if (!sheet->file.empty()) useFile(window, *sheet);
}

bool holdsKey(GTlsCertificate* certificate) {
    GByteArray* key = nullptr;
    g_object_get(certificate, "private-key", &key, nullptr);
    if (!key) return false;
    explicit_bzero(key->data, key->len);
    g_byte_array_unref(key);
    return true;
}

std::string commonName(GTlsCertificate* certificate) {
    g_autofree char* subject = g_tls_certificate_get_subject_name(certificate);
    std::string text = subject ? subject : "";
    for (size_t at = 0; at < text.size();) {
        size_t comma = text.find(',', at);
        std::string part = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (part.rfind("CN=", 0) == 0) return part.substr(3);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return text.empty() ? "Certificate" : text;
}

// Why the TLS library did not open a PKCS #12 file, with its own reason.
std::string pkcs12Refusal(const std::string& name, const GError* failed) {
    if (g_error_matches(failed, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE_PASSWORD))
        return "That passphrase does not open " + name + ". Type it again.";
    std::string reason = failed ? failed->message : "no reason given";
    if (!reason.empty() && reason.back() == '.') reason.pop_back();
    if (g_error_matches(failed, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE))
        return name + " is not a PKCS #12 file holding a certificate and its key (" + reason + ").";
    return name + " could not be opened: " + reason + ".";
}

}  // namespace

ClientCertificate ClientCertificate::fromPkcs12(const std::filesystem::path& file, std::string& passphrase) {
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (error || !std::filesystem::is_regular_file(file, error)) {
        wipe(passphrase);
        return failure(file.filename().string() + " cannot be read.");
    }
    if (size > fileLimit) {
        wipe(passphrase);
        return failure(file.filename().string() + " is too large for a certificate file.");
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || bytes.size() != size) {
        wipe(passphrase);
        explicit_bzero(bytes.data(), bytes.size());
        return failure(file.filename().string() + " cannot be read.");
    }
    GError* failed = nullptr;
    GTlsCertificate* made =
        g_tls_certificate_new_from_pkcs12(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(),
                                          passphrase.empty() ? nullptr : passphrase.c_str(), &failed);
    wipe(passphrase);
    explicit_bzero(bytes.data(), bytes.size());
    if (!made) {
        ClientCertificate refused = failure(pkcs12Refusal(file.filename().string(), failed));
        g_clear_error(&failed);
        return refused;
    }
    return ClientCertificate{std::shared_ptr<GTlsCertificate>(made, g_object_unref), {}};
}

ClientCertificate ClientCertificate::fromPem(const std::string& name, std::string& pem) {
    GError* failed = nullptr;
    GTlsCertificate* made = g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), &failed);
    wipe(pem);
    if (!made || !holdsKey(made)) {
        g_clear_error(&failed);
        if (made) g_object_unref(made);
        return failure("The keyring\u2019s item for " + name + " does not hold a certificate and its key.");
    }
    return ClientCertificate{std::shared_ptr<GTlsCertificate>(made, g_object_unref), {}};
}

KeptCertificate ClientCertificate::kept() const {
    GByteArray* der = nullptr;
    g_object_get(certificate.get(), "certificate", &der, nullptr);
    g_autofree char* fingerprint =
        der ? g_compute_checksum_for_data(G_CHECKSUM_SHA256, der->data, der->len) : g_strdup("");
    if (der) g_byte_array_unref(der);
    return KeptCertificate{fingerprint, commonName(certificate.get())};
}

std::string ClientCertificate::pem() const {
    char* own = nullptr;
    char* key = nullptr;
    g_object_get(certificate.get(), "certificate-pem", &own, "private-key-pem", &key, nullptr);
    std::string both = own && key ? std::string(own) + key : std::string();
    g_free(own);
    if (key) {
        explicit_bzero(key, std::strlen(key));
        g_free(key);
    }
    return both;
}

GtkWindow* presentCertificateSheet(GtkWindow* parent, const SignInRequest& request, SignIns::Answer answer,
                                   CertificateKeyring& keyring, bool mayRemember) {
    std::string title = "Certificate for " + request.host;
    GtkWidget* window = gtk_window_new();
    gtk_window_set_transient_for(GTK_WINDOW(window), parent);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_widget_set_margin_start(box, 16);
    gtk_widget_set_margin_end(box, 16);
    gtk_widget_set_margin_top(box, 16);
    gtk_widget_set_margin_bottom(box, 16);
    GtkWidget* heading = gtk_label_new(title.c_str());
    gtk_widget_add_css_class(heading, "title-4");
    GtkWidget* text = gtk_label_new(request.message().c_str());
    gtk_label_set_wrap(GTK_LABEL(text), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(text), 48);

    // Shown once the keyring lists a certificate.
    GtkWidget* keptRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* fromKeyring = gtk_check_button_new_with_label("From the keyring");
    GtkWidget* kept = gtk_drop_down_new(nullptr, nullptr);
    gtk_widget_set_hexpand(kept, TRUE);
    gtk_box_append(GTK_BOX(keptRow), fromKeyring);
    gtk_box_append(GTK_BOX(keptRow), kept);
    GtkWidget* fileRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* fromFile = gtk_check_button_new_with_label("From a file");
    gtk_check_button_set_group(GTK_CHECK_BUTTON(fromFile), GTK_CHECK_BUTTON(fromKeyring));
    gtk_check_button_set_active(GTK_CHECK_BUTTON(fromFile), TRUE);
    GtkWidget* fileLabel = gtk_label_new("No file chosen");
    gtk_widget_set_hexpand(fileLabel, TRUE);
    gtk_label_set_xalign(GTK_LABEL(fileLabel), 0);
    gtk_label_set_ellipsize(GTK_LABEL(fileLabel), PANGO_ELLIPSIZE_MIDDLE);
    GtkWidget* choose = gtk_button_new_with_label("Choose File\u2026");
    gtk_box_append(GTK_BOX(fileRow), fromFile);
    gtk_box_append(GTK_BOX(fileRow), fileLabel);
    gtk_box_append(GTK_BOX(fileRow), choose);
    for (GtkWidget* widget : {fromKeyring, kept, fromFile}) gtk_widget_set_visible(widget, FALSE);
    GtkWidget* passphrase = gtk_password_entry_new();
    g_object_set(passphrase, "placeholder-text", "Passphrase", "activates-default", TRUE, nullptr);
    gtk_widget_set_name(passphrase, "VeskCertificatePassphrase");
    gtk_widget_set_size_request(passphrase, 260, -1);
    GtkWidget* remember = gtk_check_button_new_with_label("Remember in the keyring");
    gtk_widget_set_visible(remember, mayRemember);
    GtkWidget* problem = gtk_label_new("");
    gtk_label_set_wrap(GTK_LABEL(problem), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(problem), 48);
    gtk_label_set_xalign(GTK_LABEL(problem), 0);
    gtk_widget_add_css_class(problem, "error");
    gtk_widget_set_visible(problem, FALSE);
    GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(buttons, GTK_ALIGN_END);
    GtkWidget* cancel = gtk_button_new_with_label("Cancel");
    GtkWidget* use = gtk_button_new_with_label("Use Certificate");
    gtk_widget_add_css_class(use, "suggested-action");
    gtk_widget_set_sensitive(use, FALSE);
    gtk_box_append(GTK_BOX(buttons), cancel);
    gtk_box_append(GTK_BOX(buttons), use);
    for (GtkWidget* child : {heading, text, keptRow, fileRow, passphrase, remember, problem, buttons})
        gtk_box_append(GTK_BOX(box), child);
    gtk_window_set_child(GTK_WINDOW(window), box);
    gtk_window_set_default_widget(GTK_WINDOW(window), use);

    auto* sheet = new Sheet{std::move(answer), keyring,    fromKeyring, kept,    fromFile,
                            fileLabel,         passphrase, remember,    problem, use};
    g_object_set_data_full(G_OBJECT(window), "vesk-certificate", sheet, [](gpointer data) {
        auto* s = static_cast<Sheet*>(data);
        if (!s->answered && s->answer) s->answer(std::nullopt);
        delete s;
    });
    // Closed without an answer: the site goes on without a certificate at once, even while the
    // keyring still holds a reference to the window.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                         auto* s = static_cast<Sheet*>(g_object_get_data(G_OBJECT(widget), "vesk-certificate"));
                         if (!s) return;
                         s->closed = true;
                         if (s->answered || !s->answer) return;
                         s->answered = true;
                         auto none = std::move(s->answer);
                         none(std::nullopt);
                     }),
                     nullptr);
    g_signal_connect(choose, "clicked", G_CALLBACK(chooseFile), nullptr);
    g_signal_connect(use, "clicked", G_CALLBACK(useCertificate), nullptr);
    g_signal_connect(fromKeyring, "toggled", G_CALLBACK(choiceToggled), nullptr);
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_window_destroy), window);
    keyring.list([window = GTK_WIDGET(g_object_ref(window))](auto outcome) { listed(window, std::move(outcome)); });
    gtk_widget_grab_focus(choose);
    gtk_window_present(GTK_WINDOW(window));
    return GTK_WINDOW(window);
}

}  // namespace vesk::web
