#include "core/embeddings/embedding_index.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include "core/base/identifiers.h"
#include "core/base/json.h"
#include "core/embeddings/half_floats.h"
#include "core/embeddings/huge_pages.h"
#include "core/files/private_files.h"
#include "core/text/graphemes.h"
#include "core/text/split.h"
#include "core/text/unicode.h"

namespace vesk {
namespace {

constexpr std::int64_t kHeaderVersion = 2;
constexpr std::int64_t kStatsVersion = 1;
constexpr std::size_t kCachedMonths = 2;
constexpr std::int64_t kMinimumSuperseded = 10;
constexpr double kSupersededShare = 0.25;

std::optional<std::int64_t> integerValue(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        double number = value->get<double>();
        if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 9e15)
            return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::optional<std::string> stringValue(const Json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Internet date-time in whole seconds; a fraction of a second makes the row unreadable.
std::optional<Date> dateValue(const Json* value) {
    auto text = stringValue(value);
    if (!text || text->find('.') != std::string::npos || text->size() < 20 || (*text)[10] != 'T') return std::nullopt;
    return parseISO8601(*text);
}

std::string kindName(EmbeddingIndex::Kind kind) { return kind == EmbeddingIndex::Kind::mark ? "mark" : "visit"; }

std::optional<EmbeddingIndex::Row> decodeRow(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    auto id = stringValue(json::member(object, "id"));
    auto kind = stringValue(json::member(object, "kind"));
    auto model = stringValue(json::member(object, "model"));
    auto dimension = integerValue(json::member(object, "dimension"));
    auto at = dateValue(json::member(object, "at"));
    if (!id || !kind || !model || !dimension || !at) return std::nullopt;
    auto uuid = normalizedUUID(*id);
    if (!uuid) return std::nullopt;
    EmbeddingIndex::Row row{*uuid, EmbeddingIndex::Kind::visit, *model, *dimension, *at};
    if (*kind == "mark")
        row.kind = EmbeddingIndex::Kind::mark;
    else if (*kind != "visit")
        return std::nullopt;
    return row;
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The words of the text (split at Unicode white space) joined with single spaces.
std::string joinedWords(std::string_view text) {
    std::string out;
    bool pendingSpace = false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    auto length = int32_t(text.size());
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0 && unicode::isWhiteSpace(char32_t(c))) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out.append(text.substr(std::size_t(start), std::size_t(i - start)));
    }
    return out;
}

std::optional<EmbeddingIndex::Stats> decodeStats(std::string_view bytes) {
    auto parsed = json::parse(bytes);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    auto version = integerValue(json::member(*parsed, "version"));
    const Json* models = json::member(*parsed, "models");
    if (!version || *version != kStatsVersion || !models || !models->is_object()) return std::nullopt;
    EmbeddingIndex::Stats stats;
    for (const auto& [key, entry] : models->items()) {
        auto count = integerValue(json::member(entry, "count"));
        const Json* sum = json::member(entry, "sum");
        if (!count || !sum || !sum->is_array()) return std::nullopt;
        EmbeddingIndex::ModelStats model{*count, {}};
        model.sum.reserve(sum->size());
        for (const Json& component : *sum) {
            if (!component.is_number()) return std::nullopt;
            model.sum.push_back(component.get<double>());
        }
        stats[key] = std::move(model);
    }
    return stats;
}

}  // namespace

bool EmbeddingIndex::vectorFits(std::int64_t offset, std::int64_t dimension, std::int64_t available) {
    // Bounded first, so nothing below can overflow.
    if (offset < 0 || dimension < 1 || dimension > kMaxDimension || offset > available) return false;
    return 2 * dimension <= available - offset;
}

EmbeddingIndex::EmbeddingIndex(fs::path directory, Models models)
    : writeWhole([](std::string_view bytes, const fs::path& target) { private_files::write(bytes, target); }),
      directory_(std::move(directory)),
      embedder_(models) {
    private_files::removeStaleTemporariesIn(directory_);
}

// ---------------------------------------------------------------- file formats

std::string EmbeddingIndex::month(Date date) {
    using namespace std::chrono;
    auto seconds = floor<std::chrono::seconds>(date.time_since_epoch());
    year_month_day day{sys_days{floor<days>(seconds)}};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u", int(day.year()), unsigned(day.month()));
    return buffer;
}

std::string EmbeddingIndex::text(const HistoryVisit& visit) {
    std::string title(unicode::trimmed(visit.title));
    std::string words = joinedWords(visit.textExcerpt);
    std::string excerpt(graphemes::prefix(words, 1000));
    if (title.empty()) return excerpt;
    if (excerpt.empty()) return title;
    return title + "\n" + excerpt;
}

std::string EmbeddingIndex::headerLine(std::int64_t generation) {
    Json header = {{"generation", generation}, {"version", kHeaderVersion}};
    return json::dump(header) + "\n";
}

std::string EmbeddingIndex::line(const Ref& ref) {
    const Row& row = ref.row;
    Json object = {{"at", iso8601(row.at)},         {"dimension", row.dimension}, {"id", row.id},
                   {"kind", kindName(row.kind)},    {"model", row.model},         {"offset", ref.offset}};
    return json::dump(object) + "\n";
}

std::string EmbeddingIndex::half(std::span<const float> vector) { return half_floats::encode(vector); }

Vector EmbeddingIndex::floats(std::string_view halfBytes) { return half_floats::decode(halfBytes); }

std::int64_t EmbeddingIndex::append(std::string_view bytes, const fs::path& file, bool line) {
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
    return std::int64_t(end) + (withBreak.empty() ? 0 : 1);
}

std::int64_t EmbeddingIndex::size(const fs::path& file) {
    std::error_code error;
    auto bytes = fs::file_size(file, error);
    return error ? 0 : std::int64_t(bytes);
}

fs::path EmbeddingIndex::idFile(const std::string& month) const { return directory_ / (month + ".ids.jsonl"); }

fs::path EmbeddingIndex::vectorFile(const std::string& month, std::int64_t generation) const {
    return directory_ / (month + "." + std::to_string(generation) + ".f16");
}

std::vector<std::string> EmbeddingIndex::listMonths() {
    std::set<std::string> months;
    for (const auto& [month, index] : indexes_) months.insert(month);
    std::error_code error;
    if (fs::is_directory(directory_, error)) {
        for (const auto& entry : fs::directory_iterator(directory_)) {  // a listing failure throws
            std::string name = entry.path().filename().string();
            bool current = name.size() == 17 && name.ends_with(".ids.jsonl");
            bool legacy = name.size() == 16 && name.ends_with(".ids.json");
            if (current || legacy) months.insert(name.substr(0, 7));
        }
    }
    return {months.begin(), months.end()};
}

// ---------------------------------------------------------------- months

EmbeddingIndex::MonthIndex EmbeddingIndex::readMonth(const std::string& month) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(idFile(month), error))) return migrateLegacy(month);
    MonthIndex index;
    auto bytes = private_files::read(idFile(month));
    if (!bytes) return index;
    auto pieces = text::nonEmptyPieces(*bytes, "\n");
    if (pieces.empty()) return index;
    auto header = json::parse(pieces.front());
    if (!header || !header->is_object()) return index;
    auto version = integerValue(json::member(*header, "version"));
    auto generation = integerValue(json::member(*header, "generation"));
    if (!version || !generation || *version != kHeaderVersion || *generation < 1) return index;
    std::int64_t available = size(vectorFile(month, *generation));
    index.generation = *generation;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        auto object = json::parse(pieces[i]);
        if (!object) continue;
        auto row = decodeRow(*object);
        auto offset = integerValue(json::member(*object, "offset"));
        if (!row || !offset || !vectorFits(*offset, row->dimension, available)) continue;
        std::string id = row->id;
        if (index.refs.contains(id)) index.superseded += 1;
        index.refs[id] = Ref{std::move(*row), *offset};
    }
    return index;
}

