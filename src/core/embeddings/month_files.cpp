/*
 * Stores vectors in two files per month: a text file with a header and one JSON row per vector,
 * and a binary file of half-precision values whose name carries a generation number. The header
 * names the generation in force, so writing the id file is the step that makes a new vector file
 * count. load reads a month into indexes_, start and add extend it, and compact rewrites it as the
 * next generation without the dead vectors. Row tables and vector bytes are cached per month
 * beside the index, so whatever changes a month must also drop or extend those caches.
 */
#include "core/embeddings/month_files.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/embeddings/half_floats.h"
#include "core/embeddings/huge_pages.h"
#include "core/files/private_files.h"
#include "core/text/split.h"

namespace vesk {
namespace {

constexpr std::int64_t kHeaderVersion = 2;
constexpr std::size_t kCachedMonths = 2;
constexpr std::int64_t kMinimumSuperseded = 10;
constexpr double kSupersededShare = 0.25;

std::optional<std::string> stringValue(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Internet date-time in whole seconds; a fraction of a second makes the row unreadable.
std::optional<Date> dateValue(const Json* value) {
    auto text = stringValue(value);
    // The shortest accepted form, such as 2024-05-01T10:00:00Z, has 20 characters; testing the
    // size first also keeps the look at position 10 in range.
    if (!text || text->find('.') != std::string::npos || text->size() < 20 || (*text)[10] != 'T') return std::nullopt;
    return parseISO8601(*text);
}

std::string kindName(MonthFiles::Kind kind) { return kind == MonthFiles::Kind::mark ? "mark" : "visit"; }

std::optional<MonthFiles::Row> decodeRow(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    auto id = stringValue(json::member(object, "id"));
    auto kind = stringValue(json::member(object, "kind"));
    auto model = stringValue(json::member(object, "model"));
    auto dimension = MonthFiles::integer(json::member(object, "dimension"));
    auto at = dateValue(json::member(object, "at"));
    if (!id || !kind || !model || !dimension || !at) return std::nullopt;
    // The row carries the id as normalizedUUID returns it, not as the file spells it, and the
    // index is keyed by that form.
    auto uuid = normalizedUUID(*id);
    if (!uuid) return std::nullopt;
    MonthFiles::Row row{*uuid, MonthFiles::Kind::visit, *model, *dimension, *at};
    if (*kind == "mark") row.kind = MonthFiles::Kind::mark;
    else if (*kind != "visit") return std::nullopt;
    return row;
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The rows in the order their vectors lie in the file.
std::vector<const MonthFiles::Ref*> byOffset(const MonthFiles::MonthIndex& index) {
    std::vector<const MonthFiles::Ref*> ordered;
    // The pointers lead into index.refs, so the result may be used only while that index is
    // neither changed nor destroyed.
    for (const auto& [id, ref] : index.refs) ordered.push_back(&ref);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MonthFiles::Ref* a, const MonthFiles::Ref* b) { return a->offset < b->offset; });
    return ordered;
}

}  // namespace

MonthFiles::MonthFiles(fs::path directory, const WriteWhole& writeWhole)
    : directory_(std::move(directory)), writeWhole_(writeWhole) {}

// ---------------------------------------------------------------- formats

bool MonthFiles::vectorFits(std::int64_t offset, std::int64_t dimension, std::int64_t available) {
    // Bounded first, so nothing below can overflow.
    if (offset < 0 || dimension < 1 || dimension > kMaxDimension || offset > available) return false;
    // Subtracting from available avoids a sum that could overflow. With offset 8 and dimension 3
    // the vector needs 6 bytes, so 14 available bytes are enough and 13 are not.
    return 2 * dimension <= available - offset;
}

std::string MonthFiles::month(Date date) {
    using namespace std::chrono;
    // Rounds down rather than towards zero, so times before 1970 fall in the right day: one second
    // before the epoch gives 1969-12. The month is that of UTC.
    auto seconds = floor<std::chrono::seconds>(date.time_since_epoch());
    year_month_day day{sys_days{floor<days>(seconds)}};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u", int(day.year()), unsigned(day.month()));
    return buffer;
}

std::string MonthFiles::headerLine(std::int64_t generation) {
    Json header = {{"generation", generation}, {"version", kHeaderVersion}};
    return json::dump(header) + "\n";
}

std::string MonthFiles::line(const Ref& ref) {
    const Row& row = ref.row;
    Json object = {{"at", iso8601(row.at)},      {"dimension", row.dimension}, {"id", row.id},
                   {"kind", kindName(row.kind)}, {"model", row.model},         {"offset", ref.offset}};
    return json::dump(object) + "\n";
}

// Returns the offset at which bytes begin, which add stores in the row. The offset is the file's
// end measured before the write, so it holds only while nobody else appends to the same file. A
// failed write may leave part of the bytes behind; in line mode the next append then starts a new
// line, so the torn row does not spoil the one after it.
std::int64_t MonthFiles::append(std::string_view bytes, const fs::path& file, bool line) {
    int fd = private_files::openForWriting(file, O_WRONLY | O_APPEND | O_CREAT);
    off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        int code = errno;
        ::close(fd);
        throw FileError(code, file);
    }
    std::string_view pending = bytes;
    std::string withBreak;
    if (line && end > 0) {
        // The first descriptor is open for writing only, so the last byte needs a second one. If
        // it cannot be read, last stays a line break and nothing is put in front.
        int reader = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        char last = '\n';
        if (reader >= 0) {
            if (::pread(reader, &last, 1, end - 1) != 1) last = '\n';
            ::close(reader);
        }
        if (last != '\n') {
            withBreak = "\n" + std::string(bytes);
            pending = withBreak;
        }
    }
    std::size_t written = 0;
    while (written < pending.size()) {
        // A write may take only part of the bytes or be interrupted by a signal; the loop goes on
        // from what was written.
        ssize_t result = ::write(fd, pending.data() + written, pending.size() - written);
        if (result < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            throw FileError(code, file);
        }
        written += std::size_t(result);
    }
    ::close(fd);
    // If the file had 100 bytes and no line break at its end, the break takes offset 100 and the
    // bytes begin at 101.
    return std::int64_t(end) + (withBreak.empty() ? 0 : 1);
}

