/*
 * Keeps agent threads on disk as JSON files named by thread id, with their pictures in a folder
 * beside them. loadAll, save and remove put their work on queue_ and send results back through the
 * main loop, while readAll, removeUnreadable and adopt work directly on the calling thread. Queued
 * saves and removals carry copies of all they need. readAll decides what counts as a readable
 * thread, and both loadAll and removeUnreadable build on it.
 */
#include "core/threads/thread_store.h"

#include <cmath>
#include <set>
#include <system_error>

#include <glib.h>

#include "core/base/identifiers.h"
#include "core/base/main_loop.h"
#include "core/files/private_files.h"
#include "core/localfile/local_file.h"

namespace vesk {
namespace {

// The thread id a file name stands for: "<UUID>.json".
std::optional<std::string> threadIDOf(const std::string& name) {
    // A bare ".json" is turned away here, so the part handed to normalizedUUID is never empty.
    if (name.size() <= 5 || !name.ends_with(".json")) return std::nullopt;
    return normalizedUUID(std::string_view(name).substr(0, name.size() - 5));
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

// Walks arrays and objects to any depth and stops at the first hit. JSON has no way to write NaN
// or infinity, so save refuses such a thread before the file is touched.
bool hasNonFiniteNumber(const Json& value) {
    if (value.is_number_float()) return !std::isfinite(value.get<double>());
    if (value.is_structured())
        for (const auto& element : value)
            if (hasNonFiniteNumber(element)) return true;
    return false;
}

// Counts characters, not bytes, so a cut never splits a UTF-8 sequence: "éa" clipped to 1 gives
// the two bytes of "é".
std::string clipped(std::string text, std::size_t characters) {
    glong length = g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
    if (length <= static_cast<glong>(characters)) return text;
    const char* end = g_utf8_offset_to_pointer(text.c_str(), static_cast<glong>(characters));
    return text.substr(0, static_cast<std::size_t>(end - text.c_str()));
}

}  // namespace

AgentThreadStore::AgentThreadStore(fs::path directory) : directory_(std::move(directory)) {}

void AgentThreadStore::loadAll(std::function<void(std::vector<AgentThread>)> done) {
    // The callback is copied when loadAll is called, so a later change to onUnreadable does not
    // affect this load. The job also uses the store itself, which must still exist when it runs.
    queue_.async(
        [this, report = onUnreadable] {
            private_files::removeStaleTemporariesIn(directory_);
            std::vector<std::string> unreadable;
            auto threads = readAll(&unreadable);
            if (report && !unreadable.empty()) main_loop::post([report, unreadable] { report(unreadable); });
            return threads;
        },
        std::move(done));
}

// Oversized files, bad JSON, JSON that does not convert to a thread and mismatched ids are logged
// and listed. Entries that are not regular files, or whose attributes or bytes cannot be had, are
// skipped silently.
std::vector<AgentThread> AgentThreadStore::readAll(std::vector<std::string>* unreadable) const {
    std::vector<AgentThread> threads;
    for (const auto& name : namesIn(directory_)) {
        auto id = threadIDOf(name);
        if (!id) continue;
        std::string path = (directory_ / name).string();
        auto attributes = LocalFile::attributes(path);
        if (!attributes || !attributes->isRegular) continue;
        // Checked before the read, so an oversized file is never pulled into memory. A file of
        // exactly kLargestFile bytes still loads.
        if (attributes->size > kLargestFile) {
            g_warning("Vesk skipped thread file %s: it is larger than 64 MB", name.c_str());
            if (unreadable) unreadable->push_back(name);
            continue;
        }
        auto bytes = private_files::read(path);
        if (!bytes) continue;
        auto document = json::parse(*bytes);
        if (!document) {
            g_warning("Vesk could not read thread file %s: it is not valid JSON", name.c_str());
            if (unreadable) unreadable->push_back(name);
            continue;
        }
        AgentThread thread;
        try {
            thread = document->get<AgentThread>();
        } catch (const std::exception& error) {
            g_warning("Vesk could not read thread file %s: %s", name.c_str(), clipped(error.what(), 300).c_str());
            if (unreadable) unreadable->push_back(name);
            continue;
        }
        // save picks its file from thread.id, so a thread loaded from a file with another id would
        // later be written to a different file, perhaps over another thread's.
        if (thread.id != *id) {
            g_warning("Vesk skipped thread file %s: its id differs", name.c_str());
            if (unreadable) unreadable->push_back(name);
            continue;
        }
        threads.push_back(std::move(thread));
    }
    return threads;
}

void AgentThreadStore::save(const AgentThread& thread) {
    fs::path target = fileOf(thread.id);
    // The job owns its copy of the thread, so the caller may go on changing its own. The callback
    // is posted on success too, with `failure` empty.
    queue_.async([target, thread, callback = onSaveResult] {
        std::optional<SaveError> failure;
        try {
            Json document = thread;
            if (hasNonFiniteNumber(document)) throw std::invalid_argument("The thread holds a number that is not finite.");
            private_files::write(json::dump(document), target);
        } catch (const FileError& error) {
            failure = SaveError{error.what(), error.code()};
        } catch (const std::system_error& error) {
            // std::system_error is itself a std::exception, so this clause must stay ahead of the
            // general one, which would report code 0.
            failure = SaveError{error.what(), error.code().value()};
        } catch (const std::exception& error) {
            failure = SaveError{error.what(), 0};
        }
        if (callback) main_loop::post([callback, id = thread.id, failure] { callback(id, failure); });
    });
}

void AgentThreadStore::remove(const std::string& threadID) {
    queue_.async([file = fileOf(threadID), attachments = attachmentsOf(threadID)] {
        // Errors are dropped, so a thread that was never saved or has no attachments needs no
        // special case.
        std::error_code ignored;
        fs::remove(file, ignored);
        fs::remove_all(attachments, ignored);
    });
}

// Takes every entry with a thread file's name whose id readAll did not return.
int AgentThreadStore::removeUnreadable(std::optional<Date> since) {
    std::set<std::string> readable;
    for (const auto& thread : readAll()) readable.insert(thread.id);
    std::error_code listError;
    fs::directory_iterator probe(directory_, listError);
    if (listError) return 0;
    int removed = 0;
    for (const auto& name : namesIn(directory_)) {
        auto id = threadIDOf(name);
        if (!id || readable.contains(*id)) continue;
        fs::path path = directory_ / name;
        if (since) {
            auto attributes = LocalFile::attributes(path.string());
            // An entry without attributes counts as older than any limit, so it stays when `since`
            // is given and goes when it is not.
            Date modified = attributes ? dateFromUnixSeconds(attributes->modified) : Date::min();
            if (modified < *since) continue;
        }
        std::error_code ignored;
        fs::remove_all(path, ignored);  // a folder named like a thread file goes too; links are removed themselves
        fs::remove_all(attachmentsOf(name.substr(0, name.size() - 5)), ignored);
        ++removed;
    }
    return removed;
}

// A picture that is missing or fails to copy is left out and the rest go on, so the result can be
// shorter than the input and must not be matched to it by index.
std::vector<fs::path> AgentThreadStore::adopt(const std::vector<fs::path>& pictures, const std::string& threadID) {
    if (pictures.empty()) return {};
    fs::path folder = attachmentsOf(threadID);
    try {
        private_files::createFolder(directory_);
        private_files::createFolder(directory_ / "Attachments");
        private_files::createFolder(folder);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<fs::path> copies;
    fs::path home = folder.lexically_normal();
    for (const auto& picture : pictures) {
        fs::path source = picture.lexically_normal();
        std::error_code error;
        // A picture already in this thread's folder is returned as it is, so adopting it again
        // makes no second copy. The comparison works on the path text and does not resolve links.
        if (source.parent_path() == home) {
            if (fs::exists(source, error)) copies.push_back(source);
            continue;
        }
        if (!fs::exists(source, error)) continue;
        std::string stem = source.stem().string(), extension = source.extension().string();
        if (!extension.empty()) extension.erase(0, 1);
        fs::path copy = folder / source.filename();
        // symlink_status does not follow links, so even a dangling link counts as a taken name.
        // With shot.png and shot-2.png present the copy becomes shot-3.png. Each copy is written
        // before the next picture is handled, so equal names within one call also stay apart.
        for (int n = 2; fs::exists(fs::symlink_status(copy, error)); ++n)
            copy = folder / (stem + "-" + std::to_string(n) + "." + extension);
        auto bytes = private_files::read(source);
        if (!bytes) continue;
        try {
            private_files::write(*bytes, copy);
        } catch (const FileError&) {
            continue;
        }
        copies.push_back(copy);
    }
    return copies;
}

void AgentThreadStore::flush() { queue_.flush(); }

}  // namespace vesk
