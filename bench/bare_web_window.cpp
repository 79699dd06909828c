// The baseline for launch timing: a GtkApplication with one web view loading the address it is given.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

const char* address = "about:blank";

void activate(GtkApplication* application, gpointer) {
    GtkWidget* window = gtk_application_window_new(application);
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
    GtkWidget* view = webkit_web_view_new();
    gtk_window_set_child(GTK_WINDOW(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
    gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1) address = argv[1];
    GtkApplication* application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(activate), nullptr);
    int status = g_application_run(G_APPLICATION(application), 1, argv);
    g_object_unref(application);
    return status;
}
