/*
 * Turns projects, areas, threads and the rows of agents at work into the nodes and scene of the
 * projects map, and handles pointing, moving and dragging on it. A change in a source schedules
 * rebuild(), which gathers the facts of each project and hands them to layout(). That computes
 * rectangles on a worker unless the same input is already laid out or under way, and finished()
 * passes the result to publish(), which sets the observable values. Dragging works on the
 * published scene and ends in a move stored through the areas model or in a spring back.
 */
#include "core/projectmap/project_map_model.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <regex>
#include <set>

#include "core/areas/project_areas_model.h"
#include "core/atwork/at_work_wording.h"
#include "core/projectmap/projects_workspace.h"
#include "core/projects/project_library.h"
#include "core/seals/seal_book.h"
#include "core/threads/agent_hub.h"

namespace vesk {

namespace {

using Kind = AtWorkRow::State::Kind;

// Squared, so thresholds compared with it are squared as well.
double distance2(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Relies on the order of MapTier's values: the lowest wins when nodes overlap under a point. An
// unknown tier counts as a label.
int tierOrder(std::optional<MapTier> tier) { return static_cast<int>(tier.value_or(MapTier::label)); }

}  // namespace

// The negative insets let a point slightly outside a frame still count; where two grown frames
// overlap, the earlier area wins. The pointer leads into `areas` and lasts no longer than this
// scene's list.
const MapScene::Area* MapScene::area(Point point) const {
    for (const auto& each : areas)
        if (each.frame.insetBy(-10, -6).contains(point)) return &each;
    return nullptr;
}

// The width the sign beside a status text adds to the text's own; 0 where nothing is added.
double MapMetrics::statusGlyph(const std::optional<ProjectLive>& live) {
    if (!live) return 0;
    switch (live->kind) {
        case ProjectLive::Kind::running: return 16;
        case ProjectLive::Kind::quiet: return 14;
        case ProjectLive::Kind::needsYou: return 0;
        case ProjectLive::Kind::done: return 16;
        case ProjectLive::Kind::failed:
        case ProjectLive::Kind::stopped: return 9;
    }
    return 0;
}

Size MapMetrics::size(const ProjectNode& node, const std::string& liveStatus, TextMeasure& measure) {
    switch (node.tier) {
        case MapTier::lit: {
            // The wider of the two lines decides. Content of 100 gives 161, raised to 168; 150
            // gives 211; past 179 the node stays at 240 and the text has to fit in that.
            double content = std::max(measure.width(liveStatus, MapFont::status) + statusGlyph(node.live),
                                      measure.width(node.name, MapFont::litName));
            return {std::clamp(std::round(content + 49 + 12), 168.0, 240.0), ProjectMapLayout::litHeight};
        }
        case MapTier::card:
            // Name and age stand side by side, so both add up: a name of 80 and an age of 30 give
            // 80 + 31 + 7 + 30 + 10 = 158.
            return {std::round(measure.width(node.name, MapFont::cardName) + 31 + 7 + measure.width(node.age, MapFont::small) + 10),
                    ProjectMapLayout::cardHeight};
        case MapTier::label:
            return {std::round(measure.width(node.name, MapFont::label) + 13), ProjectMapLayout::labelHeight};
    }
    return {};
}

// Whole units are cut off, not rounded: 119 seconds are "1 min" and 7199 seconds "1 h". A date
// ahead of now has a negative age and reads "now". From 28 days on the calendar date is shown
// instead.
std::string ProjectAge::shortForm(Date date, Date now) {
    // distantPast() stands for no known date; callers test for the empty text.
    if (date == distantPast()) return "";
    double age = (now - date).count();
    if (age < 60) return "now";
    if (age < 3600) return std::to_string(static_cast<long long>(age / 60)) + " min";
    if (age < 86400) return std::to_string(static_cast<long long>(age / 3600)) + " h";
    if (age < 604800) return std::to_string(static_cast<long long>(age / 86400)) + " d";
    if (age < 2419200) return std::to_string(static_cast<long long>(age / 604800)) + " wk";
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto local = [](Date when) {
        // floor rather than a plain cast, which would round a fractional time before 1970 up to
        // the next second.
        std::time_t seconds = static_cast<std::time_t>(std::floor(unixSeconds(when)));
        std::tm parts{};
        localtime_r(&seconds, &parts);
        return parts;
    };
    std::tm then = local(date), current = local(now);
    std::string text = std::string(kMonths[then.tm_mon]) + " " + std::to_string(then.tm_mday);
    // Both years are taken in local time, so the year appears as soon as the local calendar
    // differs, even if only weeks have passed.
    if (then.tm_year != current.tm_year) text += ", " + std::to_string(then.tm_year + 1900);
    return text;
}

ProjectMapModel::ProjectMapModel(ProjectMapServices services, std::shared_ptr<TextMeasure> measure,
                                 std::function<Date()> now)
    : services_(services), measure_(std::move(measure)), now_(std::move(now)) {
    ProjectsWorkspace& workspace = services.workspace;
    auto workspaceAlive = workspace.lifetime();
    // The name lookup holds a reference to the workspace, so it first asks the workspace's
    // lifetime and gives an empty name once that is over.
    tray_ = std::make_unique<AtWorkModel>(services.hub, [&workspace, workspaceAlive](const AgentThread& thread) {
        return workspaceAlive.isOver() ? std::string() : workspace.destinationName(thread);
    });
    // The sources only schedule, so a burst of changes doesn't run a rebuild inside each
    // notification.
    auto later = [this] { schedule(); };
    observations_ += services.library.projects.observe(later);
    observations_ += services.library.availableProjectIDs.observe(later);
    observations_ += services.areas.file.observe(later);
    // tray_ has to exist by now, as its rows are both observed here and read by the rebuild below.
    observations_ += tray_->rows.observe(later);
    observations_ += services.hub.threads.observe(later);
    // Run at once, without the delay, so nodes' facts are gathered from the start; the first scene
    // follows when the worker is done.
    rebuild();
}

ProjectMapModel::~ProjectMapModel() {
    // The observers hold a bare `this`, so they are cut before the members they would reach begin
    // to go.
    observations_.cut();
}

void ProjectMapModel::schedule() {
    pending_.once(kRebuildDelay, life_.guard([this] { rebuild(); }));
}

// Translates a row into the fewer states the map shows. `thread` may be null when the row's thread
// wasn't found; then only the question text is lost.
ProjectLive ProjectMapModel::live(const AtWorkRow& row, const AgentThread* thread) {
    ProjectLive result;
    const auto& state = row.state;
    switch (state.kind) {
        case Kind::running: result = {ProjectLive::Kind::running, row.startedAt, state.step}; break;
        // The map has no state for starting, so it counts as running with a fixed step text.
        case Kind::starting: result = {ProjectLive::Kind::running, row.startedAt, "Starting"}; break;
        case Kind::quiet: result = {ProjectLive::Kind::quiet, row.startedAt}; break;
        case Kind::needsYou:
            result.kind = ProjectLive::Kind::needsYou;
            result.question = thread ? question(*thread) : std::nullopt;
            // Waiting without an open question means waiting for an approval; status() and
            // accessibility() choose their words by this.
            result.approval = state.questions == 0;
            break;
        case Kind::done:
            result.kind = ProjectLive::Kind::done;
            result.files = state.files;
            result.failedSteps = state.failedSteps;
            break;
        case Kind::failed:
            result.kind = ProjectLive::Kind::failed;
            result.reason = state.reason;
            break;
        case Kind::stopped: result.kind = ProjectLive::Kind::stopped; break;
        // The map's own rows come from threads; a held task has none.
        case Kind::waitingForNetwork:
            result.kind = ProjectLive::Kind::stopped;
            break;
    }
    return result;
}

// The text is also measured by nodeSize(), so a change in it can widen a lit node and cause a new
// layout.
std::string ProjectMapModel::status(const std::optional<ProjectLive>& live, Date now) {
    if (!live) return "";
    switch (live->kind) {
        case ProjectLive::Kind::running:
            return "Running \u00B7 " + AtWorkModel::elapsed(std::max((now - live->since).count(), 600.0));
        case ProjectLive::Kind::quiet: return "No activity for 1 min";
        case ProjectLive::Kind::needsYou: return live->approval ? "Needs your approval" : "Needs your answer";
        case ProjectLive::Kind::done:
            return "Done" + AtWorkRowView::endedDetails(AtWorkRow::State::doneWith(live->files, live->failedSteps));
        case ProjectLive::Kind::failed: return "Failed";
        case ProjectLive::Kind::stopped: return "Stopped";
    }
    return "";
}

// Finds the text the agent asked, in the last turn only. The call's input is searched with a
// pattern instead of being parsed, so it need not be complete JSON; the question's closing quote
// must be there, though.
std::optional<std::string> ProjectMapModel::question(const AgentThread& thread) {
    if (thread.turns.empty()) return std::nullopt;
    const ToolCall* last = nullptr;
    // No early exit: a later question in the same turn replaces an earlier one.
    for (const auto& item : thread.turns.back().items)
        if (const auto* call = item.toolCall(); call && call->name == AtWorkModel::kQuestionTool) last = call;
    if (!last) return std::nullopt;
    static const std::regex pattern(R"re("question"\s*:\s*"((?:[^"\\]|\\.)*)")re");
    std::smatch match;
    if (!std::regex_search(last->inputPreview, match, pattern)) return std::nullopt;
    std::string text = match.str(0);
    // The first colon is the one after the key, as the key itself has none; colons within the
    // question stay. From "question": "Use \"x\"?" this leaves the quoted value, which loses its
    // outer quotes below and ends as Use "x"?
    text = text.substr(text.find(':') + 1);
    std::size_t start = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
    text = text.substr(start, end - start + 1);
    if (text.size() < 2) return std::nullopt;
    text = text.substr(1, text.size() - 2);
    std::string unescaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only an escaped quote is undone. Other escapes, such as \n, stay as the two characters
        // they are.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            unescaped += '"';
            ++i;
        } else {
            unescaped += text[i];
        }
    }
    return unescaped;
}

// Widths are cached by font and text, as the same text differs between fonts. They are rounded up,
// 41.2 to 42, so a text isn't given less room than it was measured at.
double ProjectMapModel::measured(std::string_view text, MapFont font) {
    std::string key = std::to_string(static_cast<int>(font)) + "|" + std::string(text);
    if (auto found = widths_.find(key); found != widths_.end()) return found->second;
    double width = std::ceil(measure_->width(text, font));
    // Ages and statuses keep bringing new texts, so the cache is emptied as a whole once it grows
    // past 4000 entries. Losing it costs only measuring again.
    if (widths_.size() > 4000) widths_.clear();
    widths_[key] = width;
    return width;
}

// Lets MapMetrics::size, which knows only TextMeasure, go through this model's cache. The adapter
// refers to the model and lives for this one call.
Size ProjectMapModel::nodeSize(const ProjectNode& node, Date now) {
    // Measured through the cache.
    struct Cached : TextMeasure {
        ProjectMapModel& model;
        explicit Cached(ProjectMapModel& m) : model(m) {}
        double width(std::string_view text, MapFont font) override { return model.measured(text, font); }
    } cached(*this);
    return MapMetrics::size(node, status(node.live, now), cached);
}

// Gathers the facts of each project afresh from the sources and passes them to layout(). It can be
// called directly or by the timer, and does not change the scene itself.
void ProjectMapModel::rebuild() {
    // This run covers whatever a waiting one would have done.
    pending_.cancel();
    Date now = now_();
    ProjectLibrary& library = services_.library;
    const AreasFile& file = services_.areas.file.get();
    std::vector<AgentProject> projects = services_.areas.mapProjects();

    struct LiveEntry {
        AtWorkRow row;
        // Points into the hub's current thread list, so it must not be kept beyond this call.
        const AgentThread* thread = nullptr;
    };
    std::map<std::string, LiveEntry> liveByProject;
    Counts tally;
    const auto& threads = services_.hub.threads.get();
    for (const auto& row : tray_->rows.get()) {
        // Counted before the project check below, so rows of unknown projects and further rows of
        // one project are in the totals.
        if (row.state.isAtWork()) ++tally.atWork;
        if (row.state.kind == Kind::needsYou) ++tally.waiting;
        auto project = library.projectID(row.projectKey);
        // The first row of a project stands for it on the map; the tray's order decides which that
        // is.
        if (!project || liveByProject.contains(*project)) continue;
        auto thread = std::find_if(threads.begin(), threads.end(), [&](const AgentThread& t) { return t.id == row.id; });
        liveByProject[*project] = {row, thread == threads.end() ? nullptr : &*thread};
    }
    counts.set(tally);
    std::map<std::string, int> events;
    // Only projects with a live row have an entry here.
    for (const auto& [id, entry] : liveByProject) events[id] = entry.row.eventCount;
    activityEvents.set(std::move(events));

    std::set<std::string> cards;
    for (const auto& project : projects) {
        // Up to 16 cards, given in the order of `projects`. Live projects are passed over and use
        // up none of them, as they are lit anyway.
        if (cards.size() >= 16) break;
        // 604800 seconds are a week: a project changed later than that ago is a card, others stay
        // labels.
        if (!liveByProject.contains(project.path) && (now - project.modifiedAt).count() < 604800) cards.insert(project.path);
    }
    std::set<std::string> placed;
    for (const auto& area : file.areas) placed.insert(area.projectIDs.begin(), area.projectIDs.end());
    std::map<std::string, std::vector<const AgentThread*>> threadsByProject;
    for (const auto& thread : threads) {
        // Page threads count neither for the last thread nor for the number of sessions.
        if (thread.kind == AgentThread::Kind::page) continue;
        if (auto project = library.projectID(thread.projectPath)) threadsByProject[*project].push_back(&thread);
    }

    std::map<std::string, ProjectNode> built;
    for (const auto& project : projects) {
        ProjectNode node;
        node.id = node.path = project.path;
        node.name = project.name;
        auto live = liveByProject.find(project.path);
        // Live work comes first, then a recent card or the route's target, which becomes a card
        // however old it is.
        node.tier = live != liveByProject.end() ? MapTier::lit
                    : cards.contains(project.path) || routeTarget == project.path ? MapTier::card
                                                                                  : MapTier::label;
        // Once there are areas, a project in none of them is a plain label, even if it is live or
        // the route's target. layout() sizes such projects as labels too.
        if (!file.areas.empty() && !placed.contains(project.path)) node.tier = MapTier::label;
        const auto& own = threadsByProject[project.path];
        // The front is taken as the latest, for threads and sessions alike; this relies on the
        // lists' order.
        const AgentThread* latest = own.empty() ? nullptr : own.front();
        const AgentSession* session = project.sessions.empty() ? nullptr : &project.sessions.front();
        // On equal times the thread's title wins over the session's.
        if (latest && (!session || latest->updatedAt >= session->modifiedAt)) node.lastThread = latest->title;
        else if (session) node.lastThread = session->title;
        node.pigment = services_.workspace.projectSeals().pigment(node.id);
        node.lastActivity = project.modifiedAt;
        node.age = ProjectAge::shortForm(project.modifiedAt, now);
        // The larger number, not the sum, since one piece of work can be both a thread and a
        // session: 5 sessions and 3 threads give 5.
        node.sessionCount = static_cast<int>(std::max(project.sessions.size(), own.size()));
        for (const auto& area : file.areas) {
            if (std::find(area.projectIDs.begin(), area.projectIDs.end(), project.path) != area.projectIDs.end()) {
                node.areaID = area.id;
                // A project listed in two areas belongs to the first.
                break;
            }
        }
        if (live != liveByProject.end()) {
            const auto& [row, thread] = live->second;
            node.live = ProjectMapModel::live(row, thread);
            node.liveThread = row.id;
            node.liveTitle = row.title;
            if (thread) {
                bool edits = !thread->turns.empty() && thread->turns.back().access == AgentAccess::projectWrite;
                node.liveAgent = std::string(thread->provider == AgentProvider::claude ? "Claude Code" : "Codex") +
                                 " \u00B7 " + (edits ? "can edit" : "read only");
                const auto& runs = services_.hub.runs.get();
                auto run = runs.find(thread->id);
                const std::vector<TranscriptItem>* items =
                    run != runs.end() && run->second ? &run->second->items.get()
                    : thread->turns.empty()          ? nullptr
                                                     : &thread->turns.back().items;
                // Counts tool calls that are no longer running, whatever their outcome.
                if (items)
                    for (const auto& item : *items)
                        if (const auto* call = item.toolCall(); call && call->status != ToolCall::Status::running)
                            ++node.completedSteps;
            }
        }
        // The key is still intact here: std::move is a cast, and the node is emptied by the
        // assignment, after the key was looked up.
        built[node.id] = std::move(node);
    }
    layout(std::move(built), projects, file);
}

// Reduces the nodes to what affects their places, compares that with the last input and the one
// under way, and starts the worker only for something new. Facts that leave the sizes alone
// therefore reach the map without a new layout.
void ProjectMapModel::layout(std::map<std::string, ProjectNode> built, const std::vector<AgentProject>& projects,
                             const AreasFile& file) {
    Date now = now_();
    std::map<std::string, MapNodeInput> nodeInputs;
    for (const auto& [id, node] : built)
        nodeInputs[id] = MapNodeInput{id, node.tier, nodeSize(node, now), node.live && node.live->isWorking()};
    std::map<std::string, std::size_t> rank;
    for (std::size_t i = 0; i < projects.size(); ++i) rank.try_emplace(projects[i].path, i);
    // Puts lit nodes, cards and labels in the order of their tiers, and equals in the order of the
    // project list. A fixed order matters because the inputs are compared as a whole.
    auto sorted = [&](std::vector<MapNodeInput> list) {
        std::stable_sort(list.begin(), list.end(), [&](const MapNodeInput& a, const MapNodeInput& b) {
            if (a.tier != b.tier) return a.tier < b.tier;
            auto ra = rank.find(a.id), rb = rank.find(b.id);
            return (ra == rank.end() ? 0 : ra->second) < (rb == rank.end() ? 0 : rb->second);
        });
        return list;
    };
    // Kept before the early returns below: a layout under way publishes these nodes when it
    // finishes, so it shows the newest facts, not those it was started with.
    latestBuilt_ = built;

    LayoutInput input;
    // What finished() needs to label an area but the worker doesn't; looked up by the area's id.
    areaFacts_.clear();
    if (!file.areas.empty()) {
        input.isField = false;
        input.file = file;
        std::set<std::string> listed;
        for (const auto& area : file.areas) {
            std::vector<MapNodeInput> members;
            for (const auto& id : area.projectIDs) {
                // Noted before the check below, so an id counts as listed whether or not its
                // project is known.
                listed.insert(id);
                // An area may still name a project the list no longer has; it gets no node and
                // isn't counted.
                if (!rank.contains(id)) continue;
                if (auto known = nodeInputs.find(id); known != nodeInputs.end()) members.push_back(known->second);
            }
            int count = 0;
            for (const auto& id : area.projectIDs) count += rank.contains(id);
            // The name is followed by the count after a gap of 7. landingSlot() later keeps this
            // whole width free.
            double nameWidth = measured(area.name, MapFont::areaName) + 7 + measured(std::to_string(count), MapFont::small);
            input.areas.push_back({area.id, nameWidth, sorted(std::move(members))});
            areaFacts_[area.id] = {area.name, count, area.washIndex};
        }
        for (const auto& project : projects) {
            if (listed.contains(project.path) || !built.contains(project.path)) continue;
            ProjectNode label = built.at(project.path);
            // Carries neither age nor live state and has the label tier, so the size is that of a
            // bare label.
            ProjectNode reduced{label.id, label.name, label.path, MapTier::label};
            reduced.pigment = label.pigment;
            reduced.lastActivity = label.lastActivity;
            input.unplaced.push_back({label.id, MapTier::label, MapMetrics::size(reduced, "", *measure_), false});
        }
    } else {
        std::vector<MapNodeInput> all;
        for (const auto& project : projects)
            if (auto known = nodeInputs.find(project.path); known != nodeInputs.end()) all.push_back(known->second);
        input.field = sorted(std::move(all));
    }

    // Same places, perhaps new facts, such as an age that reads differently but is as wide. The
    // nodes are published with the current scene and no work is started.
    if (laidOut_ && input == *laidOut_) {
        std::vector<std::string> added = justAdded.get();
        publish(std::move(built), scene.get(), std::move(added));
        return;
    }
    // The same layout is already being computed and will pick up latestBuilt_ when it is done.
    if (inFlight_ && input == *inFlight_) return;
    // Makes the results of earlier runs stale; finished() drops them by this number.
    std::uint64_t generation = generation_.next();
    inFlight_ = input;
    // The work uses only its own copy of the input and touches nothing of the model. The second
    // function takes the pair and brings it back to finished().
    worker_.async(
        [input] {
            MapScene next;
            std::optional<ProjectMapLayout::Result> result;
            // Without areas the scene is filled here and `result` stays empty, which is how
            // finished() tells the two cases apart.
            if (input.isField) {
                auto field = ProjectMapLayout::field(input.field, ProjectMapLayout::baseCanvas.width, kMinimumFieldHeight);
                next.canvas = field.canvas;
                next.rects = std::move(field.nodes);
            } else {
                result = ProjectMapLayout::layout(input.areas, input.file, input.unplaced);
            }
            return std::make_pair(std::move(next), std::move(result));
        },
        life_.guard([this, generation, input](std::pair<MapScene, std::optional<ProjectMapLayout::Result>> done) {
            finished(generation, input, std::move(done.first), std::move(done.second));
        }));
}

void ProjectMapModel::finished(std::uint64_t generation, LayoutInput input, MapScene next,
                               std::optional<ProjectMapLayout::Result> result) {
    // A stale result leaves inFlight_ alone, as that now describes a newer run.
    if (!generation_.isCurrent(generation)) return;
    inFlight_.reset();
    // Set before publishing, so a rebuild that follows from the published values finds this input
    // already laid out.
    laidOut_ = input;
    if (!result) {
        publish(latestBuilt_, std::move(next), {});
        return;
    }
    next.isField = false;
    next.canvas = result->canvas;
    // Keeps the order of the input, which publish() turns into the reading order of the areas.
    for (const auto& wanted : input.areas) {
        MapScene::Area area{wanted.id};
        area.nameWidth = wanted.nameWidth;
        if (auto facts = areaFacts_.find(wanted.id); facts != areaFacts_.end()) {
            area.name = facts->second.name;
            area.count = facts->second.count;
            area.washIndex = facts->second.washIndex;
        }
        // An area missing from the result keeps its default frame and hidden value.
        if (auto frame = result->frames.find(wanted.id); frame != result->frames.end()) area.frame = frame->second;
        if (auto hidden = result->hidden.find(wanted.id); hidden != result->hidden.end()) area.hidden = hidden->second;
        next.areas.push_back(std::move(area));
    }
    next.rects = result->rects;
    next.justAdded = result->justAdded;
    // Every project that is in no area is passed on here, not only those new since the last
    // layout.
    std::vector<std::string> added;
    for (const auto& wanted : input.unplaced) added.push_back(wanted.id);
    publish(latestBuilt_, std::move(next), std::move(added));

    auto frame = [](const Rect& r) { return AreasFile::Frame{r.x, r.y, r.width, r.height}; };
    // Newly made frames are stored together with the canvas and the positions. Otherwise only
    // positions are, and a layout that brought none stores nothing. This comes after publishing,
    // so the map already shows what is written.
    if (result->freshFrames) {
        std::map<std::string, AreasFile::Frame> frames;
        for (const auto& [id, r] : result->frames) frames[id] = frame(r);
        services_.areas.storeLayout(frames, AreasFile::Frame{0, 0, result->canvas.width, result->canvas.height},
                                    result->positions);
    } else if (!result->positions.empty()) {
        services_.areas.storeLayout(std::nullopt, std::nullopt, result->positions);
    }
}

// Works out the reading order, then sets the observable values one by one. Observers run between
// these steps, so what is derived from the old scene or from `built` has to be ready before it is
// replaced.
void ProjectMapModel::publish(std::map<std::string, ProjectNode> built, MapScene next, std::vector<std::string> added) {
    std::map<std::string, std::size_t> areaRank;
    for (std::size_t i = 0; i < next.areas.size(); ++i) areaRank.try_emplace(next.areas[i].id, i);
    // Nodes without a rectangle in the scene are left out, so moving through the order never leads
    // to one that isn't shown.
    std::vector<std::string> order;
    for (const auto& [id, node] : built)
        if (next.rects.contains(id)) order.push_back(id);
    auto rankOf = [&](const std::string& id) {
        const auto& area = built.at(id).areaID;
        auto found = area ? areaRank.find(*area) : areaRank.end();
        // Projects without an area rank after the last one.
        return found == areaRank.end() ? areaRank.size() : found->second;
    };
    std::stable_sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
        auto ra = rankOf(a), rb = rankOf(b);
        if (ra != rb) return ra < rb;
        const Rect &x = next.rects.at(a), &y = next.rects.at(b);
        // Centres up to 8 points apart count as one row and go from left to right: at 100 and 106
        // x decides, at 100 and 110 the upper one comes first.
        if (std::abs(x.midY() - y.midY()) > 8) return x.midY() < y.midY();
        return x.x < y.x;
    });

