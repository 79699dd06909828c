#pragma once
// Per-site decisions on the camera, the microphone, the location, automatic downloads, ads and
// trackers, pop-ups and notifications, kept in "permissions.json".

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/dates.h"
#include "core/base/published.h"
#include "core/base/serial_queue.h"
#include "core/privacy/permission_request.h"
#include "core/site/site_origin.h"

namespace vesk {

namespace fs = std::filesystem;

// "Camera", "Microphone", "Location", "Automatic downloads", "Ads and trackers", "Pop-ups", "Notifications".
std::string permissionTitle(PermissionKind kind);

// `ask` means no decision: the user is asked.
enum class PermissionDecision { ask, allow, deny };

std::string_view rawValue(PermissionDecision decision);
std::optional<PermissionDecision> permissionDecisionFrom(std::string_view raw);

struct SitePermissions {
    SiteOrigin origin;
    PermissionDecision camera = PermissionDecision::ask;
    PermissionDecision microphone = PermissionDecision::ask;
    std::optional<PermissionDecision> location;  // absent reads as ask
    Date updatedAt;
    std::optional<PermissionDecision> automaticDownloads;  // absent reads as ask
    std::optional<PermissionDecision> adsAndTrackers;      // absent reads as ask: blocked
    std::optional<PermissionDecision> popups;              // absent reads as ask
    std::optional<PermissionDecision> notifications;       // absent reads as ask

    PermissionDecision value(PermissionKind kind) const;
    bool hasDecision() const;
    bool operator==(const SitePermissions&) const = default;
};

class PermissionStore : public std::enable_shared_from_this<PermissionStore> {
public:
    using Now = std::function<Date()>;

    // Loads `file` when given; never fails: a read failure is reported in `storageError`, and an
    // unreadable file is first renamed to "permissions-unreadable-<date>.json" so no save covers it.
    // A store without a file is never read or written; `parent` answers what this store leaves open.
    static std::shared_ptr<PermissionStore> make(std::optional<fs::path> file = std::nullopt,
                                                 std::shared_ptr<PermissionStore> parent = nullptr, Now now = nullptr);
    ~PermissionStore();
    PermissionStore(const PermissionStore&) = delete;
    PermissionStore& operator=(const PermissionStore&) = delete;

    // One record per origin that has a decision, sorted by origin key.
    Published<std::vector<SitePermissions>> sites;
    // The last read or save failure; cleared by the next successful save.
    Published<std::optional<std::string>> storageError;

    const std::optional<fs::path>& file() const { return file_; }
    const std::shared_ptr<PermissionStore>& parent() const { return parent_; }

    // This store's allow or deny, else the parent's, else ask.
    PermissionDecision decision(PermissionKind kind, const SiteOrigin& origin) const;
    // For a request wanting all kinds together: deny if any is denied, allow if all are allowed, else ask.
    PermissionDecision decision(const std::vector<PermissionKind>& kinds, const SiteOrigin& origin) const;

    // These act on this store only, never on the parent, and save.
    void set(PermissionDecision decision, const std::vector<PermissionKind>& kinds, const SiteOrigin& origin);
    void remove(const SiteOrigin& origin);
    void removeAll();
    // Takes `list` in place of its records (what every machine's decisions merge to) and saves.
    void replaceAll(std::vector<SitePermissions> list);

    // Blocks until every queued write has run (their results still arrive on the main loop).
    void flush() {
        if (queue_) queue_->flush();
    }

    // The file's bytes for a list of records.
    static std::string encode(const std::vector<SitePermissions>& sites);
    // Throws on anything but a whole, valid file.
    static std::vector<SitePermissions> decode(std::string_view bytes);

private:
    PermissionStore(std::optional<fs::path> file, std::shared_ptr<PermissionStore> parent, Now now);
    void load();
    void publish(std::vector<SitePermissions> list);
    void save();

    std::optional<fs::path> file_;
    std::shared_ptr<PermissionStore> parent_;
    Now now_;
    bool saves_ = true;  // off while an unreadable file could not be moved aside
    // Only a store with a file has a worker: a private window's store starts no thread.
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace vesk
