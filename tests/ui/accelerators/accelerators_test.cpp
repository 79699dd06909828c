#include <gtk/gtk.h>

#include "core/commands/vesk_command.h"
#include "support/testing.h"

namespace vesk {
namespace {

// Every combination parses as a GTK accelerator and GTK labels it as we do.
TEST(Accelerators, GtkParsesAndLabelsEveryCombinationAsWeShowIt) {
    for (VeskCommand command : vesk_command::allCases()) {
        for (const auto& combo : vesk_command::shortcuts(command)) {
            guint key = 0;
            GdkModifierType modifiers{};
            ASSERT_TRUE(gtk_accelerator_parse(combo.accelerator().c_str(), &key, &modifiers))
                << combo.accelerator();
            char* label = gtk_accelerator_get_label(key, modifiers);
            EXPECT_EQ(combo.description(), label) << vesk_command::rawValue(command);
            g_free(label);
        }
    }
}

}  // namespace
}  // namespace vesk
