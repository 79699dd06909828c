#include "core/files/library_paths.h"

#include <atomic>
#include <string>

#include <glib.h>
#include <unistd.h>

#include "core/files/private_files.h"

namespace vesk::library_paths {
namespace {

std::atomic<bool> testRun{false};

std::string folderName() { return isBundled() ? "Vesk" : "Vesk-unbundled"; }

std::optional<std::string>& running() {
    static std::optional<std::string> name;
    return name;
}

}  // namespace

bool isBundled() {
    static const bool bundled = [] {
        std::error_code error;
        fs::path executable = fs::read_symlink("/proc/self/exe", error);
        if (error) return true;
        std::string buildTree = VESK_BUILD_TREE;
        return executable.string().rfind(buildTree + "/", 0) != 0;
    }();
    return bundled;
}

bool isTestRun() { return testRun.load(); }

void markTestRun() { testRun.store(true); }

fs::path testSupport() {
    static const fs::path folder = fs::path(g_get_tmp_dir()) / ("vesk-test-support-" + std::to_string(::getpid()));
    return folder;
}

fs::path support() {
    if (isTestRun()) return testSupport();
    return fs::path(g_get_user_data_dir()) / folderName();
}

void useProfile(std::string name) { running() = std::move(name); }

const std::optional<std::string>& profile() { return running(); }

fs::path profileFolder() { return running() ? support() / "Profiles" / *running() : support(); }

fs::path config() {
    if (running()) return profileFolder();
    if (isTestRun()) return testSupport();
    return fs::path(g_get_user_config_dir()) / folderName();
}

fs::path cache() {
    if (isTestRun()) return testSupport() / "cache";
    return fs::path(g_get_user_cache_dir()) / folderName();
}

fs::path privateRuntime() {
    const char* runtime = g_get_user_runtime_dir();
    fs::path base = isTestRun() || !runtime || !*runtime ? support() : fs::path(runtime);
    fs::path folder = base / (isTestRun() ? std::string("vesk-private") : folderName());
    private_files::createFolder(folder);
    private_files::tighten(folder);
    return folder;
}

}  // namespace vesk::library_paths
