/*
 * Turns held tasks into JSON and back, and keeps them on disk as one list file beside a picture
 * folder per task. Pictures are copied in first under the task's id, and the names that come back
 * belong in the task's `images` before the list is saved. Saving treats the list it is given as
 * complete and deletes the picture folders of tasks it does not name. Loading reads each task by
 * itself, so one bad record costs only that record, and picture paths are rebuilt from id and name
 * when needed.
 */
#include "core/composer/held_tasks.h"

#include <fstream>
#include <set>
#include <sstream>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/files/private_files.h"

namespace vesk {

void to_json(Json& out, const HeldTask& task) {
    out = Json{{"id", task.id},
               {"text", task.text},
               {"draft", task.draft},
               {"provider", task.provider},
               {"access", task.access},
               {"allowWebsiteInteraction", task.allowWebsiteInteraction},
               {"extraContext", task.extraContext},
               {"images", task.images},
               {"evidence", task.evidence},
               {"readingEvidence", task.readingEvidence},
               {"projectPath", task.projectPath},
               {"projectName", task.projectName},
               {"readingPage", task.readingPage},
               {"heldAt", iso8601(task.heldAt)}};
    // An unset optional leaves its key out instead of writing null: `from_json` tests only for the
    // key's presence, so a null would throw there and the task would count as unreadable.
    if (task.contextLabel) out["contextLabel"] = *task.contextLabel;
    if (task.reading) out["reading"] = *task.reading;
    if (task.page) out["page"] = *task.page;
}

// Fields are assigned as they are read, so a throw leaves `task` half filled; `load` drops such a
// record whole.
void from_json(const Json& in, HeldTask& task) {
    task.id = in.at("id").get<std::string>();
    task.text = in.at("text").get<std::string>();
    task.draft = in.at("draft").get<std::string>();
    task.provider = in.at("provider").get<AgentProvider>();
    task.access = in.at("access").get<AgentAccess>();
    task.allowWebsiteInteraction = in.at("allowWebsiteInteraction").get<bool>();
    task.extraContext = in.at("extraContext").get<std::string>();
    task.images = in.at("images").get<std::vector<std::string>>();
    task.evidence = in.at("evidence").get<std::vector<std::string>>();
    task.readingEvidence = in.at("readingEvidence").get<std::vector<std::string>>();
    task.projectPath = in.at("projectPath").get<std::string>();
    task.projectName = in.at("projectName").get<std::string>();
    task.readingPage = in.at("readingPage").get<bool>();
    auto heldAt = parseISO8601(in.at("heldAt").get<std::string>());
    if (!heldAt) throw std::invalid_argument("heldAt is not a date");
    task.heldAt = *heldAt;
    task.contextLabel = in.contains("contextLabel") ? std::optional(in.at("contextLabel").get<std::string>()) : std::nullopt;
    task.reading = in.contains("reading") ? std::optional(in.at("reading").get<SentReading>()) : std::nullopt;
    task.page = in.contains("page") ? std::optional(in.at("page").get<PageContext>()) : std::nullopt;
    // The id becomes a folder name under the store's directory, so anything but a UUID is refused
    // before it can be part of a path.
    if (!normalizedUUID(task.id)) throw std::invalid_argument("id is not a UUID");
}

namespace {

// The store owns held.json and one picture folder per task, named by the task's id.
bool isTaskFolder(const std::filesystem::directory_entry& entry) {
    // An entry that cannot be examined counts as no folder and is left alone. The UUID test keeps
    // the clean-up in `save` away from damaged copies and other files.
    std::error_code ignored;
    return entry.is_directory(ignored) && normalizedUUID(entry.path().filename().string()).has_value();
}

// Starts with a space because it is appended to a finished sentence. No path means the file could
// not be moved, and the user is told that it is still in place.
std::string keptAsSentence(const std::optional<std::filesystem::path>& aside) {
    if (!aside) return " The file was left in place.";
    return " The file was kept as " + aside->filename().string() + ".";
}

}  // namespace

// Picture folders made by `keepPictures` survive only if their task is in `tasks`, so a task must
// be in the list by the first save after its pictures were copied.
void HeldTaskStore::save(const std::vector<HeldTask>& tasks) const {
    std::error_code ignored;
    // Removal is best effort: a file or folder that is not there is no error, since an empty list
    // may be saved when nothing was ever held.
    if (tasks.empty()) {
        std::filesystem::remove(file(), ignored);
        for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
            if (isTaskFolder(entry)) std::filesystem::remove_all(entry.path(), ignored);
        }
        // Only an empty folder goes: a damaged copy the user was told about stays.
        std::filesystem::remove(directory, ignored);
        return;
    }
    private_files::createFolder(directory);
    // The list is written before any folder is deleted. If the write throws, the earlier pictures
    // are all still there.
    private_files::write(json::dump(Json(tasks)), file());
    std::set<std::string> kept;
    for (const auto& task : tasks) kept.insert(task.id);
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
        // Folder names are compared with the ids exactly as the tasks spell them. With tasks A and
        // B held and folders A, B and C on disk, only C goes.
        if (isTaskFolder(entry) && !kept.contains(entry.path().filename().string())) {
            std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

HeldTaskStore::Loaded HeldTaskStore::load() const {
    Loaded loaded;
    private_files::removeStaleTemporaries({file()});
    auto bytes = private_files::read(file());
    if (!bytes) return loaded;
    auto parsed = json::parse(*bytes);
    // Without a list there are no single tasks to rescue, so the result is empty and carries only
    // the sentence for the user.
    if (!parsed || !parsed->is_array()) {
        loaded.problem = "Tasks held for later couldn’t be read." + keptAsSentence(private_files::setAside(file()));
        return loaded;
    }
    int skipped = 0;
    for (const auto& item : *parsed) {
        try {
            // A missing key, a wrong type, a bad date or a bad id all arrive here as exceptions.
            // The tasks that can be read keep their order.
            loaded.tasks.push_back(item.get<HeldTask>());
        } catch (const std::exception&) {
            ++skipped;
        }
    }
    if (skipped) {
        // The whole file goes aside (never over an earlier copy) and the readable tasks are written back.
        auto aside = private_files::setAside(file());
        // Written back only once the original has been moved. Otherwise the shorter list would
        // replace the only copy of the unreadable tasks.
        if (aside) {
            try {
                private_files::write(json::dump(Json(loaded.tasks)), file());
            } catch (const std::exception& failure) {
                // A failed write is only logged: the readable tasks are still returned and can be
                // saved again later.
                g_warning("Vesk held tasks: %s", failure.what());
            }
        }
        // Of five records with two unreadable, three are returned and the sentence begins “2 tasks
        // held for later”.
        loaded.problem = (skipped == 1 ? std::string("One task held for later couldn’t be read.")
                                       : std::to_string(skipped) + " tasks held for later couldn’t be read.") +
                         keptAsSentence(aside);
    }
    return loaded;
}

// When a picture fails, those copied before it stay in the folder; the next `save` whose list
// lacks this id removes them.
std::vector<std::string> HeldTaskStore::keepPictures(const std::vector<std::filesystem::path>& pictures,
                                                     const std::string& id) const {
    std::vector<std::string> names;
    std::filesystem::path folder = directory / id;
    private_files::createFolder(folder);
    int position = 0;
    for (const auto& picture : pictures) {
        ++position;
        std::ifstream input(picture, std::ios::binary);
        if (!input) throw FileError(errno ? errno : ENOENT, picture);
        std::stringstream bytes;
        bytes << input.rdbuf();
        std::string extension = picture.extension().string();
        // The position, counted from 1, keeps pictures with the same file name apart. A first
        // picture “shot.jpg” becomes “element-1.jpg”, and a second one without an extension
        // becomes “element-2.png”.
        std::string name = "element-" + std::to_string(position) + "." + (extension.empty() ? "png" : extension.substr(1));
        private_files::write(bytes.str(), folder / name);
        names.push_back(name);
    }
    return names;
}

std::vector<std::filesystem::path> HeldTaskStore::pictureURLs(const HeldTask& task) const {
    std::vector<std::filesystem::path> files;
    for (const auto& name : task.images) {
        // Only plain file names inside the task's own folder.
        bool plain = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                     name.find('\0') == std::string::npos;
        // The names come from the held file, so one such as “../other/a.png” could lead out of the
        // folder. The id is tested here too, because a task need not have come through
        // `from_json`.
        if (!plain || !normalizedUUID(task.id)) {
            g_warning("Vesk held tasks: skipped the picture “%s” of a held task", name.c_str());
            continue;
        }
        files.push_back(directory / task.id / name);
    }
    return files;
}

}  // namespace vesk