EmbeddingIndex::MonthIndex EmbeddingIndex::migrateLegacy(const std::string& month) {
    MonthIndex empty;
    auto legacy = private_files::read(directory_ / (month + ".ids.json"));
    if (!legacy) return empty;
    auto parsed = json::parse(*legacy);
    if (!parsed || !parsed->is_object()) return empty;
    const Json* version = json::member(*parsed, "version");
    if (version && integerValue(version) != std::optional<std::int64_t>(1)) return empty;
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

EmbeddingIndex::MonthIndex& EmbeddingIndex::loadIndex(const std::string& month) {
    if (auto found = indexes_.find(month); found != indexes_.end()) return found->second;
    MonthIndex index = readMonth(month);
    // Rows of ids removed earlier in this run stay refused, also when their month's rewrite failed.
    for (const std::string& id : removedIDs_) {
        if (index.refs.erase(id)) index.superseded += 1;
    }
    rowTables_.erase(month);
    return indexes_[month] = std::move(index);
}

std::shared_ptr<const RowTable> EmbeddingIndex::rowTable(const std::string& month, const MonthIndex& index) {
    auto [entry, added] = rowTables_.try_emplace(month);
    if (added) {
        auto table = std::make_shared<RowTable>();
        table->reserve(index.refs.size());
        for (const auto& [id, ref] : index.refs) table->add(id, ref.row.model, ref.offset, ref.row.dimension);
        entry->second = std::move(table);
    }
    return entry->second;
}

std::shared_ptr<std::string> EmbeddingIndex::vectors(const std::string& month, std::int64_t generation) {
    for (auto it = vectorCache_.begin(); it != vectorCache_.end(); ++it) {
        if (it->first != month) continue;
        auto entry = std::move(*it);
        vectorCache_.erase(it);
        vectorCache_.push_back(std::move(entry));
        return vectorCache_.back().second;
    }
    auto bytes = std::make_shared<std::string>(private_files::read(vectorFile(month, generation)).value_or(""));
    collapseIntoHugePages(bytes->data(), bytes->size());
    vectorCache_.emplace_back(month, bytes);
    while (vectorCache_.size() > kCachedMonths) vectorCache_.erase(vectorCache_.begin());
    return bytes;
}

void EmbeddingIndex::forgetCached(const std::string& month) {
    std::erase_if(vectorCache_, [&](const auto& entry) { return entry.first == month; });
}

std::optional<Vector> EmbeddingIndex::readVector(const std::string& month, const Ref& ref, std::int64_t generation) {
    std::int64_t length = 2 * ref.row.dimension;
    for (const auto& [cachedMonth, bytes] : vectorCache_) {
        if (cachedMonth == month && vectorFits(ref.offset, ref.row.dimension, std::int64_t(bytes->size())))
            return floats(std::string_view(*bytes).substr(std::size_t(ref.offset), std::size_t(length)));
    }
    int fd = ::open(vectorFile(month, generation).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string buffer(std::size_t(std::max<std::int64_t>(length, 0)), '\0');
    ssize_t read = ::pread(fd, buffer.data(), buffer.size(), off_t(ref.offset));
    ::close(fd);
    if (read != ssize_t(buffer.size())) return std::nullopt;
    return floats(buffer);
}

void EmbeddingIndex::startMonth(const std::string& month, MonthIndex& index) {
    private_files::createFolder(directory_);
    private_files::tighten(directory_);
    writeWhole("", vectorFile(month, 1));
    writeWhole(headerLine(1), idFile(month));
    index = MonthIndex{1, {}, 0};
}

void EmbeddingIndex::writeGeneration(const std::string& month, const MonthIndex& index, std::string data,
                                     std::int64_t generation) {
    private_files::createFolder(directory_);
    private_files::tighten(directory_);
    forgetCached(month);
    rowTables_.erase(month);
    if (index.refs.empty()) {
        removeQuietly(idFile(month));
        removeGenerations(month, std::nullopt);
        indexes_[month] = MonthIndex{};
        return;
    }
    writeWhole(data, vectorFile(month, generation));
    std::vector<const Ref*> ordered;
    for (const auto& [id, ref] : index.refs) ordered.push_back(&ref);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Ref* a, const Ref* b) { return a->offset < b->offset; });
    std::string ids = headerLine(generation);
    for (const Ref* ref : ordered) ids += line(*ref);
    writeWhole(ids, idFile(month));
    removeGenerations(month, generation);
    vectorCache_.emplace_back(month, std::make_shared<std::string>(std::move(data)));
    while (vectorCache_.size() > kCachedMonths) vectorCache_.erase(vectorCache_.begin());
}