    const SealBook& seals = services_.workspace.projectSeals();
    // The colour and letters of the seals are looked up on each publish, so they are current even
    // when the layout is reused.
    for (auto& [id, node] : built) {
        node.pigment = seals.pigment(node.path);
        node.monogram = seals.monogram(node.name);
    }

    // `built` is moved away here; the sort above reads it through rankOf and must be finished. The
    // nodes are set before the scene, so whoever reacts to the new scene finds them.
    nodes.set(std::move(built));
    const MapScene& current = scene.get();
    auto framesOf = [](const MapScene& s) {
        std::vector<Rect> frames;
        for (const auto& area : s.areas) frames.push_back(area.frame);
        return frames;
    };
    // Grows when the map changes between field and areas or when area frames change, not when
    // nodes move within them. The first scene doesn't count, as there was nothing to rearrange.
    if (!current.rects.empty() && (current.isField != next.isField || framesOf(current) != framesOf(next)))
        arrangementID.set(arrangementID.get() + 1);
    if (landing.get()) {
        // A dropped node is held at its landing spot until the scene has it there, or no longer
        // has it. With another rectangle in the scene the landing stays.
        auto found = next.rects.find(landing.get()->id);
        if (found == next.rects.end() || found->second == landing.get()->rect) landing.set(std::nullopt);
    }
    scene.set(std::move(next));
    readingOrder.set(std::move(order));
    justAdded.set(std::move(added));
}

// The node to go to from `id` in a direction, judged by centres; none when `id` isn't in the scene
// or nothing lies that way.
std::optional<std::string> ProjectMapModel::neighbour(const std::string& id, MapDirection direction) const {
    const auto& rects = scene.get().rects;
    auto origin = rects.find(id);
    if (origin == rects.end()) return std::nullopt;
    const auto& all = nodes.get();
    auto areaOf = [&](const std::string& project) -> std::optional<std::string> {
        auto found = all.find(project);
        return found == all.end() ? std::nullopt : found->second.areaID;
    };
    Point from = origin->second.center();
    std::optional<std::string> best;
    double bestScore = 0;
    for (const auto& [other, rect] : rects) {
        if (other == id) continue;
        double dx = rect.midX() - from.x, dy = rect.midY() - from.y;
        double forward = 0, side = 0;
        switch (direction) {
            case MapDirection::up: forward = -dy, side = dx; break;
            case MapDirection::down: forward = dy, side = dx; break;
            case MapDirection::left: forward = -dx, side = dy; break;
            case MapDirection::right: forward = dx, side = dy; break;
        }
        // Only what lies within 45 degrees of the direction counts, and by more than a point, so a
        // node at the same centre is no neighbour.
        if (forward <= 1 || forward < std::abs(side)) continue;
        // Being off to the side costs double. Going right, 100 ahead and level scores 100 and
        // beats 60 ahead and 30 aside, which scores 120. If the first is in another area it scores
        // 140 and loses.
        double score = forward + 2 * std::abs(side);
        if (areaOf(other) != areaOf(id)) score *= 1.4;
        if (!best || score < bestScore) {
            best = other;
            bestScore = score;
        }
    }
    return best;
}

std::optional<std::string> ProjectMapModel::neighbourArea(const std::optional<std::string>& areaID,
                                                          MapDirection direction) const {
    const auto& areas = scene.get().areas;
    auto origin = areaID ? std::find_if(areas.begin(), areas.end(), [&](const auto& a) { return a.id == *areaID; })
                         : areas.end();
    // Without a known starting area the first one is chosen, so a key press always lands somewhere
    // if there are areas.
    if (origin == areas.end()) return areas.empty() ? std::nullopt : std::optional(areas.front().id);
    Point from = origin->frame.center();
    double half = origin->frame.height / 2;
    std::optional<std::string> best;
    double bestDistance = 0;
    for (const auto& area : areas) {
        if (area.id == origin->id) continue;
        double dx = area.frame.midX() - from.x, dy = area.frame.midY() - from.y;
        // Up and down ask only which centre is higher. Left and right also limit the height
        // difference: from an area 200 high, one 300 to the side must be less than 400 above or
        // below.
        bool qualifies = direction == MapDirection::up     ? dy < -1
                         : direction == MapDirection::down ? dy > 1
                         : direction == MapDirection::left ? dx < -1 && std::abs(dy) < std::abs(dx) + half
                                                           : dx > 1 && std::abs(dy) < dx + half;
        if (!qualifies) continue;
        // The plain distance between centres decides among those left; on a tie the earlier area
        // stays.
        double distance = std::hypot(dx, dy);
        if (!best || distance < bestDistance) {
            best = area.id;
            bestDistance = distance;
        }
    }
    return best;
}

// Finds the project under a point as it is drawn, not as stored: a dragged node is looked for at
// its current place, a landing one at its spot. With overlaps the lowest rank wins, and on equal
// ranks the first one met.
std::optional<std::string> ProjectMapModel::project(
    Point point, const MapRects& rects, const std::function<std::optional<MapTier>(const std::string&)>& tier,
    const std::optional<MapDrag>& drag, const std::optional<Landing>& landing) {
    std::optional<std::string> best;
    int bestRank = 0;
    for (const auto& [id, stored] : rects) {
        Rect rect = drag && drag->id == id ? drag->current() : landing && landing->id == id ? landing->rect : stored;
        // Right and bottom edges don't belong to a rectangle, so a point on the edge two nodes
        // share hits one of them.
        bool inside = point.x >= rect.x && point.x < rect.maxX() && point.y >= rect.y && point.y < rect.maxY();
        if (!inside) continue;
        // A dragged node ranks before each tier, so it is hit even above a lit one.
        int rank = drag && drag->id == id ? -1 : tierOrder(tier(id));
        if (!best || rank < bestRank) {
            best = id;
            bestRank = rank;
        }
    }
    return best;
}

std::optional<std::string> ProjectMapModel::project(Point point) const {
    const auto& all = nodes.get();
    return project(point, scene.get().rects, [&](const std::string& id) -> std::optional<MapTier> {
        auto found = all.find(id);
        return found == all.end() ? std::nullopt : std::optional(found->second.tier);
    }, drag.get(), landing.get());
}

// Joins name, state and the latest title into one spoken line, for example "Name, last active 3 d,
// Title". Empty parts are passed over so that no doubled comma appears.
std::string ProjectMapModel::accessibility(const ProjectNode& node, Date now) {
    std::vector<std::string> parts{node.name};
    if (!node.live) {
        if (!node.age.empty()) parts.push_back("last active " + node.age);
    } else {
        switch (node.live->kind) {
            case ProjectLive::Kind::running: {
                long long minutes = static_cast<long long>((now - node.live->since).count() / 60);
                // Anything below two minutes, also a start slightly ahead of now, is said as 1
                // minute; 150 seconds give "2 minutes".
                long long n = minutes < 2 ? 1 : minutes;
                parts.push_back("running for " + std::to_string(n) + (n == 1 ? " minute" : " minutes") + ", " +
                                node.live->step);
                break;
            }
            case ProjectLive::Kind::quiet: parts.push_back("no activity for a minute"); break;
            case ProjectLive::Kind::needsYou:
                parts.push_back(node.live->approval ? "needs your approval" : "needs your answer");
                break;
            case ProjectLive::Kind::done:
                parts.push_back(node.live->failedSteps ? "done, steps failed" : "done");
                break;
            case ProjectLive::Kind::failed:
                parts.push_back("failed");
                break;
            case ProjectLive::Kind::stopped: parts.push_back("stopped"); break;
        }
    }
    // The title of the live work comes before that of the last thread; only one of them is spoken.
    if (node.liveTitle && !node.liveTitle->empty()) parts.push_back(*node.liveTitle);
    else if (node.lastThread && !node.lastThread->empty()) parts.push_back(*node.lastThread);
    std::string text;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!text.empty()) text += ", ";
        text += part;
    }
    return text;
}

