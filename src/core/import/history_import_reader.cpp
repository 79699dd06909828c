/*
 * Reads a private copy of a history database and hands out its visits in time order, in batches
 * bounded by a limit and by the UTC day. A HistorySchema holds what differs between the browsers;
 * reading turns it into a function that checks the tables, counts and prepares the query, and open
 * runs that function on the fresh copy. nextBatch then steps the one prepared statement, sending
 * rows through the decoder and the exclusion test. countApart repeats the count on a second
 * connection to the same copy. close gives up the statement, the connection and the copy, in that
 * order.
 */
#include "core/import/history_import_reader.h"

#include <cmath>
#include <set>
#include <utility>

#include <glib.h>
#include <sqlite3.h>

#include "core/import/chromium_time.h"
#include "core/import/import_files.h"
#include "core/import/sqlite_database.h"

namespace vesk {
namespace {


// Failures are thrown as SQLite errors; during open they end up as ImportError::unreadableHistory.
std::set<std::string> tableNames(SQLiteDatabase& database) {
    auto statement = database.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    std::set<std::string> names;
    for (;;) {
        int result = sqlite3_step(statement->handle());
        if (result == SQLITE_DONE) return names;
        if (result != SQLITE_ROW) throw database.error(result);
        if (auto* text = sqlite3_column_text(statement->handle(), 0)) names.insert(reinterpret_cast<const char*>(text));
    }
}

void requireTables(SQLiteDatabase& database, const char* first, const char* second, const char* detail) {
    auto names = tableNames(database);
    if (!names.contains(first) || !names.contains(second)) throw ImportError::unreadableHistory(detail);
}

// The sql needs ?1 as its lower time bound, with `from` in the unit of the browser's own time
// column. Count and read both come through here, so they are bound alike.
std::unique_ptr<SQLiteStatement> prepareBound(SQLiteDatabase& database, const std::string& sql, std::int64_t from) {
    auto statement = database.prepare(sql);
    int result = sqlite3_bind_int64(statement->handle(), 1, from);
    if (result != SQLITE_OK) throw database.error(result);
    return statement;
}

// When the progress handler interrupts a long count, the step returns neither a row nor an end,
// and the stop surfaces as the error thrown last.
std::int64_t countRows(SQLiteDatabase& database, const std::string& sql, std::int64_t from) {
    auto statement = prepareBound(database, sql, from);
    int result = sqlite3_step(statement->handle());
    if (result == SQLITE_ROW) return sqlite3_column_int64(statement->handle(), 0);
    if (result == SQLITE_DONE) return 0;
    throw database.error(result);
}

// A text column as UTF-8, invalid bytes replaced; nothing for NULL.
std::optional<std::string> textColumn(SQLiteStatement& statement, int column) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle(), column));
    if (!text) return std::nullopt;
    int length = sqlite3_column_bytes(statement.handle(), column);
    // A zero byte inside the text counts as invalid too, since the length is given, and then takes
    // the repairing path below.
    if (g_utf8_validate(text, length, nullptr)) return std::string(text, static_cast<std::size_t>(length));
    // This is a new string that belongs to the caller, hence the copy and the g_free.
    char* valid = g_utf8_make_valid(text, length);
    std::string result(valid);
    g_free(valid);
    return result;
}

// Whole seconds and the rest are converted apart: 1700000000123456 gives 1700000000 + 0.123456.
// Below zero both parts are negative, so -1500000 still gives -1.5.
Date dateFromUnixMicroseconds(std::int64_t micros) {
    return dateFromUnixSeconds(static_cast<double>(micros / 1000000) + static_cast<double>(micros % 1000000) / 1e6);
}

// Flooring first keeps the fraction positive before 1970: -1.5 splits into -2 and 0.5, which gives
// -2000000 + 500000 = -1500000. The last floor makes the result lean early, so as a lower bound it
// does not skip a visit at the date itself.
std::int64_t unixMicroseconds(Date date) {
    double t = unixSeconds(date);
    double s = std::floor(t);
    return static_cast<std::int64_t>(s) * 1000000 + static_cast<std::int64_t>(std::floor((t - s) * 1e6));
}