void EmbeddingIndex::removeGenerations(const std::string& month, std::optional<std::int64_t> except) {
    std::error_code error;
    std::string keep = except ? month + "." + std::to_string(*except) + ".f16" : std::string();
    std::vector<fs::path> doomed;
    for (auto it = fs::directory_iterator(directory_, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.starts_with(month + ".") && name.ends_with(".f16") && name != keep) doomed.push_back(it->path());
    }
    for (const auto& path : doomed) removeQuietly(path);
    removeQuietly(directory_ / (month + ".ids.json"));
}

void EmbeddingIndex::compact(const std::string& month, const std::set<std::string>& removing) {
    MonthIndex& index = loadIndex(month);
    auto bytes = vectors(month, index.generation);
    std::int64_t next = index.generation + 1;
    std::vector<const Ref*> ordered;
    for (const auto& [id, ref] : index.refs) ordered.push_back(&ref);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Ref* a, const Ref* b) { return a->offset < b->offset; });
    MonthIndex compacted{next, {}, 0};
    std::string block;
    for (const Ref* ref : ordered) {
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
    if (!compacted.refs.empty()) indexes_[month] = std::move(compacted);
}

// ---------------------------------------------------------------- statistics

void EmbeddingIndex::loadStats() {
    if (stats_) return;
    if (auto bytes = private_files::read(directory_ / "stats.json")) {
        if (auto decoded = decodeStats(*bytes)) {
            stats_ = std::move(decoded);
            return;
        }
    }
    Stats rebuilt;
    for (const std::string& month : listMonths()) {
        MonthIndex& index = loadIndex(month);
        auto bytes = vectors(month, index.generation);
        for (const auto& [id, ref] : index.refs) {
            if (!vectorFits(ref.offset, ref.row.dimension, std::int64_t(bytes->size()))) continue;
            Vector vector = floats(std::string_view(*bytes).substr(std::size_t(ref.offset), std::size_t(2 * ref.row.dimension)));
            ModelStats& entry = rebuilt[ref.row.model];
            if (entry.count == 0 && entry.sum.empty()) entry.sum.assign(vector.size(), 0.0);
            if (entry.sum.size() != vector.size()) continue;
            for (std::size_t i = 0; i < vector.size(); ++i) entry.sum[i] += vector[i];
            entry.count += 1;
        }
    }
    std::erase_if(rebuilt, [](const auto& entry) { return entry.second.count == 0; });
    stats_ = std::move(rebuilt);
}

