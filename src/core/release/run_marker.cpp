/*
 * Keeps a small JSON record of the current run on disk and judges the previous run by what it left
 * behind. begin() must read the old record before writing its own over it, and end() deletes the
 * file at a clean quit. Process ids decide whose record it is.
 */
#include "core/release/run_marker.h"

#include <regex>

#include <glib.h>
#include <unistd.h>

#include "core/base/json.h"
#include "core/files/library_paths.h"
#include "core/files/private_files.h"

namespace vesk {

RunMarker::RunMarker(const std::filesystem::path& directory) : url_(directory / "running.json") {}

std::string RunMarker::encode(const Record& record) {
    // Keys sorted, whole seconds, compact.
    Json object = {{"launchedAt", iso8601(record.launchedAt)},
                   {"processID", record.processID},
                   {"version", record.version}};
    return json::dump(object);
}

std::optional<RunMarker::Record> RunMarker::decode(const std::string& text) {
    // Demands whole seconds and a zone: "2024-05-01T09:30:00Z" passes, "2024-05-01T09:30:00.5Z"
    // does not.
    static const std::regex internetDate(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)");
    auto parsed = json::parse(text);
    if (!parsed) return std::nullopt;
    auto processID = json::member(*parsed, "processID");
    auto launchedAt = json::optionalString(*parsed, "launchedAt");
    auto version = json::optionalString(*parsed, "version");
    if (!processID || !processID->is_number_integer() || !launchedAt || !version) return std::nullopt;
    if (!std::regex_match(*launchedAt, internetDate)) return std::nullopt;
    auto date = parseISO8601(*launchedAt);
    if (!date) return std::nullopt;
    return Record{static_cast<pid_t>(processID->get<std::int64_t>()), *date, *version};
}

std::optional<RunMarker::Record> RunMarker::read() const {
    auto text = private_files::read(url_);
    if (!text) return std::nullopt;
    return decode(*text);
}

bool RunMarker::begin(pid_t processID, Date now, const std::string& version,
                      const std::function<bool(pid_t)>& isVeskRunning) {
    bool endedUnexpectedly = false;
    std::error_code error;
    if (std::filesystem::exists(url_, error)) {
        auto record = read();
        bool ownedByOther = record && record->processID != processID && isVeskRunning(record->processID);
        // No file gives false, an unreadable record gives true. A record with another id gives
        // true unless that process still runs Vesk; one with the caller's own id gives false.
        endedUnexpectedly = !ownedByOther && (!record || record->processID != processID);
    }
    try {
        private_files::write(encode({processID, now, version}), url_);
    } catch (const std::exception& failure) {
        // A failed write only costs the marker; the launch goes on and still gets its answer.
        g_warning("Vesk could not write %s: %s", url_.c_str(), failure.what());
    }
    return endedUnexpectedly;
}

void RunMarker::end(pid_t processID) {
    auto record = read();
    // A record that cannot be read has no known owner and is removed too.
    if (record && record->processID != processID) return;
    std::error_code ignored;
    std::filesystem::remove(url_, ignored);
}

bool RunMarker::isVeskProcess(pid_t processID) {
    if (!library_paths::isBundled() || processID <= 0) return false;
    std::error_code error;
    // The link cannot be read once the process is gone, which counts as not running. Comparing
    // executables keeps an id since reused by another program from passing as Vesk.
    auto theirs = std::filesystem::read_symlink("/proc/" + std::to_string(processID) + "/exe", error);
    if (error) return false;
    auto ours = std::filesystem::read_symlink("/proc/self/exe", error);
    return !error && theirs == ours;
}

}  // namespace vesk
