/*
 * Holds the decisions per site in a list sorted by origin key, answers lookups from it with a
 * parent store as fallback, and saves it as JSON when the store has a file. Loading is strict: one
 * bad entry rejects the whole file, which is then set aside and reported through storageError.
 * Later changes build a new list and pass it to publish, which replaces the current one and then
 * saves. The text is encoded at the time of the change; only the writing runs on the store's
 * serial queue.
 */
#include "core/privacy/permission_store.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "core/base/enum_names.h"
#include "core/base/json.h"
#include "core/files/private_files.h"

namespace vesk {

namespace {

// These words are what the file contains. Renaming one would make files saved with the old word
// fail to load.
constexpr auto decisionNames = enum_names::inOrder<PermissionDecision::deny>({"ask", "allow", "deny"});

// Ends with a space because load appends the reason directly.
constexpr const char* kUnreadable =
    "Saved site permissions could not be read. Sites ask again for the camera, microphone and location. ";

// Throws instead of assuming a default, so a missing key fails the whole load and its message
// reaches storageError.
const Json& required(const Json& object, const char* key) {
    const Json* value = json::member(object, key);
    if (!value) throw std::invalid_argument(std::string("The key \u201C") + key + "\u201D is missing.");
    return *value;
}

std::string requiredString(const Json& object, const char* key) {
    const Json& value = required(object, key);
    if (!value.is_string()) throw std::invalid_argument(std::string("The key \u201C") + key + "\u201D is not text.");
    return value.get<std::string>();
}

// An unknown word is an error rather than "ask"; otherwise the next save would overwrite it and
// lose the decision.
PermissionDecision decisionFrom(const std::string& raw) {
    auto decision = permissionDecisionFrom(raw);
    if (!decision) throw std::invalid_argument("Not a permission decision: " + raw);
    return *decision;
}

SitePermissions siteFromJson(const Json& object) {
    if (!object.is_object()) throw std::invalid_argument("A site is not an object.");
    auto updated = parseISO8601(requiredString(object, "updatedAt"));
    if (!updated) throw std::invalid_argument("Not a date: " + requiredString(object, "updatedAt"));
    // The values go by position: origin, camera, microphone, an empty location, then the date.
    // These keys, apart from location, are required in each site.
    SitePermissions site{required(object, "origin").get<SiteOrigin>(), decisionFrom(requiredString(object, "camera")),
                         decisionFrom(requiredString(object, "microphone")), std::nullopt, *updated};
    // This kind and the ones below may be absent, which reads as "ask". A key that is present must
    // still hold a valid decision.
    if (json::member(object, "location")) site.location = decisionFrom(requiredString(object, "location"));
    if (json::member(object, "automaticDownloads")) {
        site.automaticDownloads = decisionFrom(requiredString(object, "automaticDownloads"));
    }
    if (json::member(object, "adsAndTrackers"))
        site.adsAndTrackers = decisionFrom(requiredString(object, "adsAndTrackers"));
    if (json::member(object, "popups")) site.popups = decisionFrom(requiredString(object, "popups"));
    if (json::member(object, "notifications"))
        site.notifications = decisionFrom(requiredString(object, "notifications"));
    return site;
}

// Kinds stored only when decided: ask leaves them out.
std::optional<PermissionDecision> optionalDecision(PermissionDecision decision) {
    return decision == PermissionDecision::ask ? std::nullopt : std::optional(decision);
}

// The field of a kind stored only when decided; camera and microphone, always stored, have none.
std::optional<PermissionDecision> SitePermissions::*decidedOnly(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::location:
            return &SitePermissions::location;
        case PermissionKind::automaticDownloads:
            return &SitePermissions::automaticDownloads;
        case PermissionKind::adsAndTrackers:
            return &SitePermissions::adsAndTrackers;
        case PermissionKind::popups:
            return &SitePermissions::popups;
        case PermissionKind::notifications:
            return &SitePermissions::notifications;
        case PermissionKind::camera:
        case PermissionKind::microphone:
            break;
    }
    // A null member pointer must not be dereferenced, so callers deal with camera and microphone
    // before they use this function, as value and set do.
    return nullptr;
}

std::string describe(const std::exception& error) {
    std::string text = error.what();
    // Closes the sentence, so that load can append another one after it.
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// Keeps the list and the saved file in the same order whatever order the sites were decided in. It
// also lets replaceAll compare lists directly.
void sortByKey(std::vector<SitePermissions>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const SitePermissions& a, const SitePermissions& b) { return a.origin.key() < b.origin.key(); });
}

// The result points into the given list and holds only until that list changes. Null means the
// origin has no entry.
const SitePermissions* findSite(const std::vector<SitePermissions>& list, const SiteOrigin& origin) {
    auto found = std::find_if(list.begin(), list.end(), [&](const SitePermissions& site) { return site.origin == origin; });
    return found == list.end() ? nullptr : &*found;
}

}  // namespace