std::int64_t MonthFiles::size(const fs::path& file) {
    std::error_code error;
    auto bytes = fs::file_size(file, error);
    return error ? 0 : std::int64_t(bytes);
}

// Also takes a whole number written as a float: 3.0 gives 3, while 3.5 gives nothing. The bound of
// 9e15 lies below 2^53, so every whole number under it is exact in a double and the cast cannot
// overflow.
std::optional<std::int64_t> MonthFiles::integer(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        double number = value->get<double>();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9e15)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

fs::path MonthFiles::idFile(const std::string& month) const { return directory_ / (month + ".ids.jsonl"); }

fs::path MonthFiles::vectorFile(const std::string& month, std::int64_t generation) const {
    return directory_ / (month + "." + std::to_string(generation) + ".f16");
}

// ---------------------------------------------------------------- reading

std::vector<std::string> MonthFiles::list() {
    // Months already loaded are listed even when they have no file; the set merges them with those
    // found in the folder.
    std::set<std::string> months;
    for (const auto& [month, index] : indexes_) months.insert(month);
    std::error_code error;
    if (fs::is_directory(directory_, error)) {
        for (const auto& entry : fs::directory_iterator(directory_)) {  // a listing failure throws
            std::string name = entry.path().filename().string();
            // Seven characters of month, as in 2024-05, plus ten of suffix make 17; the older
            // suffix is one shorter. The lengths keep out names with anything else in front.
            bool current = name.size() == 17 && name.ends_with(".ids.jsonl");
            bool legacy = name.size() == 16 && name.ends_with(".ids.json");
            if (current || legacy) months.insert(name.substr(0, 7));
        }
    }
    return {months.begin(), months.end()};
}

MonthFiles::MonthIndex MonthFiles::read(const std::string& month) {
    std::error_code error;
    // Looks at the directory entry itself without following a link, so even a dangling link counts
    // as an id file. Only when there is no entry at all is the older format tried.
    if (!fs::exists(fs::symlink_status(idFile(month), error))) return migrateLegacy(month);
    MonthIndex index;
    auto bytes = private_files::read(idFile(month));
    if (!bytes) return index;
    auto pieces = text::nonEmptyPieces(*bytes, "\n");
    if (pieces.empty()) return index;
    auto header = json::parse(pieces.front());
    if (!header || !header->is_object()) return index;
    auto version = integer(json::member(*header, "version"));
    auto generation = integer(json::member(*header, "generation"));
    if (!version || !generation || *version != kHeaderVersion || *generation < 1) return index;
    std::int64_t available = size(vectorFile(month, *generation));
    index.generation = *generation;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        auto object = json::parse(pieces[i]);
        // An unreadable row is skipped alone and the rest of the month stays usable, unlike in
        // migrateLegacy.
        if (!object) continue;
        auto row = decodeRow(*object);
        auto offset = integer(json::member(*object, "offset"));
        if (!row || !offset || !vectorFits(*offset, row->dimension, available)) continue;
        std::string id = row->id;
        // A later row replaces an earlier one with the same id. The earlier vector still takes up
        // space in the file, which superseded counts towards compaction.
        if (index.refs.contains(id)) index.superseded += 1;
        index.refs[id] = Ref{std::move(*row), *offset};
    }
    return index;
}

