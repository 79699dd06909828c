#include "core/sync/sync_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "core/files/private_files.h"

namespace vesk {

namespace {

constexpr std::string_view kTail = ".jsonl";
constexpr std::string_view kSnapshot = ".snapshot.jsonl";

bool isJournal(const fs::path& file) {
    std::string name = file.filename().string();
    return !name.starts_with('.') && name.ends_with(kTail);
}

void keep(SyncedRecords& latest, SyncRecord record) {
    auto [place, added] = latest.try_emplace(record.key);
    if (added || record.supersedes(place->second)) place->second = std::move(record);
}

// Calls `take` with each record of the file, `damaged` with each line that is none.
template <class Take, class Damaged>
bool readLines(const fs::path& file, Take take, Damaged damaged) {
    std::optional<std::string> bytes = private_files::read(file);
    if (!bytes) return false;
    std::size_t number = 0;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        ++number;
        if (line.empty()) continue;
        if (std::optional<SyncRecord> record = recordFromLine(line)) take(std::move(*record));
        else damaged(number, line);
    }
    return true;
}

SyncedRecords ownRecords(const SyncJournal& journal) {
    SyncedRecords latest;
    for (const fs::path& file : {journal.ownSnapshot(), journal.ownTail()})
        readLines(
            file, [&](SyncRecord record) { keep(latest, std::move(record)); }, [](std::size_t, std::string_view) {});
    return latest;
}

std::string linesOf(const std::vector<SyncRecord>& records) {
    std::string bytes;
    for (const SyncRecord& record : records) bytes += journalLine(record) + '\n';
    return bytes;
}

bool endsTorn(int descriptor) {
    off_t size = ::lseek(descriptor, 0, SEEK_END);
    if (size <= 0) return false;
    char last = 0;
    return ::pread(descriptor, &last, 1, size - 1) == 1 && last != '\n';
}

}  // namespace

bool isConflictCopy(const fs::path& file) {
    return file.filename().string().find(".sync-conflict-") != std::string::npos;
}

SyncJournal::SyncJournal(fs::path storeFolder, std::string device)
    : folder_(std::move(storeFolder)), device_(std::move(device)) {}

fs::path SyncJournal::ownTail() const { return folder_ / (device_ + std::string(kTail)); }

fs::path SyncJournal::ownSnapshot() const { return folder_ / (device_ + std::string(kSnapshot)); }

JournalState SyncJournal::read() const {
    JournalState state;
    std::error_code error;
    std::vector<fs::path> files;
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error))
        if (isJournal(entry->path()) && entry->is_regular_file(error)) files.push_back(entry->path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        bool conflict = isConflictCopy(file);
        bool ownTailFile = file == ownTail();
        std::string name = file.filename().string();
        bool readable = readLines(
            file,
            [&](SyncRecord record) {
                if (ownTailFile) ++state.ownTailLines;
                if (conflict) state.conflictRecords.push_back(record);
                keep(state.latest, std::move(record));
            },
            [&](std::size_t line, std::string_view text) {
                if (ownTailFile) ++state.ownTailLines;
                state.damaged.push_back({name, line, std::string(text)});
            });
        if (readable && conflict) state.conflictCopies.push_back(file);
    }
    return state;
}

void SyncJournal::append(const std::vector<SyncRecord>& records) const {
    if (records.empty()) return;
    private_files::createFolder(folder_);
    int descriptor = private_files::openForWriting(ownTail(), O_RDWR | O_APPEND | O_CREAT);
    std::string bytes = (endsTorn(descriptor) ? "\n" : "") + linesOf(records);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        ssize_t written = ::write(descriptor, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            int code = errno;
            ::close(descriptor);
            throw FileError(code, ownTail());
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    int synced = ::fsync(descriptor);
    int code = errno;
    ::close(descriptor);
    if (synced != 0) throw FileError(code, ownTail());
}

void SyncJournal::foldConflictCopies(const JournalState& state) const {
    if (state.conflictCopies.empty()) return;
    append(state.conflictRecords);
    for (const fs::path& copy : state.conflictCopies) {
        std::error_code error;
        fs::remove(copy, error);
        if (error) throw FileError(error.value(), copy);
    }
}

void SyncJournal::compact() const {
    std::vector<SyncRecord> records;
    for (auto& [key, record] : ownRecords(*this)) records.push_back(std::move(record));
    std::sort(records.begin(), records.end(),
              [](const SyncRecord& left, const SyncRecord& right) { return left.key < right.key; });
    private_files::createFolder(folder_);
    private_files::write(linesOf(records), ownSnapshot());
    private_files::write("", ownTail());
}

}  // namespace vesk