// Visit rows: time, address, title, transition value.
HistoryImportReader::Prepared prepareReading(SQLiteDatabase& database, const std::string& filter,
                                             const std::string& columns, const std::string& order, std::int64_t from,
                                             HistoryImportReader::Counting counting,
                                             HistoryImportReader::Decoder decode) {
    HistoryImportReader::Prepared prepared;
    // The count and the read share one filter text; a condition put into just one of them would
    // make the total disagree with the rows stepped through.
    prepared.count = "SELECT COUNT(*) " + filter;
    prepared.from = from;
    // Counting here walks the matching visits before the first batch can be read; with
    // Counting::apart the total stays 0.
    if (counting == HistoryImportReader::Counting::atOpening)
        prepared.total = countRows(database, prepared.count, from);
    prepared.statement = prepareBound(database, "SELECT " + columns + " " + filter + " ORDER BY " + order, from);
    prepared.decode = std::move(decode);
    return prepared;
}

// The count and the read each walk every visit and look its page up: a page cache of 32 MB,
// against SQLite's 2 MB, keeps a usual history's pages read once by each connection. `stopped`
// is asked as SQLite works, so it outlives the connection.
void configure(SQLiteDatabase& database, HistoryImportReader::Stopped* stopped) {
    // A negative size is in KiB, so -32768 is 32 MB. The setting affects speed alone, so its
    // result is not looked at.
    sqlite3_exec(database.handle(), "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    // Calling an empty function would throw from inside SQLite's C code, so no handler is set for
    // one.
    if (*stopped) {
        // SQLite calls back about once per 10000 steps of its virtual machine. A 1 interrupts the
        // statement under way, whose step then returns an error. The plus turns the lambda into
        // the plain function pointer that C expects, and `stopped` travels as the untyped
        // argument.
        sqlite3_progress_handler(
            database.handle(), 10000,
            +[](void* asking) { return (*static_cast<HistoryImportReader::Stopped*>(asking))() ? 1 : 0; }, stopped);
    }
}

// Visit rows read with the browser's own time and transition codes; none for a row without a time
// or an address.
HistoryImportReader::Decoder visitRows(Date (*date)(std::int64_t),
                                       std::optional<VisitTransition> (*transition)(std::int64_t)) {
    // The column numbers 0 to 3 below rely on the order given in HistorySchema::columns.
    return [date, transition](SQLiteStatement& statement) -> std::optional<ImportedVisit> {
        // A NULL time reads as 0 and is dropped by the same test.
        std::int64_t time = sqlite3_column_int64(statement.handle(), 0);
        if (time < 1) return std::nullopt;
        auto url = textColumn(statement, 1);
        if (!url) return std::nullopt;
        // A missing title becomes an empty one; only the time and the address are required.
        return ImportedVisit{std::move(*url), textColumn(statement, 2).value_or(""), date(time),
                             transition(sqlite3_column_int64(statement.handle(), 3))};
    };
}

}  // namespace

// The flag is tested before the low byte and wins over it: 0x01000001 is backForward, not typed.
// Otherwise the higher bits are masked off, so 0x30000007 is read as 7, a form. An unlisted code
// gives no transition, and visitRows keeps the visit without one.
std::optional<VisitTransition> HistoryImportReader::chromiumTransition(std::int64_t value) {
    if (value & 0x01000000) return VisitTransition::backForward;
    switch (value & 0xFF) {
    case 0: return VisitTransition::link;
    case 1:
    case 2:
    case 5:
    case 9: return VisitTransition::typed;
    case 7: return VisitTransition::form;
    case 8: return VisitTransition::reload;
    default: return std::nullopt;
    }
}

// The value is compared whole, with no flag bits to mask. Codes without a case give no transition,
// and the visit is still kept.
std::optional<VisitTransition> HistoryImportReader::firefoxTransition(std::int64_t value) {
    switch (value) {
    case 1: return VisitTransition::link;
    case 2:
    case 3: return VisitTransition::typed;
    case 9: return VisitTransition::reload;
    default: return std::nullopt;
    }
}

