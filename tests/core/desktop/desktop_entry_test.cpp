#include "core/desktop/desktop_entry.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

namespace vesk {
namespace {

// What GLib's own reading of an Exec line gives back for each argument written.
std::vector<std::string> readBack(const std::string& line) {
    std::string entry = "[Desktop Entry]\nType=Application\nName=x\nExec=" + line + "\n";
    GKeyFile* file = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr));
    gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
    g_key_file_free(file);
    std::string unescaped;
    for (const char* c = exec; c && *c; ++c) {
        if (c[0] == '%' && c[1] == '%') ++c;
        unescaped += *c;
    }
    g_free(exec);
    gint count = 0;
    gchar** words = nullptr;
    std::vector<std::string> arguments;
    if (g_shell_parse_argv(unescaped.c_str(), &count, &words, nullptr))
        for (gint i = 0; i < count; ++i) arguments.emplace_back(words[i]);
    g_strfreev(words);
    return arguments;
}

TEST(DesktopEntry, EveryArgumentReadsBackAsWritten) {
    struct Case {
        std::string argument;
        std::string written;
    } cases[] = {
        {"/opt/vesk/vesk", "/opt/vesk/vesk"},
        {"Work", "Work"},
        {"/opt/Vesk Builds/100%/vesk", "\"/opt/Vesk Builds/100%%/vesk\""},
        {"a\"b`c$d\\e", "\"a\\\"b\\`c\\$d\\\\e\""},
        {"", "\"\""},
        {"tab\tand=sign", "\"tab\tand=sign\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop_entry::execArgument(c.argument), c.written) << c.argument;
        std::string line = desktop_entry::stringValue(desktop_entry::execArgument(c.argument) + " --flag");
        EXPECT_EQ(readBack(line), (std::vector<std::string>{c.argument, "--flag"})) << line;
    }
}

TEST(DesktopEntry, AStringValueKeepsItsBreaksOnOneLine) {
    EXPECT_EQ(desktop_entry::stringValue("a\\b\nc\rd\te"), "a\\\\b\\nc\\rd\\te");
}

}  // namespace
}  // namespace vesk
