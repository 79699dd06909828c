/*
 * Turns WebKit's asynchronous script evaluation into a blocking call by running the main loop
 * until the callback reports or time runs out, and searches GTK's toplevels for a visible window
 * transient for a given one.
 */
#include "support/web_testing.h"

#include <memory>

#include "support/testing.h"

namespace vesk::testing {

std::optional<std::string> evaluate(WebKitWebView* view, const std::string& script, const char* world, int timeoutMs) {
    struct Evaluation {
        bool done = false;
        std::optional<std::string> text;
    };
    // The callback holds its own share of this state: it may still come after the wait timed out
    // and this frame is gone.
    auto evaluation = std::make_shared<Evaluation>();
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, world, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes back the heap-held share passed as user data, freeing it however the callback
            // ends.
            std::unique_ptr<std::shared_ptr<Evaluation>> state(static_cast<std::shared_ptr<Evaluation>*>(data));
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            if (value) {
                char* text = jsc_value_to_string(value);
                (*state)->text = text;
                g_free(text);
                g_object_unref(value);
            }
            (*state)->done = true;
        },
        new std::shared_ptr<Evaluation>(evaluation));
    runUntil([&] { return evaluation->done; }, timeoutMs);
    return evaluation->text;
}

GtkWindow* windowOver(GtkWindow* parent) {
    GListModel* windows = gtk_window_get_toplevels();
    GtkWindow* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(windows) && !found; ++i) {
        auto* window = GTK_WINDOW(g_list_model_get_item(windows, i));
        if (gtk_window_get_transient_for(window) == parent && gtk_widget_get_visible(GTK_WIDGET(window))) found = window;
        // Drops the reference the list handed out, so the caller gets a borrowed pointer.
        g_object_unref(window);
    }
    return found;
}

}  // namespace vesk::testing