namespace {

// Where a browser keeps its visits, which of them are pages the user visited, and its codes for
// times and transitions. Visit rows: time, address, title, transition value.
struct HistorySchema {
    const char* visits;
    const char* pages;
    const char* otherwise;  // the error when either table is missing
    // Starts at FROM, because prepareReading puts either a COUNT or the columns in front of it,
    // and takes ?1 as its single parameter.
    const char* filter;
    const char* columns;
    const char* order;
    // The two time functions are inverses and must use the unit of the visit time column: this one
    // makes the bound for ?1, the next one decodes the rows.
    std::int64_t (*time)(Date);
    Date (*date)(std::int64_t);
    std::optional<VisitTransition> (*transition)(std::int64_t);
};

// The filter keeps visits with bit 29 (536870912) set, and compares the low byte, the same part
// chromiumTransition switches on. The id as second sort key gives visits of equal time a fixed
// order.
const HistorySchema kChromium{
    .visits = "visits",
    .pages = "urls",
    .otherwise = "It is not a Chromium history database.",
    .filter =
        "FROM visits v JOIN urls u ON u.id = v.url\n"
        "WHERE v.visit_time >= ?1\n"
        "  AND (v.transition & 536870912) != 0\n"
        "  AND (v.transition & 255) NOT IN (3, 4, 10)",
    .columns = "v.visit_time, u.url, u.title, v.transition",
    .order = "v.visit_time, v.id",
    .time = ChromiumTime::microseconds,
    .date = ChromiumTime::date,
    .transition = HistoryImportReader::chromiumTransition,
};

// Embeds, downloads and framed links are no pages the user visited, nor is an address that
// redirected (permanently, 5, or temporarily, 6): only the end of a redirect chain counts.
const HistorySchema kFirefox{
    .visits = "moz_historyvisits",
    .pages = "moz_places",
    .otherwise = "It is not a Firefox history database.",
    .filter =
        "FROM moz_historyvisits v JOIN moz_places p ON p.id = v.place_id\n"
        "WHERE v.visit_date >= ?1\n"
        "  AND v.visit_type NOT IN (4, 7, 8)\n"
        "  AND NOT EXISTS (SELECT 1 FROM moz_historyvisits r WHERE r.from_visit = v.id AND r.visit_type IN (5, 6))",
    .columns = "v.visit_date, p.url, p.title, v.visit_type",
    .order = "v.visit_date, v.id",
    .time = unixMicroseconds,
    .date = dateFromUnixMicroseconds,
    .transition = HistoryImportReader::firefoxTransition,
};

// The schema is captured by reference, so it has to outlive the returned function, as the two
// constants above do.
std::function<HistoryImportReader::Prepared(SQLiteDatabase&)> reading(const HistorySchema& schema,
                                                                      std::optional<Date> since,
                                                                      HistoryImportReader::Counting counting) {
    // Without a date the bound is 1, not 0: visitRows drops times below 1, and this way they are
    // not counted in the total either.
    std::int64_t from = since ? schema.time(*since) : 1;
    return [&schema, from, counting](SQLiteDatabase& database) {
        // Checked before anything is prepared, so that a foreign database gets the schema's own
        // message instead of an SQL error about a missing table.
        requireTables(database, schema.visits, schema.pages, schema.otherwise);
        return prepareReading(database, schema.filter, schema.columns, schema.order, from, counting,
                              visitRows(schema.date, schema.transition));
    };
}

}  // namespace

std::unique_ptr<HistoryImportReader> HistoryImportReader::chromium(const std::string& file,
                                                                   const std::string& copiesFolder,
                                                                   std::optional<Date> since, int batchLimit,
                                                                   ExclusionTest isExcluded, Stopped stopped,
                                                                   Counting counting) {
    return open(file, copiesFolder, batchLimit, std::move(isExcluded), std::move(stopped),
                reading(kChromium, since, counting));
}

std::unique_ptr<HistoryImportReader> HistoryImportReader::firefox(const std::string& file,
                                                                  const std::string& copiesFolder,
                                                                  std::optional<Date> since, int batchLimit,
                                                                  ExclusionTest isExcluded, Stopped stopped,
                                                                  Counting counting) {
    return open(file, copiesFolder, batchLimit, std::move(isExcluded), std::move(stopped),
                reading(kFirefox, since, counting));
}

// Copies, opens, configures, prepares, and only then builds the reader. Until the reader exists,
// readOrRemove deletes the copy on a failure; afterwards the reader's close does.
std::unique_ptr<HistoryImportReader> HistoryImportReader::open(const std::string& file, const std::string& copiesFolder,
                                                               int batchLimit, ExclusionTest isExcluded,
                                                               Stopped stopped, const Preparation& prepare) {
    // Outside readOrRemove on purpose of the contract: an error of the copying itself passes on
    // unchanged. It also uses `stopped` before the next line moves it away.
    DatabaseSnapshot snapshot = DatabaseSnapshot::sweepAndCopy(file, copiesFolder, stopped);
    // SQLite keeps the address of this function. On the heap it stays put while its owner moves
    // from here into the reader.
    auto asked = std::make_unique<Stopped>(std::move(stopped));
    return snapshot.readOrRemove(
        [&] {
            auto database = SQLiteDatabase::open(snapshot.database, false, false);
            configure(*database, asked.get());
            Prepared prepared = prepare(*database);
            // The reader takes its own copy of the snapshot's paths, and ownership of the
            // connection, the statement and the stop function. A plain new is needed because the
            // constructor is private.
            return std::unique_ptr<HistoryImportReader>(
                new HistoryImportReader(snapshot, std::move(database), std::move(prepared), batchLimit,
                                        std::move(isExcluded), std::move(asked)));
        },
        ImportError::unreadableHistory);
}

