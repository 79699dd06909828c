#pragma once
// The index's months on disk: per UTC month an id file (JSON Lines) and a file of half-precision
// vectors, raised a generation at each rewrite. Holds the months read so far, their row tables and
// the vector files of the two months used last, and the ids refused for the rest of the run. Not
// locked: its owner runs one operation at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/dates.h"
#include "core/base/json.h"
#include "core/embeddings/embedder.h"
#include "core/embeddings/row_table.h"

namespace vesk {

class MonthFiles {
public:
    enum class Kind { visit, mark };

    struct Row {
        std::string id;  // upper-case UUID
        Kind kind = Kind::visit;
        std::string model;
        std::int64_t dimension = 0;
        Date at;
    };
    struct Ref {
        Row row;
        std::int64_t offset = 0;
    };
    struct MonthIndex {
        std::int64_t generation = 0;  // 0: the month has no usable files
        std::unordered_map<std::string, Ref> refs;
        std::int64_t superseded = 0;
    };

    using WriteWhole = std::function<void(std::string_view bytes, const std::filesystem::path& target)>;

    // Rows of more dimensions are refused as damaged.
    static constexpr std::int64_t kMaxDimension = 65536;

    // `writeWhole` writes every whole file, read at each use.
    MonthFiles(std::filesystem::path directory, const WriteWhole& writeWhole);

    // --- Formats ---
    // Whether a vector of `dimension` half floats at `offset` lies inside `available` bytes.
    static bool vectorFits(std::int64_t offset, std::int64_t dimension, std::int64_t available);
    static std::string month(Date date);  // "YYYY-MM" in UTC
    static std::string headerLine(std::int64_t generation);
    static std::string line(const Ref& ref);
    // Appends to the file (created 0600) and answers the offset at which `bytes` begin; with
    // `line`, a line feed goes first when the file does not end with one. Throws FileError.
    static std::int64_t append(std::string_view bytes, const std::filesystem::path& file, bool line);
    static std::int64_t size(const std::filesystem::path& file);
    // A whole number as the index's files hold one: an integer, or a float without a fraction.
    static std::optional<std::int64_t> integer(const Json* value);

    // --- Months ---
    // The month keys on disk and in memory, ascending; throws when the folder cannot be listed.
    std::vector<std::string> list();
    // The month as read before, else from its files, without the rows of refused ids.
    MonthIndex& load(const std::string& month);
    // The month's index, or nothing when it cannot be read.
    MonthIndex* readable(const std::string& month);
    // The month as read before, else from its files with every row, refused ones too.
    MonthIndex& loadWithRefused(const std::string& month);
    // Built on first use; dropped whenever the month's rows change, while a question may still hold it.
    std::shared_ptr<const RowTable> rowTable(const std::string& month, const MonthIndex& index);
    // The month's vector file, kept among the two used last.
    std::shared_ptr<std::string> vectors(const std::string& month, std::int64_t generation);
    bool cached(const std::string& month) const;
    std::vector<std::string> cachedMonths() const;  // least recent first
    std::optional<Vector> readVector(const std::string& month, const Ref& ref, std::int64_t generation);

    // --- Changes ---
    // The month's files begun at generation 1 when it has none.
    void start(const std::string& month, MonthIndex& index);
    // Appends the row's vector (`half` bytes) and its line, replacing a row of the same id.
    void add(const std::string& month, MonthIndex& index, Row row, const std::string& half);
    // Whether so many rows were replaced that the month should be written again without them.
    static bool dueForCompaction(const MonthIndex& index);
    // Writes the month again at the next generation without the rows of `removing`.
    void compact(const std::string& month, const std::set<std::string>& removing);
    void refuse(const std::set<std::string>& ids) { refused_.insert(ids.begin(), ids.end()); }
    bool refused(const std::string& id) const { return refused_.contains(id); }
    // Forgets every month read and deletes every month's files; the refused ids stay refused.
    void removeAll();

private:
    std::filesystem::path idFile(const std::string& month) const;
    std::filesystem::path vectorFile(const std::string& month, std::int64_t generation) const;
    MonthIndex read(const std::string& month);
    MonthIndex migrateLegacy(const std::string& month);
    void writeGeneration(const std::string& month, const MonthIndex& index, std::string data, std::int64_t generation);
    void removeGenerations(const std::string& month, std::optional<std::int64_t> except);
    void keepCached(const std::string& month, std::shared_ptr<std::string> bytes);
    void forgetCached(const std::string& month);

    std::filesystem::path directory_;
    const WriteWhole& writeWhole_;
    std::map<std::string, MonthIndex> indexes_;
    std::map<std::string, std::shared_ptr<const RowTable>> rowTables_;
    std::vector<std::pair<std::string, std::shared_ptr<std::string>>> vectorCache_;  // most recent last
    std::set<std::string> refused_;
};

}  // namespace vesk
