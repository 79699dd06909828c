// The main of every test suite: test mode for the support folder, then GoogleTest.

#include <filesystem>

#include <gtest/gtest.h>
#ifdef VESK_TEST_MAIN_DISPLAY
#include <gtk/gtk.h>
#include <gtkmm/init.h>

#include "web/page/window_teardown.h"
#endif

#include "support/gtk_warnings.h"
#include "support/private_bus.h"

#include "core/base/main_loop.h"
#include "core/files/library_paths.h"

int main(int argc, char** argv) {
    vesk::main_loop::markMainThread();
    vesk::library_paths::markTestRun();
    if (!vesk::testing::private_bus::ownSessionBus()) return 1;
    ::testing::InitGoogleTest(&argc, argv);
    vesk::testing::recordGtkWarnings();
#ifdef VESK_TEST_MAIN_DISPLAY
    // A program name, as the application has: GTK writes it with each recently used file, and the
    // web engine names its data folders after it (so a name, not a path).
    if (!g_get_prgname()) {
        gchar* name = g_path_get_basename(argc > 0 ? argv[0] : "vesk-tests");
        g_set_prgname(name);
        g_free(name);
    }
    gtk_init();
    Gtk::init_gtkmm_internals();
    vesk::web::window_teardown::guard();  // as the application does at its start
#endif
    int status = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(vesk::library_paths::testSupport(), ignored);
    return status;
}
