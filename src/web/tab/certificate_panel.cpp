#include "web/tab/certificate_panel.h"

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "core/text/join.h"
#include "core/trust/certificate_error_copy.h"
#include "core/wording/vesk_time.h"

namespace vesk::web {
namespace {

// Chains longer than this are cut; a chain never legitimately comes close.
constexpr size_t kMostCertificates = 16;

// One certificate of a chain as the panel lists it.
struct CertificateDetails {
    std::string subject;
    std::string issuer;
    std::optional<Date> notBefore;
    std::optional<Date> notAfter;
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses;
    std::string sha256;  // of the DER bytes, "AB:CD:…"
};

std::string taken(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

std::optional<Date> taken(GDateTime* time) {
    if (!time) return std::nullopt;
    Date date = dateFromUnixSeconds(double(g_date_time_to_unix(time)));
    g_date_time_unref(time);
    return date;
}

std::string fingerprint(const std::string& der) {
    std::string hex = taken(g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(der.data()),
                                                        der.size()));
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (i) out += ':';
        out += char(std::toupper(static_cast<unsigned char>(hex[i])));
        out += char(std::toupper(static_cast<unsigned char>(hex[i + 1])));
    }
    return out;
}

CertificateDetails detailsOf(GTlsCertificate* certificate) {
    CertificateDetails details;
    details.subject = taken(g_tls_certificate_get_subject_name(certificate));
    details.issuer = taken(g_tls_certificate_get_issuer_name(certificate));
    details.notBefore = taken(g_tls_certificate_get_not_valid_before(certificate));
    details.notAfter = taken(g_tls_certificate_get_not_valid_after(certificate));
    details.dnsNames = dnsNamesOf(certificate);
    if (GPtrArray* addresses = g_tls_certificate_get_ip_addresses(certificate)) {
        for (guint i = 0; i < addresses->len; ++i) {
            details.ipAddresses.push_back(taken(g_inet_address_to_string(G_INET_ADDRESS(addresses->pdata[i]))));
        }
        g_ptr_array_unref(addresses);
    }
    details.sha256 = fingerprint(certificateBytes(certificate));
    return details;
}

// Leaf first, then up through its issuers.
std::vector<CertificateDetails> certificateChain(GTlsCertificate* leaf) {
    std::vector<CertificateDetails> chain;
    for (GTlsCertificate* at = leaf; at && chain.size() < kMostCertificates; at = g_tls_certificate_get_issuer(at)) {
        chain.push_back(detailsOf(at));
    }
    return chain;
}

std::string dateText(std::optional<Date> date) {
    return date ? VeskTime::format(*date, "yMMMMdjmm", Calendar::current()) : "Unknown";
}

GtkWidget* text(const std::string& content, const char* style = nullptr) {
    GtkWidget* label = gtk_label_new(content.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_label_set_yalign(GTK_LABEL(label), 0);
    gtk_label_set_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_widget_set_hexpand(label, TRUE);
    if (style) gtk_widget_add_css_class(label, style);
    return label;
}

GtkWidget* section(const CertificateDetails& details, GtkSizeGroup* captions) {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    gtk_box_append(GTK_BOX(box), text(details.subject.empty() ? "Certificate" : details.subject, "heading"));
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_grid_set_row_spacing(GTK_GRID(grid), 4);
    int row = 0;
    auto add = [&](const char* name, const std::string& value, const char* style = nullptr) {
        GtkWidget* caption = gtk_label_new(name);
        gtk_label_set_xalign(GTK_LABEL(caption), 1);
        gtk_label_set_yalign(GTK_LABEL(caption), 0);
        gtk_widget_add_css_class(caption, "dim-label");
        gtk_size_group_add_widget(captions, caption);
        gtk_grid_attach(GTK_GRID(grid), caption, 0, row, 1, 1);
        gtk_grid_attach(GTK_GRID(grid), text(value, style), 1, row, 1, 1);
        ++row;
    };
    add("Issued by", details.issuer);
    add("Valid from", dateText(details.notBefore));
    add("Valid until", dateText(details.notAfter));
    if (!details.dnsNames.empty()) add("DNS names", text::join(details.dnsNames, ", "));
    if (!details.ipAddresses.empty()) add("IP addresses", text::join(details.ipAddresses, ", "));
    add("SHA-256", details.sha256, "monospace");
    gtk_box_append(GTK_BOX(box), grid);
    return box;
}

}  // namespace

GtkWindow* showCertificatePanel(const CertificateProblem& problem, GtkWindow* parent) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, problem.host.c_str());
    gtk_window_set_default_size(window, 520, 560);
    gtk_window_set_modal(window, TRUE);
    if (parent) {
        gtk_window_set_transient_for(window, parent);
        gtk_window_set_destroy_with_parent(window, TRUE);
    }

    GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    gtk_widget_set_margin_top(content, 18);
    gtk_widget_set_margin_bottom(content, 18);
    gtk_widget_set_margin_start(content, 18);
    gtk_widget_set_margin_end(content, 18);
    GtkWidget* reasons = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    for (const auto& reason : CertificateErrorCopy::reasons(problem, Calendar::current())) {
        gtk_box_append(GTK_BOX(reasons), text(reason));
    }
    gtk_box_append(GTK_BOX(content), reasons);
    // One caption width for every certificate.
    GtkSizeGroup* captions = gtk_size_group_new(GTK_SIZE_GROUP_HORIZONTAL);
    for (const auto& details : certificateChain(problem.trust.get())) {
        gtk_box_append(GTK_BOX(content), section(details, captions));
    }
    g_object_unref(captions);

    GtkWidget* scroller = gtk_scrolled_window_new();
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), content);
    gtk_widget_set_vexpand(scroller, TRUE);

    GtkWidget* done = gtk_button_new_with_label("Done");
    gtk_widget_add_css_class(done, "suggested-action");
    gtk_actionable_set_action_name(GTK_ACTIONABLE(done), "window.close");
    gtk_widget_set_halign(done, GTK_ALIGN_END);
    gtk_widget_set_margin_top(done, 12);
    gtk_widget_set_margin_bottom(done, 12);
    gtk_widget_set_margin_end(done, 18);

    GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_append(GTK_BOX(root), scroller);
    gtk_box_append(GTK_BOX(root), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL));
    gtk_box_append(GTK_BOX(root), done);
    gtk_window_set_child(window, root);

    GtkEventController* keys = gtk_shortcut_controller_new();
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys),
                                         gtk_shortcut_new(gtk_shortcut_trigger_parse_string("Escape"),
                                                          gtk_named_action_new("window.close")));
    gtk_widget_add_controller(GTK_WIDGET(window), keys);
    gtk_window_set_default_widget(window, done);
    // Focus on the button, not on the first selectable text.
    gtk_window_set_focus(window, done);
    gtk_window_present(window);
    return window;
}

}  // namespace vesk::web