void EmbeddingIndex::saveStats() {
    if (!stats_) return;
    Json models = Json::object();
    for (const auto& [key, entry] : *stats_) models[key] = {{"count", entry.count}, {"sum", entry.sum}};
    Json file = {{"version", kStatsVersion}, {"models", models}};
    private_files::createFolder(directory_);
    writeWhole(json::dump(file), directory_ / "stats.json");
}

void EmbeddingIndex::remember(const Vector& vector, const std::string& model) {
    if (!stats_) return;
    auto found = stats_->find(model);
    ModelStats entry = found != stats_->end() ? found->second : ModelStats{0, std::vector<double>(vector.size(), 0.0)};
    if (entry.sum.size() != vector.size()) return;
    for (std::size_t i = 0; i < vector.size(); ++i) entry.sum[i] += vector[i];
    entry.count += 1;
    (*stats_)[model] = std::move(entry);
}

void EmbeddingIndex::forget(const Vector& vector, const std::string& model) {
    if (!stats_) return;
    auto found = stats_->find(model);
    if (found == stats_->end() || found->second.sum.size() != vector.size() || found->second.count <= 0) return;
    for (std::size_t i = 0; i < vector.size(); ++i) found->second.sum[i] -= vector[i];
    if (found->second.count == 1)
        stats_->erase(found);
    else
        found->second.count -= 1;
}

// ---------------------------------------------------------------- operations

bool EmbeddingIndex::add(const HistoryVisit& visit, std::optional<std::int64_t> generation) {
    if (visit.sensitive.value_or(false) || visit.source) return false;
    auto id = normalizedUUID(visit.id);
    if (!id) return false;
    std::string embedded = text(visit);
    {
        std::lock_guard guard(actor_);
        if (generation && *generation != generation_) return false;
        if (removedIDs_.contains(*id)) return false;
    }
    if (unicode::trimmed(embedded).empty()) return false;
    auto result = embedder_.embedForIndex(embedded);
    if (!result) return false;
    return store(*id, Kind::visit, result->first, result->second, visit.visitedAt, generation);
}