// Members are destroyed in reverse order of declaration: the statement, then the connection, then
// the stop function its progress handler points to. Keep that order in the class. The limit is
// raised to at least 1, since with 0 nextBatch would never step and would report the end at once.
HistoryImportReader::HistoryImportReader(DatabaseSnapshot snapshot, std::shared_ptr<SQLiteDatabase> database,
                                         Prepared prepared, int batchLimit, ExclusionTest isExcluded,
                                         std::unique_ptr<Stopped> stopped)
    : snapshot_(std::move(snapshot)),
      stopped_(std::move(stopped)),
      database_(std::move(database)),
      statement_(std::move(prepared.statement)),
      decode_(std::move(prepared.decode)),
      count_(std::move(prepared.count)),
      from_(prepared.from),
      isExcluded_(std::move(isExcluded)),
      total_(prepared.total),
      batchLimit_(std::max(batchLimit, 1)) {}

// Touches only members that nextBatch leaves alone: the copy's path, the count's text and its
// bound.
std::int64_t HistoryImportReader::countApart(const Stopped& stopped) const {
    // A local copy made before the connection, so the handler's pointer stays valid until the
    // connection is gone.
    Stopped asking = stopped;
    try {
        auto database = SQLiteDatabase::open(snapshot_.database, false, false);
        configure(*database, &asking);
        return countRows(*database, count_, from_);
    } catch (const SQLiteError& error) {
        throw ImportError::unreadableHistory(error.what());
    }
}

HistoryImportReader::~HistoryImportReader() {
    close();
}

// The statement goes before the connection it was prepared on, and the files go last, once this
// reader no longer has them open. A second call finds null pointers and just repeats the removal.
void HistoryImportReader::close() {
    statement_.reset();
    if (database_) database_->close();
    database_.reset();
    snapshot_.remove();
}

// Fills a batch until the limit, the end of the rows or the first visit of another day. Two visits
// on day 5 followed by one on day 6 give a batch of two, and the third opens the next batch.
std::optional<std::vector<ImportedVisit>> HistoryImportReader::nextBatch() {
    if (!statement_) return std::nullopt;
    std::vector<ImportedVisit> batch;
    // Days are counted from 1970 in UTC: second 86399 is day 0, second 86400 is day 1.
    auto dayOf = [](const ImportedVisit& visit) { return std::floor(unixSeconds(visit.visitedAt) / 86400); };
    std::optional<double> day;
    // The visit held back has already been decoded and tested against the exclusions, so it is not
    // tested again. It counts towards the limit: with a limit of 1 it makes up the batch alone.
    if (heldBack_) {
        day = dayOf(*heldBack_);
        batch.push_back(std::move(*heldBack_));
        heldBack_.reset();
    }
    // Dropped rows do not count towards the limit. The finished flag matters because stepping an
    // SQLite statement past its end starts it over, which would deliver the visits a second time.
    while (static_cast<int>(batch.size()) < batchLimit_ && !statement_->finished) {
        int result = sqlite3_step(statement_->handle());
        if (result == SQLITE_DONE) {
            statement_->finished = true;
            break;
        }
        if (result != SQLITE_ROW) {
            // Set before throwing, so that a later call returns nothing instead of running the
            // query again. The visits gathered in this batch are lost with the exception.
            statement_->finished = true;
            throw database_->error(result);
        }
        auto visit = decode_(*statement_);
        if (!visit) continue;
        if (isExcluded_ && isExcluded_(visit->url)) {
            ++excluded_;
            continue;
        }
        double visitDay = dayOf(*visit);
        if (day && *day != visitDay) {
            // The row has been consumed and cannot be stepped to again, so it must be kept. The
            // batch is not empty here, because `day` is set only together with a visit.
            heldBack_ = std::move(visit);
            break;
        }
        day = visitDay;
        batch.push_back(std::move(*visit));
    }
    // Excluded rows are skipped within the loop, so an empty batch means that the rows ran out,
    // not that a whole batch was excluded.
    if (batch.empty()) return std::nullopt;
    return batch;
}

}  // namespace vesk
