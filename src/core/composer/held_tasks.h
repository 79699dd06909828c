#pragma once
// Tasks held while the computer is offline: their records in `Held/held.json` and one folder of
// kept pictures per task. Blocking file work; the composer calls it on the main loop (small files).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"
#include "core/records/agent_types.h"
#include "core/records/page_context.h"
#include "core/threads/agent_thread.h"

namespace vesk {

struct HeldTask {
    std::string id;
    std::string text;
    std::string draft;
    AgentProvider provider = AgentProvider::codex;
    AgentAccess access = AgentAccess::readOnly;
    bool allowWebsiteInteraction = false;
    std::string extraContext;
    std::optional<std::string> contextLabel;
    std::vector<std::string> images;
    std::vector<std::string> evidence;
    std::optional<SentReading> reading;
    std::vector<std::string> readingEvidence;
    std::string projectPath;
    std::string projectName;
    std::optional<PageContext> page;
    bool readingPage = false;
    Date heldAt;
    bool operator==(const HeldTask&) const = default;
};

// Every key except "contextLabel", "reading" and "page" is required; throws otherwise.
void to_json(Json& out, const HeldTask& task);
void from_json(const Json& in, HeldTask& task);

class HeldTaskStore {
public:
    explicit HeldTaskStore(std::filesystem::path directory) : directory(std::move(directory)) {}
    std::filesystem::path directory;

    struct Loaded {
        std::vector<HeldTask> tasks;
        // A sentence for the user when the file, or some of its tasks, could not be read.
        std::optional<std::string> problem;
    };

    std::filesystem::path file() const { return directory / "held.json"; }
    // An empty list deletes the file, every picture folder and then the folder when nothing else is
    // left in it; otherwise writes the file and drops picture folders of tasks no longer held.
    // Throws the write's error.
    void save(const std::vector<HeldTask>& tasks) const;
    // Reads the file task by task. A file that is not a JSON list, or one with unreadable tasks, is
    // set aside as "held.json.damaged" (numbered after an earlier copy); the readable tasks are
    // written back. A missing file is empty.
    Loaded load() const;
    // Copies the pictures into "<id>/element-N.ext"; throws at the first failure.
    std::vector<std::string> keepPictures(const std::vector<std::filesystem::path>& pictures, const std::string& id) const;
    // The kept pictures; a name that is not a plain file name is skipped and logged.
    std::vector<std::filesystem::path> pictureURLs(const HeldTask& task) const;

    static constexpr const char* kDamaged = "held.json.damaged";
};

}  // namespace vesk
