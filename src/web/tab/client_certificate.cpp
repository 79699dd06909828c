#include "web/tab/client_certificate.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vesk::web {
namespace {

void wipe(std::string& secret) {
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

ClientCertificate failure(std::string sentence) { return ClientCertificate{nullptr, std::move(sentence)}; }

struct Sheet {
    SignIns::Answer answer;
    GtkWidget* fileLabel;
    GtkWidget* passphrase;
    GtkWidget* problem;
    GtkWidget* use;
    std::filesystem::path file;
    bool answered = false;
};

Sheet* sheetOf(GtkWidget* widget) {
    return static_cast<Sheet*>(g_object_get_data(G_OBJECT(gtk_widget_get_root(widget)), "vesk-certificate"));
}

void showProblem(Sheet& sheet, const std::string& sentence) {
    gtk_label_set_text(GTK_LABEL(sheet.problem), sentence.c_str());
    gtk_widget_set_visible(sheet.problem, !sentence.empty());
}

void chosen(GtkNativeDialog* chooser, int response, gpointer data) {
    auto* window = static_cast<GtkWidget*>(data);
    if (Sheet* sheet = static_cast<Sheet*>(g_object_get_data(G_OBJECT(window), "vesk-certificate"));
        sheet && response == GTK_RESPONSE_ACCEPT) {
        GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser));
        if (char* path = file ? g_file_get_path(file) : nullptr) {
            sheet->file = path;
            g_free(path);
            gtk_label_set_text(GTK_LABEL(sheet->fileLabel), sheet->file.filename().c_str());
            gtk_widget_set_sensitive(sheet->use, TRUE);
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

void useCertificate(GtkButton* button, gpointer) {
    Sheet* sheet = sheetOf(GTK_WIDGET(button));
    if (!sheet || sheet->file.empty()) return;
    std::string passphrase = gtk_editable_get_text(GTK_EDITABLE(sheet->passphrase));
    gtk_editable_set_text(GTK_EDITABLE(sheet->passphrase), "");
    ClientCertificate opened = ClientCertificate::fromPkcs12(sheet->file, passphrase);
    if (!opened.certificate) {
        showProblem(*sheet, opened.error);
        gtk_widget_grab_focus(sheet->passphrase);
        return;
    }
    sheet->answered = true;
    auto reply = std::move(sheet->answer);
    gtk_window_destroy(GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(button))));
    reply(Credentials{{}, {}, opened.certificate});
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
    GError* failed = nullptr;
    GTlsCertificate* made =
        g_tls_certificate_new_from_pkcs12(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(),
                                          passphrase.empty() ? nullptr : passphrase.c_str(), &failed);
    wipe(passphrase);
    explicit_bzero(bytes.data(), bytes.size());
    if (!made) {
        bool wrongPassphrase = g_error_matches(failed, G_TLS_ERROR, G_TLS_ERROR_BAD_CERTIFICATE_PASSWORD);
        g_clear_error(&failed);
        if (wrongPassphrase)
            return failure("That passphrase does not open " + file.filename().string() + ". Type it again.");
        return failure(file.filename().string() + " is not a PKCS #12 file holding a certificate and its key.");
    }
    return ClientCertificate{std::shared_ptr<GTlsCertificate>(made, g_object_unref), {}};
}

GtkWindow* presentCertificateSheet(GtkWindow* parent, const SignInRequest& request, SignIns::Answer answer) {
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
    GtkWidget* fileRow = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* fileLabel = gtk_label_new("No file chosen");
    gtk_widget_set_hexpand(fileLabel, TRUE);
    gtk_label_set_xalign(GTK_LABEL(fileLabel), 0);
    gtk_label_set_ellipsize(GTK_LABEL(fileLabel), PANGO_ELLIPSIZE_MIDDLE);
    GtkWidget* choose = gtk_button_new_with_label("Choose File\u2026");
    gtk_box_append(GTK_BOX(fileRow), fileLabel);
    gtk_box_append(GTK_BOX(fileRow), choose);
    GtkWidget* passphrase = gtk_password_entry_new();
    g_object_set(passphrase, "placeholder-text", "Passphrase", "activates-default", TRUE, nullptr);
    gtk_widget_set_name(passphrase, "VeskCertificatePassphrase");
    gtk_widget_set_size_request(passphrase, 260, -1);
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
    for (GtkWidget* child : {heading, text, fileRow, passphrase, problem, buttons}) gtk_box_append(GTK_BOX(box), child);
    gtk_window_set_child(GTK_WINDOW(window), box);
    gtk_window_set_default_widget(GTK_WINDOW(window), use);

    auto* sheet = new Sheet{std::move(answer), fileLabel, passphrase, problem, use};
    g_object_set_data_full(G_OBJECT(window), "vesk-certificate", sheet, [](gpointer data) {
        auto* s = static_cast<Sheet*>(data);
        if (!s->answered && s->answer) s->answer(std::nullopt);
        delete s;
    });
    g_signal_connect(choose, "clicked", G_CALLBACK(chooseFile), nullptr);
    g_signal_connect(use, "clicked", G_CALLBACK(useCertificate), nullptr);
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_window_destroy), window);
    gtk_widget_grab_focus(choose);
    gtk_window_present(GTK_WINDOW(window));
    return GTK_WINDOW(window);
}

}  // namespace vesk::web