// Gives higher numbers to what is read earlier, an area just before its first project. For
// projects a, b in area X and areas X, Y the count starts at 5: X 5, a 4, b 3, Y 2.
std::map<std::string, int> ProjectMapModel::accessibilityRank(
    const std::vector<std::string>& order, const std::function<std::optional<std::string>(const std::string&)>& areaOf,
    const std::vector<std::string>& areas) {
    std::map<std::string, int> priorities;
    int p = static_cast<int>(order.size() + areas.size()) + 1;
    for (const auto& id : order) {
        if (auto area = areaOf(id)) {
            // The number is used up only if the area is new; for its later projects try_emplace
            // changes nothing and p stays.
            if (priorities.try_emplace("area:" + *area, p).second) --p;
        }
        priorities[id] = p--;
    }
    // Areas without a project in the order come last, in their own order.
    for (const auto& area : areas)
        if (priorities.try_emplace("area:" + area, p).second) --p;
    return priorities;
}

// Called for each move of the pointer; the first call starts the drag. Later ones update a copy of
// it, which is set once at the end, so observers never see a half-changed drag.
void ProjectMapModel::dragChanged(const std::string& id, Point point) {
    if (!drag.get()) {
        // After cancelDrag() the pointer may still be down and keep sending moves. They are
        // ignored for this node until endDrag() clears the id.
        if (cancelledDragID_ == id) return;
        const MapScene& current = scene.get();
        auto found = current.rects.find(id);
        // In a field there are no areas to drop a node into, so no drag starts.
        if (found == current.rects.end() || current.isField) return;
        Rect r = found->second;
        MapDrag started{id, r, point, {point.x - r.x, point.y - r.y}};
        // A point outside the node, for instance because it has moved since the press, would hold
        // it at a distance. It is then held by its middle: a grab of 200 on a width of 120 becomes
        // 60.
        if (started.grab.width < 0 || started.grab.width > r.width || started.grab.height < 0 || started.grab.height > r.height)
            started.grab = {r.width * 0.5, r.height * 0.5};
        drag.set(started);
    }
    // Moves of a second node during a drag are ignored.
    if (!drag.get() || drag.get()->id != id) return;
    MapDrag next = *drag.get();
    const MapScene::Area* area = scene.get().area(point);
    // The slot belongs to the area left behind. The far-off slotPointer makes the distance test
    // below pass, so the new area is searched at once.
    if (area && next.targetArea != area->id) {
        next.targetArea = area->id;
        next.slot.reset();
        next.slotPointer = {-1000, -1000};
    } else if (!area && next.targetArea) {
        next.targetArea.reset();
        next.slot.reset();
        next.slotPointer = {-1000, -1000};
    }
    next.pointer = point;
    // The search is costly, so it is repeated only when the pointer is more than 6 points from
    // where it last ran: a move by 3 and 4 gives 25 and keeps the slot, one by 5 and 5 gives 50
    // and searches.
    if (area && distance2(point, next.slotPointer) > 36) {
        next.slot = landingSlot(next, *area);
        next.slotPointer = point;
    }
    drag.set(next);
}