std::string permissionTitle(PermissionKind kind) {
    switch (kind) {
        case PermissionKind::camera: return "Camera";
        case PermissionKind::microphone: return "Microphone";
        case PermissionKind::location: return "Location";
        case PermissionKind::automaticDownloads:
            return "Automatic downloads";
        case PermissionKind::adsAndTrackers:
            return "Ads and trackers";
        case PermissionKind::popups:
            return "Pop-ups";
        case PermissionKind::notifications:
            return "Notifications";
    }
    return {};
}

std::string_view rawValue(PermissionDecision decision) { return enum_names::nameOf(decisionNames, decision, "ask"); }

std::optional<PermissionDecision> permissionDecisionFrom(std::string_view raw) {
    return enum_names::valueOf(decisionNames, raw);
}

PermissionDecision SitePermissions::value(PermissionKind kind) const {
    if (kind == PermissionKind::camera) return camera;
    if (kind == PermissionKind::microphone) return microphone;
    // Safe to dereference only because camera and microphone returned above.
    return (this->*decidedOnly(kind)).value_or(PermissionDecision::ask);
}

bool SitePermissions::hasDecision() const {
    // A new kind has to be added to this list; otherwise a site whose only decision is of that
    // kind would be dropped by load, set and replaceAll.
    for (auto kind : {PermissionKind::camera, PermissionKind::microphone, PermissionKind::location,
                      PermissionKind::automaticDownloads, PermissionKind::adsAndTrackers, PermissionKind::popups,
                      PermissionKind::notifications}) {
        if (value(kind) != PermissionDecision::ask) return true;
    }
    return false;
}

std::shared_ptr<PermissionStore> PermissionStore::make(std::optional<fs::path> file, std::shared_ptr<PermissionStore> parent,
                                                       Now now) {
    auto store = std::shared_ptr<PermissionStore>(new PermissionStore(std::move(file), std::move(parent), std::move(now)));
    // Run before the store is handed out, so the caller never sees it without its saved decisions.
    store->load();
    return store;
}

PermissionStore::PermissionStore(std::optional<fs::path> file, std::shared_ptr<PermissionStore> parent, Now now)
    : file_(std::move(file)), parent_(std::move(parent)), now_(now ? std::move(now) : Now(&vesk::now)) {
    // A store without a file lives in memory only and has no queue; save returns before it would
    // need one.
    if (file_) queue_ = std::make_unique<SerialQueue>("Vesk.permissions.persistence");
}

PermissionStore::~PermissionStore() {
    // Parents held only by this chain go one at a time, so a long chain never recurses deeply.
    auto next = std::move(parent_);
    while (next && next.use_count() == 1) {
        // The parent is taken out before `next` is replaced, so the store destroyed by that
        // assignment has no chain left to walk. The loop stops at the first parent that something
        // else still holds, which then keeps its own parents.
        auto after = std::move(next->parent_);
        next = std::move(after);
    }
}

std::string PermissionStore::encode(const std::vector<SitePermissions>& sites) {
    Json list = Json::array();
    for (const auto& site : sites) {
        // Camera and microphone are written even when they are "ask", because siteFromJson
        // requires both keys.
        Json object{{"origin", site.origin},
                    {"camera", rawValue(site.camera)},
                    {"microphone", rawValue(site.microphone)},
                    {"updatedAt", iso8601(site.updatedAt)}};
        if (site.location) object["location"] = rawValue(*site.location);
        if (site.automaticDownloads) object["automaticDownloads"] = rawValue(*site.automaticDownloads);
        if (site.adsAndTrackers) object["adsAndTrackers"] = rawValue(*site.adsAndTrackers);
        if (site.popups) object["popups"] = rawValue(*site.popups);
        if (site.notifications) object["notifications"] = rawValue(*site.notifications);
        list.push_back(std::move(object));
    }
    return json::dump(Json{{"sites", std::move(list)}, {"version", 1}}, 2);
}

std::vector<SitePermissions> PermissionStore::decode(std::string_view bytes) {
    auto root = json::parse(bytes);
    if (!root) throw std::invalid_argument("The file is not valid JSON.");
    if (!root->is_object()) throw std::invalid_argument("The file is not a JSON object.");
    // The version has to be a whole number, but its value is not compared with anything.
    if (!required(*root, "version").is_number_integer()) throw std::invalid_argument("The version is not a whole number.");
    const Json& list = required(*root, "sites");
    if (!list.is_array()) throw std::invalid_argument("The sites are not a list.");
    std::vector<SitePermissions> sites;
    // A bad site throws out of the loop, so the caller gets the full list or none of it.
    for (const auto& object : list) sites.push_back(siteFromJson(object));
    return sites;
}