bool EmbeddingIndex::store(const std::string& rawID, Kind kind, const std::string& model, const Vector& vector,
                           Date at, std::optional<std::int64_t> generation) {
    std::lock_guard guard(actor_);
    auto id = normalizedUUID(rawID);
    if (!id) return false;
    if (generation && *generation != generation_) return false;
    if (removedIDs_.contains(*id) || vector.empty()) return false;
    try {
        loadStats();
        std::string key = month(at);
        MonthIndex& index = loadIndex(key);
        if (index.generation == 0) startMonth(key, index);
        if (auto old = index.refs.find(*id); old != index.refs.end()) {
            if (auto previous = readVector(key, old->second, index.generation)) forget(*previous, old->second.row.model);
            index.superseded += 1;
        }
        std::string bytes = half(vector);
        std::int64_t offset = append(bytes, vectorFile(key, index.generation), false);
        Ref ref{Row{*id, kind, model, std::int64_t(vector.size()), at}, offset};
        append(line(ref), idFile(key), true);
        index.refs[*id] = std::move(ref);
        rowTables_.erase(key);
        for (auto& [cachedMonth, cached] : vectorCache_) {
            if (cachedMonth != key) continue;
            if (std::int64_t(cached->size()) == offset) {
                if (cached.use_count() > 1) cached = std::make_shared<std::string>(*cached);  // a scoring holds it
                cached->append(bytes);
            } else {
                forgetCached(key);
            }
            break;
        }
        remember(vector, model);
        saveStats();
        double rows = double(index.refs.size());
        double superseded = double(index.superseded);
        if (index.superseded >= kMinimumSuperseded && (rows + superseded) * kSupersededShare < superseded)
            compact(key, {});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void EmbeddingIndex::remove(const std::set<std::string>& rawIDs) {
    if (rawIDs.empty()) return;
    std::lock_guard guard(actor_);
    std::set<std::string> ids;
    for (const auto& raw : rawIDs)
        if (auto id = normalizedUUID(raw)) ids.insert(*id);
    removedIDs_.insert(ids.begin(), ids.end());
    std::vector<std::string> months;
    try {
        loadStats();
        months = listMonths();
    } catch (const std::exception&) {
        return;
    }
    for (const std::string& key : months) {
        try {
            MonthIndex* index = nullptr;
            if (auto found = indexes_.find(key); found != indexes_.end()) {
                index = &found->second;
            } else {
                // Read from the files without the refusal of loadIndex, so the rows are found and counted.
                index = &(indexes_[key] = readMonth(key));
                rowTables_.erase(key);
            }
            bool holds = std::any_of(ids.begin(), ids.end(), [&](const auto& id) { return index->refs.contains(id); });
            if (!holds) continue;
            auto bytes = vectors(key, index->generation);
            for (const std::string& id : ids) {
                auto found = index->refs.find(id);
                if (found == index->refs.end()) continue;
                const Ref& ref = found->second;
                if (!vectorFits(ref.offset, ref.row.dimension, std::int64_t(bytes->size()))) continue;
                forget(floats(std::string_view(*bytes).substr(std::size_t(ref.offset), std::size_t(2 * ref.row.dimension))),
                       ref.row.model);
            }
            compact(key, ids);
        } catch (const std::exception&) {
            continue;
        }
    }
    try {
        saveStats();
    } catch (const std::exception&) {
    }
}

void EmbeddingIndex::removeAll() {
    std::lock_guard guard(actor_);
    generation_ += 1;
    indexes_.clear();
    rowTables_.clear();
    vectorCache_.clear();
    stats_ = Stats{};
    std::error_code error;
    std::vector<fs::path> doomed;
    for (auto it = fs::directory_iterator(directory_, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.ends_with(".f16") || name.ends_with(".ids.json") || name.ends_with(".ids.jsonl") || name == "stats.json")
            doomed.push_back(it->path());
    }
    for (const auto& path : doomed) removeQuietly(path);
}

std::vector<std::string> EmbeddingIndex::storedMonths() {
    std::lock_guard guard(actor_);
    return listMonths();
}

std::int64_t EmbeddingIndex::generation() {
    std::lock_guard guard(actor_);
    return generation_;
}

// ---------------------------------------------------------------- inspection

std::optional<EmbeddingIndex::MonthIndex> EmbeddingIndex::monthIndex(const std::string& month) {
    std::lock_guard guard(actor_);
    try {
        return loadIndex(month);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> EmbeddingIndex::cachedMonths() {
    std::lock_guard guard(actor_);
    std::vector<std::string> months;
    for (const auto& entry : vectorCache_) months.push_back(entry.first);
    return months;
}

std::optional<EmbeddingIndex::Stats> EmbeddingIndex::stats() {
    std::lock_guard guard(actor_);
    try {
        loadStats();
    } catch (const std::exception&) {
    }
    return stats_;
}

}  // namespace vesk