// Searches the area on a grid of 4 points for the free place nearest to the dragged node's centre,
// keeping margins to what is there. If none is found the layout's cluster slot is used, so a known
// node always gets an answer.
std::optional<Rect> ProjectMapModel::landingSlot(const MapDrag& dragged, const MapScene::Area& area) const {
    const auto& all = nodes.get();
    auto node = all.find(dragged.id);
    if (node == all.end()) return std::nullopt;
    Size size{dragged.origin.width, dragged.origin.height};
    // A label is given a place of a card's size, measured as in MapMetrics::size, so there is room
    // for it as a card in the area.
    if (node->second.tier == MapTier::label) {
        // measured() changes nothing but the width cache, which is why it may be called from this
        // const method.
        auto& measure = const_cast<ProjectMapModel&>(*this);
        size = {std::round(measure.measured(node->second.name, MapFont::cardName) + 31 + 7 +
                           measure.measured(node->second.age, MapFont::small) + 10),
                ProjectMapLayout::cardHeight};
    }
    // The area's name counts as an obstacle, so a node can't be dropped on it.
    std::vector<Rect> obstacles{ProjectMapLayout::nameBox(area.frame, area.nameWidth)};
    for (const auto& [id, rect] : scene.get().rects) {
        auto other = all.find(id);
        // The dragged node itself leaves its old place free, and nodes of other areas don't matter
        // here.
        if (id == dragged.id || other == all.end() || other->second.areaID != area.id) continue;
        bool working = other->second.live && other->second.live->isWorking();
        obstacles.push_back(working ? Rect{rect.x, rect.y - ProjectMapLayout::activityZone, rect.width,
                                           rect.height + ProjectMapLayout::activityZone}
                                    : rect);
    }
    Point centre = dragged.current().center();
    double w = size.width, h = size.height;
    // Leaves 40 above for the name, 8 below and 12 at the sides. In a frame of 300 by 200 at the
    // origin, a node of 150 by 30 may have its top from 40 to 162 and its left from 12 to 138.
    double top = area.frame.y + 40, bottom = area.frame.maxY() - 8 - h;
    double left = area.frame.x + 12, right = area.frame.maxX() - 12 - w;
    if (top > bottom || left > right) return ProjectMapLayout::clusterSlot(area.frame, size);
    std::optional<Rect> best;
    double bestDistance = 0;
    for (double y = top; y <= bottom; y += 4) {
        for (double x = left; x <= right; x += 4) {
            double distance = distance2({x + w / 2, y + h / 2}, centre);
            // The cheap test comes first, so obstacles are checked only for places that would be
            // better. On equal distance the upper, then the left one stays.
            if (best && distance >= bestDistance) continue;
            // The margins are part of the tested rectangle: 12 on each side, 8 above and below.
            Rect test{x - 12, y - 8, w + 24, h + 16};
            if (std::any_of(obstacles.begin(), obstacles.end(), [&](const Rect& o) { return test.intersects(o); })) continue;
            best = Rect{x, y, w, h};
            bestDistance = distance;
        }
        // Below the centre the rows only get further away. Once the next row's height difference
        // alone reaches the best distance, no later row can win; rows still above the centre are
        // never cut off this way.
        double nextCentre = y + 4 + h / 2;
        if (best && (nextCentre - centre.y) * (nextCentre - centre.y) >= bestDistance && nextCentre > centre.y) break;
    }
    return best ? best : std::optional(ProjectMapLayout::clusterSlot(area.frame, size));
}