// The older format keeps no offsets: the vectors lie back to back in the order of the rows. They
// are copied into generation 1, where each row names its offset. A row file that cannot be
// understood gives an empty index and is left in place.
MonthFiles::MonthIndex MonthFiles::migrateLegacy(const std::string& month) {
    MonthIndex empty;
    auto legacy = private_files::read(directory_ / (month + ".ids.json"));
    if (!legacy) return empty;
    auto parsed = json::parse(*legacy);
    if (!parsed || !parsed->is_object()) return empty;
    const Json* version = json::member(*parsed, "version");
    // A missing version is accepted; a version that is present must be 1.
    if (version && integer(version) != std::optional<std::int64_t>(1)) return empty;
    const Json* rows = json::member(*parsed, "rows");
    if (!rows || !rows->is_array()) return empty;
    std::vector<Row> decoded;
    for (const Json& object : *rows) {
        auto row = decodeRow(object);
        if (!row) return empty;  // one unreadable row makes the file unreadable
        decoded.push_back(std::move(*row));
    }
    std::string bytes = private_files::read(directory_ / (month + ".f16")).value_or("");
    std::int64_t available = std::min<std::int64_t>(size(directory_ / (month + ".f16")), std::int64_t(bytes.size()));

    MonthIndex migrated;
    migrated.generation = 1;
    std::string block;
    std::int64_t position = 0;
    for (Row& row : decoded) {
        // Without offsets, a vector that does not fit leaves the place of all later ones unknown,
        // so the loop ends. With two rows of dimension 4 and 12 bytes, the first takes bytes 0 to
        // 8 and the second, which would need 8 to 16, is dropped.
        if (!vectorFits(position, row.dimension, available)) break;
        std::int64_t end = position + 2 * row.dimension;
        std::int64_t offset = std::int64_t(block.size());
        block.append(bytes, std::size_t(position), std::size_t(end - position));
        position = end;
        std::string id = row.id;
        migrated.refs[id] = Ref{std::move(row), offset};
    }
    writeGeneration(month, migrated, std::move(block), 1);  // throws: the legacy files stay
    removeQuietly(directory_ / (month + ".ids.json"));
    removeQuietly(directory_ / (month + ".f16"));
    if (migrated.refs.empty()) return empty;  // nothing was kept: the month has no files now
    return migrated;
}

// The reference leads into indexes_, so a failed compact of that month or a removeAll ends its
// life. If read throws, nothing is stored and the next call tries again.
MonthFiles::MonthIndex& MonthFiles::load(const std::string& month) {
    if (auto found = indexes_.find(month); found != indexes_.end()) return found->second;
    MonthIndex index = read(month);
    // Rows of ids removed earlier in this run stay refused, also when their month's rewrite failed.
    for (const std::string& id : refused_) {
        // The refused row's vector is still in the file, so it counts as superseded.
        if (index.refs.erase(id)) index.superseded += 1;
    }
    rowTables_.erase(month);
    return indexes_[month] = std::move(index);
}

