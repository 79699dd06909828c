/*
 * Gives tests their folders and files, a JSON Schema check run through Node, and waits on the main
 * loop. `TempFolder` underlies both the session folders and the schema check's input file. Time
 * limits are stretched by `patience()`, which weighs the system load against the processors this
 * process may use.
 */
#include "support/testing.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <glib.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>

#include "core/base/identifiers.h"
#include "core/files/library_paths.h"
#include "support/folders.h"

namespace vesk::testing {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    path_ = library_paths::testSupport() / ("temp-" + std::to_string(++counter));
    // Numbers start again with each program, so a folder of the same name may be left from an
    // earlier run.
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are skipped because changing permissions follows them and would alter a folder
        // outside this one. The rights are added before the next increment tries to enter the
        // folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

fs::path sessionFolder() {
    // Being static, the parent folder is removed only when the program exits, with every session
    // folder in it.
    static TempFolder kept;
    static int made = 0;
    fs::path folder = kept / std::to_string(++made);
    fs::create_directories(folder);
    return folder;
}

fs::path fixture(const std::string& relative) { return fixturesFolder() / relative; }

SchemaCheck checkSchema(const nlohmann::json& schema, const std::vector<nlohmann::json>& instances) {
    TempFolder temp;
    writeFile(temp / "input.json", nlohmann::json{{"schema", schema}, {"instances", instances}}.dump());
    std::string command =
        nodeProgram().string() + " " + schemaCheck().string() + " '" + (temp / "input.json").string() + "'";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, read);
        ::pclose(pipe);
    }
    // Parsing without exceptions turns empty or broken output into a discarded value, which is no
    // object, so a checker that failed to run is reported as an error.
    auto result = nlohmann::json::parse(output, nullptr, false);
    if (!result.is_object()) return {false, "the schema checker printed no result: " + output, {}};
    return {result.value("compiles", false), result.value("error", ""), result.value("valid", std::vector<bool>{})};
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const fs::path& path, const std::string& content, fs::perms mode) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    // Set after writing, so that a mode without write permission can be asked for.
    fs::permissions(path, mode);
}

fs::path leaveTemporary(const fs::path& target) {
    fs::path temporary = target.parent_path() / ("." + target.filename().string() + "." + newUUID() + ".tmp");
    writeFile(temporary, "half", fs::perms(0600));
    // Backdated last, since writing the file sets its time to now.
    fs::last_write_time(temporary, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    return temporary;
}

namespace {

// The processors this test may run on: fewer than the machine has when pinned with taskset.
int usableProcessors() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return get_nprocs();
    return CPU_COUNT(&allowed);
}

}  // namespace

double patience() {
    double load = 0;
    if (getloadavg(&load, 1) != 1) return 1;
    // A load of 12 on 4 processors gives 3; a load of 2 gives 0.5, raised to 1; a load of 40 gives
    // 10, held at 6.
    return std::clamp(load / std::max(1, usableProcessors()), 1.0, 6.0);
}

void spin(int ms) {
    main_loop::runUntil([] { return false; }, ms);
}

bool runUntilIdle(int timeoutMs) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(timeoutMs * patience()));
    while (true) {
        // An idle below every other priority runs only once nothing else is ready.
        bool reached = false;
        GSource* last = g_idle_source_new();
        g_source_set_priority(last, G_PRIORITY_LOW + 100);
        g_source_set_callback(
            last,
            +[](gpointer flag) -> gboolean {
                *static_cast<bool*>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &reached, nullptr);
        g_source_attach(last, nullptr);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Uses the unscaled wait, as the deadline already includes `patience()`.
        main_loop::runUntil([&] { return reached; }, int(std::max<long>(0, left.count())));
        // After a timeout the source is still attached and points at `reached`, so it must be
        // destroyed before that variable goes out of scope.
        g_source_destroy(last);
        g_source_unref(last);
        if (!reached) return false;
        // Work that became ready in the meantime calls for another round.
        if (!g_main_context_pending(nullptr)) return true;
    }
}

unsigned mode(const fs::path& path) {
    struct stat info {};
    // A path that cannot be read gives 0, the same as one with no permission bits set.
    if (::lstat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

}  // namespace vesk::testing
