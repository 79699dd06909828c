// The baseline for launch timing: a GtkApplication with one web view per address it is given, in a
// notebook showing the last, all loading at once.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "core/base/launch_trace.h"

namespace {

// Marks the stages of a launch, from main to each finished page load, with as little as possible
// around the web views. main fills this list before running the application, and activate then
// reads it to open the pages.
std::vector<std::string> addresses;

void markLoaded(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) vesk::launch_trace::mark("page loaded");
}

gboolean markFirstFrame(GtkWidget*, GdkFrameClock*, gpointer) {
    vesk::launch_trace::mark("first frame");
    // Ends the tick callback after one call, so only the first frame is marked.
    return G_SOURCE_REMOVE;
}

void activate(GtkApplication* application, gpointer) {
    vesk::launch_trace::mark("activate");
    GtkWidget* window = gtk_application_window_new(application);
    gtk_window_set_default_size(GTK_WINDOW(window), 1024, 768);
    GtkWidget* notebook = gtk_notebook_new();
    gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
    gtk_window_set_child(GTK_WINDOW(window), notebook);
    for (const auto& address : addresses) {
        GtkWidget* view = webkit_web_view_new();
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), view, gtk_label_new(address.c_str()));
        g_signal_connect(view, "load-changed", G_CALLBACK(markLoaded), nullptr);
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
        // Compares positions, not text, so a repeated address does not set the mark twice.
        if (&address == &addresses.front()) vesk::launch_trace::mark("first page asked");
    }
    // A negative number selects the last page.
    gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), -1);
    gtk_widget_add_tick_callback(window, markFirstFrame, nullptr, nullptr);
    gtk_window_present(GTK_WINDOW(window));
    vesk::launch_trace::mark("window shown");
}

}  // namespace

int main(int argc, char* argv[]) {
    vesk::launch_trace::mark("main");
    for (int i = 1; i < argc; ++i) addresses.push_back(argv[i]);
    if (addresses.empty()) addresses.push_back("about:blank");
    // Non-unique, so a launch never hands over to an instance already running.
    GtkApplication* application = gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE);
    g_signal_connect(application, "activate", G_CALLBACK(activate), nullptr);
    // Passes an argument count of 1 so that GApplication does not try to handle the addresses
    // itself.
    int status = g_application_run(G_APPLICATION(application), 1, argv);
    g_object_unref(application);
    return status;
}
