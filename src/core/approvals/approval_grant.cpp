/*
 * Turns the actions an agent's tool refused into approval items, then turns those items and the
 * folders the user picked into command-line arguments. `items` judges each denial through `item`
 * and `fileItem`, then makes a second pass that withdraws folders holding a refused file. `make`,
 * `granted` and `grants` all filter the picks with `offered` and decide with `isGranted`, so the
 * card, the grant and the follow-up prompt agree. A grant can be merged, stored as JSON and
 * filtered again by `withoutUnsafe` before `arguments` joins its rules. The copy functions at the
 * end word the same items for the user and the agent.
 */
#include "core/approvals/approval_grant.h"

#include <algorithm>
#include <filesystem>

#include <glib.h>

#include "core/files/secret_folders.h"
#include "core/wording/path_format.h"

namespace vesk {

namespace {

namespace fs = std::filesystem;

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void addOnce(std::vector<std::string>& list, const std::string& value) {
    if (!contains(list, value)) list.push_back(value);
}

// Absolute, with "/", "." and ".." resolved lexically and no trailing "/".
std::string standardized(const fs::path& path) {
    std::string text = fs::path(path).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// Compares whole path components: the added "/" makes "/work/app" hold "/work/app/a.txt" but not
// "/work/apple". The root already ends in "/", so it is used as it is. Both arguments must be
// standardized, as a trailing "/" or a ".." would spoil the prefix test.
bool isInside(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder == "/" ? folder : folder + "/");
}

// A rule's text that would end the rule early or start another one in the joined list.
bool canBreakRules(std::string_view text) {
    return text.find_first_of(",()\r\n") != std::string_view::npos || text.empty();
}

std::string defaultHome() { return g_get_home_dir(); }

// Gives the host of an http or https address; text that does not parse, another scheme or an empty
// host gives nothing, which `item` turns into a refusal.
std::optional<std::string> hostOf(const std::string& address) {
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return std::nullopt;
    std::optional<std::string> host;
    std::string scheme = g_uri_get_scheme(uri);
    const char* name = g_uri_get_host(uri);
    // `name` belongs to `uri`, so it is copied into `host` before the unref below frees it.
    if ((scheme == "http" || scheme == "https") && name && *name) host = name;
    g_uri_unref(uri);
    return host;
}

}  // namespace

const std::vector<std::string>& ApprovalGrant::fileTools() {
    static const std::vector<std::string> tools = {"Read", "Edit", "Write", "MultiEdit", "NotebookEdit", "Glob", "Grep", "LS"};
    return tools;
}

const std::vector<std::string>& ApprovalGrant::editTools() {
    static const std::vector<std::string> tools = {"Edit", "Write", "MultiEdit", "NotebookEdit"};
    return tools;
}

// Works on the path's text alone, so the folder need not exist. `fileItem` asks it before offering
// a folder, and `withoutUnsafe` asks it again for folders already in a grant.
bool ApprovalGrant::isTooBroad(const std::string& folder, const std::string& home) {
    std::string path = standardized(folder);
    // Counting slashes finds top-level folders: "/data" has one and is too broad, "/data/x" has
    // two and goes on to the next tests.
    if (path == "/" || std::count(path.begin(), path.end(), '/') <= 1) return true;
    // Asks whether home lies inside the folder, not the reverse. With home "/home/ann", both
    // "/home" and "/home/ann" are too broad, while "/home/ann/work" is not.
    if (!home.empty() && isInside(standardized(home), path)) return true;
    for (const char* system : {"/etc", "/usr", "/var", "/proc", "/sys", "/dev", "/boot", "/run"})
        if (isInside(path, system)) return true;
    return false;
}

namespace {

constexpr const char* kCopyInstead = " Copy what the task needs into the project folder, then ask again.";

std::string shortPath(const std::string& path, const std::string& home) { return PathFormat::shortened(path, home); }

// Words a refusal for two cases: the handed path lies in the secret place, or it is a wider folder
// with the secret place somewhere below it. Callers pass a `place` that `touchedBy` found for
// `handed`.
std::string secretRefusal(const std::string& handed, const std::string& place, const std::string& home) {
    std::string keeps = secret_folders::isVeskOwn(place, home) ? ", which keeps Vesk\u2019s own private data."
                                                               : ", which keeps keys or passwords.";
    if (isInside(handed, place))
        return "Vesk never lets an agent reach " + shortPath(place, home) + keeps + kCopyInstead;
    return "Vesk does not hand " + shortPath(handed, home) + " to an agent, because it holds " +
           shortPath(place, home) + keeps + kCopyInstead;
}

// Leaves rule and folder empty, so a refused item has nothing to hand over. A file's path is still
// passed along, because `refuseFoldersHoldingRefusals` needs it to find folders around the file.
ApprovalItem refused(const PermissionDenial& denial, std::string sentence, std::string path = {}) {
    return {denial, ApprovalItem::Kind::refused, {}, {}, std::move(sentence), std::move(path)};
}

ApprovalItem refusedHere(const PermissionDenial& denial) {
    return refused(denial, "Vesk cannot allow this action from here. Reply with what to do instead.");
}

// Judges a file tool's target. The target must be present, which `item` checks first. The checks
// run from the path itself to the folder that would be handed over, so the refusal names the
// closest reason.
ApprovalItem fileItem(const PermissionDenial& denial, const std::string& root, const std::string& home) {
    std::string target = *denial.target;
    // Expands only the user's own home: "~/a.txt" becomes home plus "/a.txt". A form such as
    // "~bob/a.txt" is left alone and is then read as relative to the project.
    if (target == "~" || target.starts_with("~/")) target = home + target.substr(1);
    std::string path = standardized(target.starts_with("/") ? fs::path(target) : fs::path(root) / target);
    // Refuses only a target within a secret place here, so that reason wins over a folder that is
    // too broad. A target that merely contains a secret place passes on to the later check of
    // `handed`.
    if (auto place = secret_folders::touchedBy(path, home); place && isInside(path, *place))
        return refused(denial, secretRefusal(path, *place, home), path);
    // Borrows the general refusal's sentence but keeps the path, so folders around this file are
    // refused as well.
    if (canBreakRules(path)) return refused(denial, refusedHere(denial).refusal, path);
    // The tool's rules mark an absolute path with a double slash, so "/work/a.txt" read by Grep
    // becomes "Read(//work/a.txt)". Write, MultiEdit and NotebookEdit share the "Edit" form, which
    // `edits` and `rulePath` rely on.
    std::string rule =
        std::string(contains(ApprovalGrant::editTools(), denial.toolName) ? "Edit" : "Read") + "(/" + path + ")";
    bool inside = isInside(path, root);
    std::string handed = path;
    if (!inside) {
        std::error_code error;
        // A folder is handed over itself, a file through its parent: "/data/x/a.txt" needs
        // "/data/x". With the error code, a missing or unreadable path counts as a file instead of
        // throwing, so a file yet to be written also leads to its parent.
        handed = fs::is_directory(path, error) ? path : standardized(fs::path(path).parent_path());
        if (ApprovalGrant::isTooBroad(handed, home))
            return refused(denial,
                           "Vesk does not hand " + shortPath(handed, home) + " to an agent as a whole." + kCopyInstead,
                           path);
    }
    // Checks what would really be handed over. Outside the project that can be the parent folder,
    // which may hold a secret place although the file asked for is harmless.
    if (auto place = secret_folders::touchedBy(handed, home))
        return refused(denial, secretRefusal(handed, *place, home), path);
    if (inside) return {denial, ApprovalItem::Kind::allowed, rule, {}, {}, path};
    return {denial, ApprovalItem::Kind::needsFolder, rule, handed, {}, path};
}

// A folder would also hand over the files in it that the card refuses, so it is refused with them.
void refuseFoldersHoldingRefusals(std::vector<ApprovalItem>& items, const std::string& home) {
    // Items refused in this loop keep their path, so they count against folders that come later in
    // the list.
    for (auto& each : items) {
        if (each.kind != ApprovalItem::Kind::needsFolder) continue;
        // Refused commands and web addresses have an empty path and are skipped, as no folder can
        // hold them. `held` is never `each` itself, since one is refused and the other needs a
        // folder.
        auto held = std::find_if(items.begin(), items.end(), [&](const ApprovalItem& other) {
            return other.kind == ApprovalItem::Kind::refused && !other.path.empty() &&
                   isInside(other.path, each.folder);
        });
        if (held == items.end()) continue;
        each = refused(each.denial,
                       "Vesk does not hand " + shortPath(each.folder, home) + " to an agent, because it would also " +
                           ApprovalCopy::verb(held->denial) + " " + shortPath(held->path, home) +
                           ", which it cannot allow." + kCopyInstead,
                       each.path);
    }
}

// Builds the item of one denial. For tools that do not work on files, an empty `rule` at the end
// means that no rule could be written, and the action is refused.
ApprovalItem item(const PermissionDenial& denial, const std::string& root, const std::string& home) {
    const std::string& tool = denial.toolName;
    bool hasTarget = denial.target && !denial.target->empty();
    if (contains(ApprovalGrant::fileTools(), tool))
        return hasTarget ? fileItem(denial, root, home) : refusedHere(denial);
    std::string rule;
    if (tool == "Bash") {
        // The rule carries the exact command, so "make test" gives "Bash(make test)". A command
        // with a comma, parenthesis or line break is refused, because it could not stay one entry
        // in the joined list.
        if (hasTarget && !canBreakRules(*denial.target)) rule = "Bash(" + *denial.target + ")";
    } else if (tool == "WebFetch") {
        // Only the host enters the rule, so allowing one page allows the whole host.
        if (auto host = hasTarget ? hostOf(*denial.target) : std::nullopt; host && !canBreakRules(*host))
            rule = "WebFetch(domain:" + *host + ")";
    } else if (!canBreakRules(tool) && tool.find_first_of(" \t") == std::string::npos) {
        // Any other tool is allowed by its bare name, whatever its target was. Names with blanks
        // are turned away above, as they could be read as several entries.
        rule = tool;
    }
    if (rule.empty()) return refusedHere(denial);
    return {denial, ApprovalItem::Kind::allowed, rule, {}, {}};
}

// Whether handing `folder` over lets the agent reach the item's file.
bool holds(const std::string& folder, const ApprovalItem& item) {
    return item.kind == ApprovalItem::Kind::needsFolder && isInside(item.path, folder);
}

// The picks that an item offers; any other pick hands nothing over.
std::vector<std::string> offered(const std::vector<std::string>& pickedFolders,
                                 const std::vector<ApprovalItem>& items) {
    std::vector<std::string> list;
    for (const auto& folder : pickedFolders)
        if (std::any_of(items.begin(), items.end(), [&](const ApprovalItem& item) {
                // Compares the folder text exactly, so a pick must be the string that the item
                // offered; a subfolder or another spelling of it is dropped.
                return item.kind == ApprovalItem::Kind::needsFolder && item.folder == folder;
            }))
            addOnce(list, folder);
    return list;
}

// Expects folders already filtered by `offered`. The picked folder need not be the item's own:
// "/data/x" also grants an item for "/data/x/sub/a.txt". Refused items fail both tests, as `holds`
// accepts only items that need a folder.
bool isGranted(const ApprovalItem& item, const std::vector<std::string>& offeredFolders) {
    if (item.kind == ApprovalItem::Kind::allowed) return true;
    return std::any_of(offeredFolders.begin(), offeredFolders.end(),
                       [&](const std::string& folder) { return holds(folder, item); });
}

// The path of a "Read(//…)" or "Edit(//…)" rule.
std::optional<std::string> rulePath(const std::string& rule) {
    for (const char* head : {"Read(/", "Edit(/"}) {
        std::string_view prefix = head;
        if (rule.starts_with(prefix) && rule.ends_with(")") && rule.size() > prefix.size() + 1)
            return rule.substr(prefix.size(), rule.size() - prefix.size() - 1);
    }
    return std::nullopt;
}

}  // namespace

std::vector<ApprovalItem> ApprovalGrant::items(const std::vector<PermissionDenial>& denials, const std::string& folder,
                                               const std::string& home) {
    // Relative paths are resolved against the current directory, because `fileItem` joins targets
    // to this root and compares against it.
    std::string root = standardized(fs::absolute(folder.empty() ? fs::path("/") : fs::path(folder)));
    std::vector<ApprovalItem> list;
    for (const auto& denial : denials) list.push_back(item(denial, root, home));
    // Must wait until the list is complete, since a refused file can come after the item whose
    // folder holds it.
    refuseFoldersHoldingRefusals(list, home);
    return list;
}

ApprovalGrant ApprovalGrant::make(const std::vector<ApprovalItem>& items,
                                  const std::vector<std::string>& pickedFolders) {
    ApprovalGrant grant;
    grant.directories = offered(pickedFolders, items);
    // Several denials can lead to one rule, such as a Write and an Edit of the same file, so rules
    // are added once.
    for (const auto& each : items)
        if (isGranted(each, grant.directories)) addOnce(grant.rules, each.rule);
    return grant;
}

std::vector<PermissionDenial> ApprovalGrant::granted(const std::vector<ApprovalItem>& items,
                                                     const std::vector<std::string>& pickedFolders) {
    std::vector<std::string> folders = offered(pickedFolders, items);
    std::vector<PermissionDenial> list;
    // Unlike the rules in `make`, denials are not merged, so two refusals of the same action both
    // appear here.
    for (const auto& each : items)
        if (isGranted(each, folders)) list.push_back(each.denial);
    return list;
}

// Throws std::out_of_range for an index past the end, as do `alsoGranted` and, through it,
// `ApprovalCopy::alsoLets`.
bool ApprovalGrant::grants(const std::vector<ApprovalItem>& items, std::size_t index,
                           const std::vector<std::string>& pickedFolders) {
    return isGranted(items.at(index), offered(pickedFolders, items));
}

// Dropping only the item's own folder would not be enough. With "/data" style nesting, picks
// "/srv/x" and "/srv/x/sub" both hold "/srv/x/sub/a.txt", so both go.
std::vector<std::string> ApprovalGrant::withoutItem(std::vector<std::string> pickedFolders, const ApprovalItem& item) {
    std::erase_if(pickedFolders, [&](const std::string& folder) { return holds(folder, item); });
    return pickedFolders;
}

// The pointers refer into `items` and hold only while that vector lives unchanged.
std::vector<const ApprovalItem*> ApprovalGrant::alsoGranted(const std::vector<ApprovalItem>& items, std::size_t index) {
    std::vector<const ApprovalItem*> list;
    const ApprovalItem& picked = items.at(index);
    if (picked.kind != ApprovalItem::Kind::needsFolder) return list;
    // Items with the picked item's own rule are left out, since they ask for nothing further.
    for (std::size_t other = 0; other < items.size(); ++other)
        if (other != index && holds(picked.folder, items[other]) && items[other].rule != picked.rule)
            list.push_back(&items[other]);
    return list;
}

bool ApprovalGrant::edits() const {
    return std::any_of(rules.begin(), rules.end(), [](const std::string& rule) { return rule.starts_with("Edit("); });
}

// Applies the folder and secret-place tests again, because a grant read from storage never went
// through `fileItem`.
ApprovalGrant ApprovalGrant::withoutUnsafe(const std::string& home) const {
    ApprovalGrant kept;
    for (const auto& directory : directories)
        if (!isTooBroad(directory, home) && !secret_folders::touchedBy(directory, home))
            kept.directories.push_back(directory);
    for (const auto& rule : rules) {
        auto path = rulePath(rule);
        // Rules without a file path, such as those for commands or hosts, pass unchanged.
        if (!path || !secret_folders::touchedBy(*path, home)) kept.rules.push_back(rule);
    }
    return kept;
}

std::vector<std::string> ApprovalGrant::arguments() const {
    std::vector<std::string> arguments;
    for (const auto& directory : directories) {
        arguments.push_back("--add-dir");
        arguments.push_back(directory);
    }
    if (!rules.empty()) {
        std::string joined;
        // One comma-joined argument carries all rules, for example
        // "Read(//work/a.txt),Bash(make)". This is why `canBreakRules` turns away commas and
        // parentheses earlier.
        for (const auto& rule : rules) joined += (joined.empty() ? "" : ",") + rule;
        arguments.push_back("--allowedTools");
        arguments.push_back(joined);
    }
    return arguments;
}

// Keeps this grant's order and appends what is new from the other, so merging the same grant twice
// changes nothing.
ApprovalGrant ApprovalGrant::merged(const ApprovalGrant& other) const {
    ApprovalGrant union_ = *this;
    for (const auto& directory : other.directories) addOnce(union_.directories, directory);
    for (const auto& rule : other.rules) addOnce(union_.rules, rule);
    return union_;
}

void to_json(Json& out, const ApprovalGrant& grant) {
    out = Json{{"directories", grant.directories}, {"rules", grant.rules}};
}

void from_json(const Json& in, ApprovalGrant& grant) {
    // Fills a separate grant first, so a missing key or wrong type throws while the caller's grant
    // is still untouched.
    ApprovalGrant read;
    in.at("directories").get_to(read.directories);
    in.at("rules").get_to(read.rules);
    grant = std::move(read);
}

std::string ApprovalCopy::verb(const PermissionDenial& denial) {
    const std::string& tool = denial.toolName;
    if (tool == "Read" || tool == "LS") return "read";
    if (tool == "Edit" || tool == "MultiEdit" || tool == "NotebookEdit") return "edit";
    if (tool == "Write") return "write";
    if (tool == "Glob" || tool == "Grep") return "search";
    if (tool == "Bash") return "run";
    if (tool == "WebFetch") return "open";
    return "use";
}

std::string ApprovalCopy::target(const PermissionDenial& denial) {
    std::string text = denial.target.value_or(denial.summary);
    // A command is shown as written, as it is not a path to shorten.
    if (denial.toolName == "Bash") return text;
    return PathFormat::shortened(text, defaultHome());
}

// Names the first denial and counts the rest: three denials give "Go ahead: read notes.txt and the
// 2 other actions you asked for. Then continue the task."
std::string ApprovalCopy::followUp(const std::vector<PermissionDenial>& denials) {
    if (denials.empty()) return "Go ahead with the action you asked for, then continue the task.";
    std::string text = "Go ahead: " + verb(denials[0]) + " " + target(denials[0]);
    if (denials.size() >= 2) {
        std::size_t others = denials.size() - 1;
        text += " and the " + std::to_string(others) + " other " + (others == 1 ? "action" : "actions") + " you asked for";
    }
    return text + ". Then continue the task.";
}

std::string ApprovalCopy::alsoLets(const std::vector<ApprovalItem>& items, std::size_t index) {
    auto others = ApprovalGrant::alsoGranted(items, index);
    if (others.empty()) return "";
    const std::string& folder = items.at(index).folder;
    std::vector<std::string> actions;
    for (const ApprovalItem* other : others) {
        std::string below = fs::path(other->path).lexically_relative(folder).string();
        // The path below the folder is shown, so "/data/x/sub/a.txt" under "/data/x" reads
        // "sub/a.txt". An item for the folder itself gives ".", and its full path is used instead.
        addOnce(actions, verb(other->denial) + " " + (below.empty() || below == "." ? other->path : below));
    }
    std::string text = "also lets it " + actions.front();
    // Puts commas between actions and " and " before the last: "read a, edit b and write c".
    for (std::size_t i = 1; i < actions.size(); ++i) text += (i + 1 == actions.size() ? " and " : ", ") + actions[i];
    return text;
}

std::string ApprovalCopy::describe(const ApprovalGrant& grant) {
    std::string text;
    for (const auto& directory : grant.directories) text += (text.empty() ? "" : "\n") + ("Folder " + directory);
    for (const auto& rule : grant.rules) text += (text.empty() ? "" : "\n") + rule;
    return text;
}

}  // namespace vesk
