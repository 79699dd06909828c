#pragma once
// The store of kept passages: every passage in memory, the monthly files under "<library>/marks"
// and "<support>/Withheld/marks" rewritten whole when a change touches them. Lines it cannot
// read are kept aside and written back at the head of their file. Not thread-safe: its owner
// runs it on one serial worker.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/memory/kept_passage.h"
#include "core/wording/calendar.h"

namespace vesk {

class KeptPassages {
public:
    // `library` is the library folder; nothing is touched until the first operation.
    explicit KeptPassages(const std::filesystem::path& library);

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& withheldFolder() const { return withheldFolder_; }

    // Each throws FileError (or the reader's error) when a file cannot be read or written; the
    // change stays in memory and reaches the file with the next write of its month.
    std::vector<KeptPassage> all();  // oldest first
    // The names of the files holding lines that could not be read ("2026-05.jsonl").
    std::vector<std::string> damagedFiles() const;
    void add(const KeptPassage& passage);
    void restore(const KeptPassage& passage);
    void update(const std::vector<KeptPassage>& passages);
    std::vector<KeptPassage> remove(const std::set<std::string>& ids);

    static constexpr int kSteps[] = {1, 7, 30, 90};
    // Calendar days from the day of keeping to the day of `now`.
    static int age(const KeptPassage& passage, Date now, const Calendar& calendar);
    static std::vector<int> dueSteps(const KeptPassage& passage, Date now, const Calendar& calendar);
    // The oldest passage that is not sensitive and has a step due.
    static std::optional<KeptPassage> due(const std::vector<KeptPassage>& passages, Date now, const Calendar& calendar);
    // The page key: http(s) addresses without fragment, "utm_" query items and user:password@,
    // in the comparison form of tab grouping; other text unchanged.
    static std::string normalizedURL(std::string_view address);

private:
    void load();
    void readFolder(const std::filesystem::path& folder, bool withheld);
    // Stores new or changed passages and writes every file they enter or leave.
    void replace(const std::vector<KeptPassage>& passages);
    // Writes the file of a key ("l:2026-05", "w:2026-05") with its month's passages and the
    // passages read from it that belong to another month.
    void write(const std::string& key);
    static std::string fileKey(const KeptPassage& passage);

    std::filesystem::path folder_;
    std::filesystem::path withheldFolder_;
    bool loaded_ = false;
    std::map<std::string, KeptPassage> passages_;
    std::set<std::string> removedIDs_;
    std::map<std::string, std::vector<std::string>> unreadable_;
    // Passages read from files other than their month's (a moved or edited file): id → those files' keys.
    std::map<std::string, std::set<std::string>> strays_;
};

}  // namespace vesk