MonthFiles::MonthIndex* MonthFiles::readable(const std::string& month) {
    try {
        return &load(month);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Leaves the refused ids in what it reads. An index that is already loaded comes back as it
// stands, and one read here is what later calls of load return.
MonthFiles::MonthIndex& MonthFiles::loadWithRefused(const std::string& month) {
    if (auto found = indexes_.find(month); found != indexes_.end()) return found->second;
    rowTables_.erase(month);
    return indexes_[month] = read(month);
}

// The table is built from index on the first request only and then reused, so each change to a
// month's index must erase it from rowTables_. A caller that still holds the old table can go on
// using it.
std::shared_ptr<const RowTable> MonthFiles::rowTable(const std::string& month, const MonthIndex& index) {
    auto [entry, added] = rowTables_.try_emplace(month);
    if (added) {
        auto table = std::make_shared<RowTable>();
        table->reserve(index.refs.size());
        for (const auto& [id, ref] : index.refs) table->add(id, ref.row.model, ref.offset, ref.row.dimension);
        entry->second = std::move(table);
    }
    return entry->second;
}

// The cache is ordered from least to most recently used, and a hit moves its entry to the back. It
// is looked up by month alone, without the generation, which is why writeGeneration must forget
// the month's bytes before it adds new ones. A missing file gives an empty string, which is cached
// too.
std::shared_ptr<std::string> MonthFiles::vectors(const std::string& month, std::int64_t generation) {
    for (auto it = vectorCache_.begin(); it != vectorCache_.end(); ++it) {
        if (it->first != month) continue;
        auto entry = std::move(*it);
        vectorCache_.erase(it);
        vectorCache_.push_back(std::move(entry));
        return vectorCache_.back().second;
    }
    auto bytes = std::make_shared<std::string>(private_files::read(vectorFile(month, generation)).value_or(""));
    collapseIntoHugePages(bytes->data(), bytes->size());
    keepCached(month, bytes);
    return bytes;
}

bool MonthFiles::cached(const std::string& month) const {
    return std::any_of(vectorCache_.begin(), vectorCache_.end(),
                       [&](const auto& entry) { return entry.first == month; });
}

std::vector<std::string> MonthFiles::cachedMonths() const {
    std::vector<std::string> months;
    for (const auto& entry : vectorCache_) months.push_back(entry.first);
    return months;
}

// Does not look for an existing entry, so the month must not be cached already: vectors calls it
// after a miss, writeGeneration after forgetCached. With two months held, a third pushes out the
// front one, but its bytes live on for whoever still shares them.
void MonthFiles::keepCached(const std::string& month, std::shared_ptr<std::string> bytes) {
    vectorCache_.emplace_back(month, std::move(bytes));
    while (vectorCache_.size() > kCachedMonths) vectorCache_.erase(vectorCache_.begin());
}

void MonthFiles::forgetCached(const std::string& month) {
    std::erase_if(vectorCache_, [&](const auto& entry) { return entry.first == month; });
}

// Without cached bytes that cover the vector, reads just this one from the file and leaves the
// cache as it was, so single lookups do not push out whole months.
std::optional<Vector> MonthFiles::readVector(const std::string& month, const Ref& ref, std::int64_t generation) {
    std::int64_t length = 2 * ref.row.dimension;
    for (const auto& [cachedMonth, bytes] : vectorCache_) {
        if (cachedMonth == month && vectorFits(ref.offset, ref.row.dimension, std::int64_t(bytes->size())))
            return half_floats::decode(std::string_view(*bytes).substr(std::size_t(ref.offset), std::size_t(length)));
    }
    int fd = ::open(vectorFile(month, generation).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string buffer(std::size_t(std::max<std::int64_t>(length, 0)), '\0');
    ssize_t read = ::pread(fd, buffer.data(), buffer.size(), off_t(ref.offset));
    ::close(fd);
    // A short read means that the vector is not wholly in the file.
    if (read != ssize_t(buffer.size())) return std::nullopt;
    return half_floats::decode(buffer);
}

// ---------------------------------------------------------------- changes

void MonthFiles::start(const std::string& month, MonthIndex& index) {
    // A generation other than 0 means that the month already has its files; writing them again
    // would empty them.
    if (index.generation != 0) return;
    private_files::createFolder(directory_);
    private_files::tighten(directory_);
    // The vector file comes first, so the id file never names one that was not written. If either
    // write throws, index keeps generation 0 and the next call does both again.
    writeWhole_("", vectorFile(month, 1));
    writeWhole_(headerLine(1), idFile(month));
    index = MonthIndex{1, {}, 0};
}

// Needs a month that start or a read has given a generation. The vector is appended before its
// row: a stop in between leaves bytes that no row names, rather than a row without its vector. The
// index changes its row only after both appends succeeded.
void MonthFiles::add(const std::string& month, MonthIndex& index, Row row, const std::string& half) {
    if (index.refs.contains(row.id)) index.superseded += 1;
    std::int64_t offset = append(half, vectorFile(month, index.generation), false);
    std::string id = row.id;
    Ref ref{std::move(row), offset};
    append(line(ref), idFile(month), true);
    index.refs[id] = std::move(ref);
    rowTables_.erase(month);
    for (auto& [cachedMonth, cached] : vectorCache_) {
        if (cachedMonth != month) continue;
        // The cached bytes can be extended only if they end exactly where the new vector went.
        // With 600 bytes cached and offset 600 they still mirror the file; with offset 608
        // something is missing, so they are dropped.
        if (std::int64_t(cached->size()) == offset) {
            if (cached.use_count() > 1) cached = std::make_shared<std::string>(*cached);  // a scoring holds it
            cached->append(half);
        } else {
            forgetCached(month);
        }
        // Needed for more than speed: forgetCached may just have erased the entry that the loop
        // stands on.
        break;
    }
}

// Both a minimum number and a share are required. With 10 superseded and 30 live rows the share is
// exactly a quarter, which is not enough; with 29 live rows the month is due. Nine superseded rows
// never are.
bool MonthFiles::dueForCompaction(const MonthIndex& index) {
    double rows = double(index.refs.size());
    double superseded = double(index.superseded);
    return index.superseded >= kMinimumSuperseded && (rows + superseded) * kSupersededShare < superseded;
}

// The generation must differ from the one in force, since the old vector file has to survive until
// the new id file is written. A failure before that leaves the old pair readable. For an index
// with rows, storing it in indexes_ is left to the caller.
void MonthFiles::writeGeneration(const std::string& month, const MonthIndex& index, std::string data,
                                 std::int64_t generation) {
    private_files::createFolder(directory_);
    private_files::tighten(directory_);
    forgetCached(month);
    rowTables_.erase(month);
    if (index.refs.empty()) {
        // With no rows left the month loses its files, the id file first, and gets an empty index
        // at once.
        removeQuietly(idFile(month));
        removeGenerations(month, std::nullopt);
        indexes_[month] = MonthIndex{};
        return;
    }
    writeWhole_(data, vectorFile(month, generation));
    std::string ids = headerLine(generation);
    for (const Ref* ref : byOffset(index)) ids += line(*ref);
    writeWhole_(ids, idFile(month));
    // Only now does no id file name the older vector files.
    removeGenerations(month, generation);
    keepCached(month, std::make_shared<std::string>(std::move(data)));
}

// Keeps the vector file of the generation in except, or none without it. Failures are ignored: a
// leftover file is not read while the id file names another generation, and the next rewrite tries
// to remove it again.
void MonthFiles::removeGenerations(const std::string& month, std::optional<std::int64_t> except) {
    std::error_code error;
    std::string keep = except ? month + "." + std::to_string(*except) + ".f16" : std::string();
    // Names are gathered first and removed after the walk, because the folder should not change
    // under the iterator.
    std::vector<fs::path> doomed;
    for (auto it = fs::directory_iterator(directory_, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(month + ".") && name.ends_with(".f16") && name != keep) doomed.push_back(it->path());
    }
    for (const auto& path : doomed) removeQuietly(path);
    // If the older row file stayed, read would migrate it again once the month had no id file, and
    // removed rows could return.
    removeQuietly(directory_ / (month + ".ids.json"));
}

// Copies the vectors still named by a row into a new block, in file order, leaving out the ids in
// removing. With three vectors of dimension 4 at offsets 0, 8 and 16 and the middle one removed,
// the others end up at 0 and 8.
void MonthFiles::compact(const std::string& month, const std::set<std::string>& removing) {
    MonthIndex& index = load(month);
    // Holding the shared bytes keeps them valid when writeGeneration drops the month from the
    // cache.
    auto bytes = vectors(month, index.generation);
    std::int64_t next = index.generation + 1;
    MonthIndex compacted{next, {}, 0};
    std::string block;
    for (const Ref* ref : byOffset(index)) {
        if (removing.contains(ref->row.id)) continue;
        if (!vectorFits(ref->offset, ref->row.dimension, std::int64_t(bytes->size()))) continue;
        std::int64_t offset = std::int64_t(block.size());
        block.append(*bytes, std::size_t(ref->offset), std::size_t(2 * ref->row.dimension));
        compacted.refs[ref->row.id] = Ref{ref->row, offset};
    }
    try {
        writeGeneration(month, compacted, std::move(block), next);
    } catch (...) {
        // The id file on disk still names the old generation: read the month again from its
        // files, so that later appends go to the files the id file names.
        indexes_.erase(month);
        rowTables_.erase(month);
        forgetCached(month);
        throw;
    }
    // When no row is left, writeGeneration has already stored an empty index. Storing compacted
    // instead would give the month a generation without files, and start would then not create
    // them.
    if (!compacted.refs.empty()) indexes_[month] = std::move(compacted);
}

// Clears what is in memory first, so nothing there outlives the files. The refused ids are kept.
void MonthFiles::removeAll() {
    indexes_.clear();
    rowTables_.clear();
    vectorCache_.clear();
    std::error_code error;
    std::vector<fs::path> doomed;
    for (auto it = fs::directory_iterator(directory_, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::string name = it->path().filename().string();
        // Goes by the suffixes of the month files, so other files in the folder, such as
        // stats.json, stay.
        if (name.ends_with(".f16") || name.ends_with(".ids.json") || name.ends_with(".ids.jsonl"))
            doomed.push_back(it->path());
    }
    for (const auto& path : doomed) removeQuietly(path);
}

}  // namespace vesk
