/*
 * Places parsed session records into project folders and produces the sorted list of projects. The
 * assemble step first turns imports into projects, then gives each record a folder, a containing
 * import weighing before the path filter's verdict, and finally finishes and sorts the result.
 * Records reach it with a session already built from log header and titles, whose folder-dependent
 * fields it fills in. Projects are keyed by composed path while they are gathered, so spellings
 * that compose alike meet in one project.
 */
#include "core/sessions/project_assembler.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>

#include "core/localfile/path_normalizer.h"
#include "core/sessions/session_text.h"

namespace vesk {
namespace {

namespace paths = PathNormalizer;

AgentProject emptyProject(const std::string& path) {
    AgentProject project;
    project.path = path;
    project.name = paths::lastComponent(path);
    project.isAvailable = true;
    return project;
}

bool sessionOrder(const AgentSession& a, const AgentSession& b) {
    if (a.modifiedAt != b.modifiedAt) return a.modifiedAt > b.modifiedAt;
    return a.id() < b.id();
}

// Keeps one session per id. The newer of two copies wins and takes the older one's place; with
// equal times the copy added first stays. The list is unsorted until finish runs.
void addSession(AgentProject& project, AgentSession session) {
    auto id = session.id();
    for (auto& held : project.sessions) {
        if (held.id() != id) continue;
        if (held.modifiedAt < session.modifiedAt) held = std::move(session);
        return;
    }
    project.sessions.push_back(std::move(session));
}

void finish(AgentProject& project) {
    // Sorting comes first because the newest session is read from the front below.
    std::sort(project.sessions.begin(), project.sessions.end(), sessionOrder);
    std::set<std::string> checkouts;
    for (const auto& session : project.sessions) {
        if (session.checkout) checkouts.insert(*session.checkout);
    }
    project.checkouts.assign(checkouts.begin(), checkouts.end());
    // The set removes repeats but orders by bytes, so the list is sorted again by the path order
    // used for projects.
    std::sort(project.checkouts.begin(), project.checkouts.end(),
              [](const std::string& a, const std::string& b) { return paths::ascending(a, b); });
    // The import date counts as activity: a project imported in May whose newest session is from
    // March is dated May. With neither, the date is distantPast.
    Date latest = project.importedAt.value_or(distantPast());
    if (!project.sessions.empty()) latest = std::max(latest, project.sessions.front().modifiedAt);
    project.modifiedAt = latest;
    std::optional<Date> first = project.importedAt;
    for (const auto& session : project.sessions) {
        // A session without a start time counts from its last change, so it can still set the
        // earliest activity.
        Date start = session.startedAt.value_or(session.modifiedAt);
        if (!first || start < *first) first = start;
    }
    project.firstActivity = first;
}

}  // namespace

bool ProjectPathFilter::allows(std::string_view path) const {
    // Imports are tested before any exclusion, which is how a hidden or temporary folder becomes
    // allowed once imported.
    for (const auto& root : importedRoots) {
        if (paths::contains(root, path)) return true;
    }
    if (path == "/" || paths::composed(path) == paths::composed(home) || !path.starts_with('/')) return false;
    // With home "/tmp/u", the root "/tmp" is skipped for "/tmp/u/work" but still refuses
    // "/tmp/other". The "/tmp/u/Library" root does not contain home, so it keeps applying.
    const bool inHome = paths::contains(home, path);
    for (const auto& root : excludedRoots) {
        // A home inside a temporary folder keeps its own folders.
        if (inHome && paths::contains(root, home)) continue;
        if (paths::contains(root, path)) return false;
    }
    if (!inHome) return true;
    auto rest = paths::relative(path, home);
    // Only the first component below home is tested: ".config/x" is refused, "work/.cache" is
    // allowed.
    return !rest.starts_with('.');
}

ProjectPathFilter ProjectPathFilter::standard(std::string_view home, const std::vector<std::string>& extraRoots,
                                              const std::vector<std::string>& temporaryRoots) {
    ProjectPathFilter filter;
    filter.home = paths::normalize(home);
    filter.excludedRoots = temporaryRoots;
    filter.excludedRoots.push_back(filter.home + "/Library");
    for (const auto& root : extraRoots) filter.excludedRoots.push_back(paths::normalize(root));
    return filter;
}

std::vector<std::string> ProjectPathFilter::temporaryRoots() {
    std::set<std::string> roots{"/tmp", "/var/tmp", "/dev/shm", "/run/user"};
    const char* tmpdir = std::getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    if (tmpdir && *tmpdir) {
        roots.insert(paths::standardize(tmpdir));
        roots.insert(paths::normalize(tmpdir));
    }
    return {roots.begin(), roots.end()};
}

std::optional<std::string> ProjectPathFilter::relative(std::string_view path, std::string_view root) {
    auto rest = paths::relative(path, root);
    if (rest.empty()) return std::nullopt;
    return rest;
}

namespace ProjectAssembler {

std::string untitled(Date date) {
    std::string text = "Untitled session \u00B7 ";
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::getDefault();
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // If ICU has no pattern data for the locale, the title is the prefix without a date.
    if (U_FAILURE(status)) return text;
    // The skeleton names the fields and the locale decides their order, such as "Mar 1" or "1
    // Mar". ICU calls do nothing once status holds a failure, so one check after the formatter
    // covers both steps.
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMd"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return text;
    icu::UnicodeString formatted;
    // UDate counts milliseconds, hence the factor of 1000. The UTF-8 conversion then appends to
    // the prefix.
    format.format(static_cast<UDate>(unixSeconds(date) * 1000.0), formatted);
    formatted.toUTF8String(text);
    return text;
}

AgentSession session(AgentProvider provider, const SessionLogHeader& header, const SessionLogTitles& titles,
                     const std::optional<std::string>& threadName, Date modifiedAt, const std::string& filePath) {
    AgentSession result;
    std::optional<std::string> chosen;
    // A thread name counts for codex sessions only; for another provider it is ignored and the
    // log's own titles decide.
    if (provider == AgentProvider::codex && threadName) {
        chosen = threadName;
        result.titleSource = SessionTitleSource::threadName;
    } else if (titles.custom) {
        chosen = titles.custom;
        result.titleSource = SessionTitleSource::custom;
    } else if (titles.generated) {
        chosen = titles.generated;
        result.titleSource = SessionTitleSource::generated;
    } else if (titles.summary) {
        chosen = titles.summary;
        result.titleSource = SessionTitleSource::summary;
    }
    if (chosen) {
        // Stored titles are reduced to plain text and cut at 120, whereas the first line below is
        // taken as the header holds it.
        result.title = SessionText::truncate(SessionText::plain(*chosen), 120);
    } else if (header.firstLine) {
        result.title = *header.firstLine;
        result.titleSource = SessionTitleSource::firstMessage;
    } else {
        result.title = untitled(header.startedAt.value_or(modifiedAt));
        result.titleSource = SessionTitleSource::untitled;
    }
    result.provider = provider;
    result.sessionID = header.sessionID;
    result.preview = header.firstMessage;
    result.modifiedAt = modifiedAt;
    result.filePath = filePath;
    result.cwd = header.cwd;
    result.startedAt = header.startedAt;
    // Provisional: assemble overwrites this and cwd from the record, and sets checkout and
    // subpath.
    result.workingDirectoryExists = true;
    return result;
}

void sortProjects(std::vector<AgentProject>& projects) {
    std::stable_sort(projects.begin(), projects.end(), [](const AgentProject& a, const AgentProject& b) {
        if (a.modifiedAt != b.modifiedAt) return a.modifiedAt > b.modifiedAt;
        return paths::ascending(a.path, b.path);
    });
}

std::vector<AgentProject> assemble(const std::vector<Record>& records, ProjectPathFilter filter,
                                   const std::vector<ProjectImport>& imports, std::vector<std::string>* leftOut) {
    std::set<std::string> dropped;
    std::vector<std::string> roots;
    // The roots stay parallel to the imports, so an index serves for both. The filter is a
    // by-value copy, so the caller's keeps its own imported roots.
    for (const auto& entry : imports) roots.push_back(paths::normalize(entry.path));
    filter.importedRoots = roots;

    // Collected over all records before any is placed, so the checkout chosen for a repository
    // does not depend on record order.
    std::map<std::string, std::set<std::string>> checkoutsByRepository;
    for (const auto& record : records) {
        if (record.location) checkoutsByRepository[record.location->commonDirectory].insert(record.location->toplevel);
    }
    // Prefers the main checkout; if that is unknown or not allowed, takes the first allowed
    // checkout in path order, so a repository's sessions agree on one folder. Returns nothing when
    // no checkout is allowed.
    auto repositoryPath = [&](const GitLocation& location) -> std::optional<std::string> {
        if (auto main = location.mainCheckout(); main && filter.allows(*main)) return main;
        std::optional<std::string> smallest;
        for (const auto& toplevel : checkoutsByRepository[location.commonDirectory]) {
            if (filter.allows(toplevel) && (!smallest || paths::ascending(toplevel, *smallest))) smallest = toplevel;
        }
        return smallest;
    };

    std::map<std::string, AgentProject> projects;  // by composed path
    for (std::size_t i = 0; i < imports.size(); ++i) {
        auto key = paths::composed(roots[i]);
        // When two imports name the same folder, the first one's date is kept.
        if (projects.contains(key)) continue;
        AgentProject project = emptyProject(roots[i]);
        project.modifiedAt = imports[i].importedAt.value_or(distantPast());
        project.firstActivity = imports[i].importedAt;
        project.importedAt = imports[i].importedAt;
        project.isImported = true;
        projects.emplace(key, std::move(project));
    }

    for (const auto& record : records) {
        std::optional<std::string> candidate;
        bool repositorySession = false;
        if (record.location) candidate = repositoryPath(*record.location);
        if (candidate) {
            repositorySession = true;
        } else if (filter.allows(record.cwd)) {
            candidate = record.cwd;
        }

        // Finds the deepest import around the working folder: with "/work" and "/work/app"
        // imported, "/work/app/src" belongs to "/work/app".
        const std::string* containing = nullptr;
        std::size_t containingLength = 0;
        for (const auto& root : roots) {
            std::size_t length = paths::composed(root).size();
            if (paths::contains(root, record.cwd) && (!containing || length > containingLength)) {
                containing = &root;
                containingLength = length;
            }
        }

        std::string folder;
        if (containing) {
            // A repository strictly below the import keeps its own project: import "/work" and
            // repository "/work/app" give "/work/app". Otherwise the import takes the session and
            // no checkout is recorded, as when only "/work/app/src" is imported.
            if (repositorySession && ProjectPathFilter::relative(*candidate, *containing)) {
                folder = *candidate;
            } else {
                folder = *containing;
                repositorySession = false;
            }
        } else if (candidate) {
            folder = *candidate;
        } else {
            dropped.insert(record.cwd);
            continue;
        }

        AgentSession session = record.session;
        session.cwd = record.cwd;
        session.workingDirectoryExists = record.cwdExists;
        // A checkout is noted only when it differs from the project folder. For project "/src/app"
        // and working folder "/src/app-fix/lib", checkout is "/src/app-fix" and subpath is "lib".
        if (repositorySession && paths::composed(record.location->toplevel) != paths::composed(folder)) {
            session.checkout = record.location->toplevel;
        }
        session.subpath = ProjectPathFilter::relative(record.cwd, session.checkout.value_or(folder));

        auto key = paths::composed(folder);
        auto it = projects.find(key);
        if (it == projects.end()) it = projects.emplace(key, emptyProject(folder)).first;
        addSession(it->second, std::move(session));
    }

    std::vector<AgentProject> result;
    result.reserve(projects.size());
    // Finishing must precede sortProjects, which compares the modifiedAt computed there.
    for (auto& [key, project] : projects) {
        finish(project);
        result.push_back(std::move(project));
    }
    sortProjects(result);
    if (leftOut) leftOut->assign(dropped.begin(), dropped.end());
    return result;
}

}  // namespace ProjectAssembler
}  // namespace vesk