void PermissionStore::load() {
    if (!file_) return;
    std::error_code missing;
    // Looks at the link itself, so a symbolic link with a missing target counts as present and
    // goes on to the read instead of passing for a store with nothing saved.
    if (!fs::exists(fs::symlink_status(*file_, missing))) return;
    try {
        auto bytes = private_files::read(*file_);
        // EIO is used when the failed read left errno at 0, so the error does not carry the code
        // for success.
        if (!bytes) throw FileError(errno ? errno : EIO, *file_);
        auto list = decode(*bytes);
        std::erase_if(list, [](const SitePermissions& site) { return !site.hasDecision(); });
        sortByKey(list);
        // Set directly rather than through publish, so loading does not write the file back.
        sites.set(std::move(list));
    } catch (const std::exception& error) {
        std::string message = kUnreadable + describe(error);
        // Set the file aside so the next change cannot save over its decisions.
        if (auto aside = private_files::setAsideDated(*file_, std::chrono::time_point_cast<Clock::duration>(now_()))) {
            message += " It was kept as \u201C" + aside->filename().string() + "\u201D.";
        } else {
            // The file could not be moved, so save does nothing from now on: decisions still
            // change in memory and the unreadable file stays as it is.
            saves_ = false;
        }
        storageError.set(std::move(message));
    }
}

PermissionDecision PermissionStore::decision(PermissionKind kind, const SiteOrigin& origin) const {
    if (const auto* site = findSite(sites(), origin)) {
        // An "ask" here does not hide the parent's decision. With camera on ask and microphone on
        // deny in this store, and both allowed in the parent, camera gives allow and microphone
        // gives deny. Setting a kind back to ask therefore brings the parent's decision back into
        // force.
        if (auto value = site->value(kind); value != PermissionDecision::ask) return value;
    }
    return parent_ ? parent_->decision(kind, origin) : PermissionDecision::ask;
}

PermissionDecision PermissionStore::decision(const std::vector<PermissionKind>& kinds, const SiteOrigin& origin) const {
    // Without this line an empty list would come out as allow, since allAllowed starts as true.
    if (kinds.empty()) return PermissionDecision::ask;
    bool allAllowed = true;
    for (auto kind : kinds) {
        auto value = decision(kind, origin);
        // One denied kind decides for the whole list, and allow needs every kind allowed: camera
        // allowed with microphone undecided gives ask, camera allowed with microphone denied gives
        // deny.
        if (value == PermissionDecision::deny) return PermissionDecision::deny;
        allAllowed = allAllowed && value == PermissionDecision::allow;
    }
    return allAllowed ? PermissionDecision::allow : PermissionDecision::ask;
}

void PermissionStore::set(PermissionDecision decision, const std::vector<PermissionKind>& kinds, const SiteOrigin& origin) {
    Date stamp = now_();
    const auto* existing = findSite(sites(), origin);
    // Starts from a copy of the existing entry, so kinds not named in this call keep their
    // decisions.
    SitePermissions site = existing ? *existing : SitePermissions{origin, PermissionDecision::ask, PermissionDecision::ask, std::nullopt, stamp};
    for (auto kind : kinds) {
        if (kind == PermissionKind::camera) {
            site.camera = decision;
        } else if (kind == PermissionKind::microphone) {
            site.microphone = decision;
        } else {
            // Ask is stored as an empty field, so the key is left out of the file.
            site.*decidedOnly(kind) = optionalDecision(decision);
        }
    }
    site.updatedAt = stamp;
    auto list = sites();
    std::erase_if(list, [&](const SitePermissions& other) { return other.origin == origin; });
    // Setting the last decided kind back to ask removes the site altogether, as its old entry was
    // erased above.
    if (site.hasDecision()) list.push_back(std::move(site));
    sortByKey(list);
    publish(std::move(list));
}

void PermissionStore::remove(const SiteOrigin& origin) {
    auto list = sites();
    // An unknown origin changes nothing and so causes no save.
    if (std::erase_if(list, [&](const SitePermissions& site) { return site.origin == origin; }) == 0) return;
    publish(std::move(list));
}

void PermissionStore::removeAll() {
    if (sites().empty()) return;
    publish({});
}

void PermissionStore::replaceAll(std::vector<SitePermissions> list) {
    std::erase_if(list, [](const SitePermissions& site) { return !site.hasDecision(); });
    sortByKey(list);
    // Compared after filtering and sorting, so a list that differs only in its order or in
    // undecided sites is not saved again.
    if (list == sites()) return;
    publish(std::move(list));
}

void PermissionStore::publish(std::vector<SitePermissions> list) {
    // Must come before save, which encodes the current value of `sites`.
    sites.update([&](auto& value) { value = std::move(list); });
    save();
}

void PermissionStore::save() {
    if (!file_ || !saves_) return;
    std::weak_ptr<PermissionStore> weak = weak_from_this();
    queue_->async(
        [bytes = encode(sites()), target = *file_]() -> std::optional<std::string> {
            try {
                private_files::write(bytes, target);
                return std::nullopt;
            } catch (const std::exception& error) {
                return "Site permissions could not be saved. " + describe(error);
            }
        },
        [weak](std::optional<std::string> failure) {
            // A successful save passes none, which clears any earlier message, including the one
            // from load. If the store is gone by then, the result is dropped.
            if (auto self = weak.lock()) self->storageError.set(std::move(failure));
        });
}

}  // namespace vesk
