#include "app/shell/web_app_window.h"

#include <cstdio>

#include <gtk/gtk.h>

#include "core/webapps/web_apps.h"
#include "web/webapps/web_app_pages.h"

namespace vesk::web_app_window {
namespace {

struct Running {
    WebApps apps;
    WebApp app;
    std::string program;
    GtkWindow* window = nullptr;
};

// The browser takes the address: a Vesk of the same program, which hands it to the running one.
void openInBrowser(const std::string& program, const std::string& url) {
    const char* argv[] = {program.c_str(), "--", url.c_str(), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                       &error)) {
        std::fprintf(stderr, "vesk: %s could not be opened in the browser: %s\n", url.c_str(), error->message);
        g_error_free(error);
    }
}

// Light or dark as the desktop's colour scheme says, while it runs.
void followColourScheme() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE) : nullptr;
    if (!schema) return;
    bool known = g_settings_schema_has_key(schema, "color-scheme");
    g_settings_schema_unref(schema);
    if (!known) return;
    GSettings* interface = g_settings_new("org.gnome.desktop.interface");
    auto apply = +[](GSettings* settings, const char*, gpointer) {
        gchar* scheme = g_settings_get_string(settings, "color-scheme");
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     g_strcmp0(scheme, "prefer-dark") == 0, nullptr);
        g_free(scheme);
    };
    apply(interface, nullptr, nullptr);
    g_signal_connect(interface, "changed::color-scheme", G_CALLBACK(apply), nullptr);  // kept for the run
}

GtkWidget* header(const WebApp& app) {
    GtkWidget* bar = gtk_header_bar_new();
    GtkWidget* titles = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_valign(titles, GTK_ALIGN_CENTER);
    GtkWidget* name = gtk_label_new(app.name.c_str());
    gtk_widget_add_css_class(name, "title");
    gtk_label_set_ellipsize(GTK_LABEL(name), PANGO_ELLIPSIZE_END);
    GtkWidget* origin = gtk_label_new(app.origin.c_str());
    gtk_widget_set_name(origin, "web-app-origin");
    gtk_widget_add_css_class(origin, "subtitle");
    gtk_label_set_ellipsize(GTK_LABEL(origin), PANGO_ELLIPSIZE_MIDDLE);
    gtk_box_append(GTK_BOX(titles), name);
    gtk_box_append(GTK_BOX(titles), origin);
    gtk_header_bar_set_title_widget(GTK_HEADER_BAR(bar), titles);
    return bar;
}

void activate(GtkApplication* application, gpointer data) {
    auto* running = static_cast<Running*>(data);
    if (running->window) return gtk_window_present(running->window);
    followColourScheme();
    GtkWidget* window = gtk_application_window_new(application);
    running->window = GTK_WINDOW(window);
    gtk_window_set_title(GTK_WINDOW(window), running->app.name.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 800);
    gtk_window_set_titlebar(GTK_WINDOW(window), header(running->app));
    WebKitWebView* view =
        web::makeWebAppView(running->apps, running->app,
                            [program = running->program](const std::string& url) { openInBrowser(program, url); });
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
    webkit_web_view_load_uri(view, running->app.url.c_str());
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int run(const std::string& id, const char* program) {
    WebApps apps = WebApps::forThisUser();
    auto app = apps.find(id);
    if (!app) {
        std::fprintf(stderr, "vesk: no web app %s is installed\n", id.c_str());
        return 2;
    }
    Running running{std::move(apps), *app, program ? program : "vesk"};
    std::string applicationID = "app.vesk.Vesk.WebApp." + app->id;
    GtkApplication* application = gtk_application_new(applicationID.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(application, "activate", G_CALLBACK(activate), &running);
    char* argv[] = {const_cast<char*>(running.program.c_str()), nullptr};
    int status = g_application_run(G_APPLICATION(application), 1, argv);
    g_object_unref(application);
    return status;
}

}  // namespace vesk::web_app_window