// Stores the move if there is a target area, a slot in it and the project still exists; otherwise
// the node goes back to its place.
void ProjectMapModel::endDrag() {
    // The gesture is over, so a node whose drag was cancelled can be dragged again.
    cancelledDragID_.reset();
    if (!drag.get()) return;
    MapDrag done = *drag.get();
    const auto& areas = scene.get().areas;
    auto area = done.targetArea ? std::find_if(areas.begin(), areas.end(), [&](const auto& a) { return a.id == *done.targetArea; })
                                : areas.end();
    const auto& projects = services_.library.projects.get();
    auto project = std::find_if(projects.begin(), projects.end(), [&](const AgentProject& p) { return p.path == done.id; });
    if (area != areas.end() && done.slot && project != projects.end()) {
        // Copies: observers of `landing` and `drag` can lay the map out again.
        const MapScene::Area target = *area;
        const std::string name = project->name;
        // Set before the drag is cleared, so the node passes from the pointer to its slot without
        // showing at its old place in between.
        landing.set(Landing{done.id, *done.slot});
        // Place within the area as a share of its frame: a slot at 160 in a frame from 100, 300
        // wide, is stored as 0.2. The lower bound of 1 avoids dividing by zero. The height stays
        // in points.
        AreasFile::Position position{target.id, (done.slot->x - target.frame.x) / std::max(target.frame.width, 1.0),
                                     (done.slot->y - target.frame.y) / std::max(target.frame.height, 1.0),
                                     done.slot->height};
        drag.set(std::nullopt);
        services_.areas.move(done.id, target.id, position, name);
        return;
    }
    // Set first, so the node is already known to be returning when the drag ends.
    springBack(done.id);
    drag.set(std::nullopt);
}

void ProjectMapModel::cancelDrag(bool leaving) {
    // Read before the drag is cleared. The id is kept only if the gesture may go on; when leaving
    // there may be no endDrag() to clear it, so nothing is kept.
    cancelledDragID_ = !leaving && drag.get() ? std::optional(drag.get()->id) : std::nullopt;
    if (drag.get()) springBack(drag.get()->id);
    drag.set(std::nullopt);
}

// Takes the id by value, since the callers pass it from a drag they are about to clear and the
// timer needs it later.
void ProjectMapModel::springBack(std::string id) {
    returning.set(id);
    // By the time this runs another node may be returning, or this one may be dragged again; in
    // both cases `returning` is left as it is.
    returnTimer_.once(kReturnTime, life_.guard([this, id] {
        if (returning.get() == id && !(drag.get() && drag.get()->id == id)) returning.set(std::nullopt);
    }));
}

}  // namespace vesk
