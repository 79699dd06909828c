#include "core/sync/sync_model.h"

#include <chrono>

#include <gio/gio.h>

#include "core/files/preferences.h"

namespace vesk {

namespace {

constexpr auto kWatchInterval = std::chrono::seconds(3);
constexpr int kStartTries = 30;

bool installed() {
    gchar* found = g_find_program_in_path("syncthing");
    g_free(found);
    return found != nullptr;
}

constexpr auto kQuiet =
    static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE);

// Where there is no user service manager (or Debian's unit is missing), Syncthing runs on its own.
void serveSyncthing() {
    const char* command[] = {"syncthing", "serve", "--no-browser", "--no-restart", nullptr};
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(command, kQuiet, &error);
    g_clear_error(&error);
    if (process) g_object_unref(process);
}

void startUserService() {
    const char* command[] = {"systemctl", "--user", "enable", "--now", "syncthing.service", nullptr};
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(command, kQuiet, &error);
    g_clear_error(&error);
    if (!process) return serveSyncthing();
    g_subprocess_wait_check_async(
        process, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer) {
            GError* failed = nullptr;
            if (!g_subprocess_wait_check_finish(G_SUBPROCESS(source), result, &failed)) serveSyncthing();
            g_clear_error(&failed);
            g_object_unref(source);
        },
        nullptr);
}

}  // namespace

SyncModel::SyncModel(Preferences& preferences, std::filesystem::path syncFolder, LibraryFolder folder)
    : preferences_(preferences), syncFolder_(std::move(syncFolder)), folder_(std::move(folder)) {
    change([&](SyncPaneState& next) { next.enabled = preferences_.get<bool>(kSyncEnabledKey, false); });
}

SyncModel::~SyncModel() {
    life_.end();
    setup_.reset();
    client_.reset();
}

void SyncModel::change(std::function<void(SyncPaneState&)> edit) {
    SyncPaneState next = state.get();
    edit(next);
    state.set(std::move(next));
}

void SyncModel::startWatching() {
    look();
    poll_.repeat(std::chrono::duration_cast<std::chrono::milliseconds>(kWatchInterval),
                 life_.guard([this] { look(); }));
}

void SyncModel::stopWatching() { poll_.cancel(); }

void SyncModel::connect(const SyncthingAccess& access) {
    if (client_ && client_->access() == access) return;
    setup_.reset();
    client_ = std::make_unique<SyncthingClient>(access);
    setup_ = std::make_unique<SyncthingSetup>(*client_, folder_);
}

void SyncModel::look() {
    std::optional<SyncthingAccess> access = findSyncthing();
    if (!access) {
        bool starting = state.get().reach == SyncPaneState::Reach::starting;
        change([&](SyncPaneState& next) {
            next.reach = starting      ? next.reach
                         : installed() ? SyncPaneState::Reach::notRunning
                                       : SyncPaneState::Reach::notInstalled;
        });
        return;
    }
    connect(*access);
    read();
}

void SyncModel::read() {
    setup_->readStatus(life_.guard([this](Outcome<SyncthingStatus> answer) {
        change([&](SyncPaneState& next) {
            if (answer.ok()) {
                if (next.reach == SyncPaneState::Reach::refused) next.problem.clear();
                next.reach = SyncPaneState::Reach::running;
                next.status = std::move(*answer.value);
                startWait_.cancel();
            } else if (isRefusal(answer.error)) {
                next.reach = SyncPaneState::Reach::refused;
                next.status = {};
                next.problem = answer.error;
                startWait_.cancel();
            } else if (next.reach != SyncPaneState::Reach::starting) {
                next.reach = installed() ? SyncPaneState::Reach::notRunning : SyncPaneState::Reach::notInstalled;
                next.status = {};
            }
        });
    }));
}

void SyncModel::startSyncthing() {
    if (!installed()) return change([](SyncPaneState& next) { next.reach = SyncPaneState::Reach::notInstalled; });
    change([](SyncPaneState& next) {
        next.reach = SyncPaneState::Reach::starting;
        next.problem.clear();
    });
    startUserService();
    startTries_ = 0;
    startWait_.repeat(std::chrono::milliseconds(1000), life_.guard([this] {
        if (++startTries_ > kStartTries) {
            startWait_.cancel();
            change([](SyncPaneState& next) {
                next.reach = SyncPaneState::Reach::notRunning;
                next.problem =
                    "Syncthing did not start. Try \u201Csyncthing serve --no-browser\u201D in a terminal to see why.";
            });
            return;
        }
        look();
    }));
}

SyncthingSetup::Done<bool> SyncModel::thenLook() {
    change([](SyncPaneState& next) {
        next.busy = true;
        next.problem.clear();
    });
    return life_.guard([this](Outcome<bool> done) {
        change([&](SyncPaneState& next) {
            next.busy = false;
            if (done.failed()) next.problem = done.error;
        });
        if (setup_) read();
    });
}

void SyncModel::setEnabled(bool on) {
    if (on == state.get().enabled) return;
    if (!on) {
        preferences_.set(kSyncEnabledKey, false);
        change([](SyncPaneState& next) { next.enabled = false; });
        if (setup_ && state.get().reach == SyncPaneState::Reach::running) setup_->pauseLibrary(true, thenLook());
        return;
    }
    std::string device = state.get().status.ownDeviceId;
    if (!setup_ || state.get().reach != SyncPaneState::Reach::running || device.empty())
        return change([](SyncPaneState& next) { next.problem = "Start Syncthing first: Vesk syncs through it."; });
    auto finish = thenLook();
    setup_->shareLibrary(syncFolder_, life_.guard([this, device, finish](Outcome<bool> shared) {
        if (shared.ok()) {
            preferences_.set(kSyncDeviceKey, device);
            preferences_.set(kSyncEnabledKey, true);
            change([](SyncPaneState& next) { next.enabled = true; });
        }
        finish(std::move(shared));
    }));
}

void SyncModel::addMachine(const std::string& typedId, const std::string& name) {
    std::optional<std::string> id = normalDeviceId(typedId);
    if (!id)
        return change([](SyncPaneState& next) {
            next.problem =
                "That is not a device ID. Copy it from the other machine\u2019s Sync settings: eight groups of seven "
                "letters and digits.";
        });
    if (*id == state.get().status.ownDeviceId)
        return change([](SyncPaneState& next) { next.problem = "That is this machine\u2019s own ID."; });
    if (!setup_) return;
    std::string trimmed = name;
    while (!trimmed.empty() && g_ascii_isspace(trimmed.back())) trimmed.pop_back();
    setup_->addMachine(*id, trimmed.substr(0, 100), thenLook());
}

void SyncModel::removeMachine(const std::string& deviceId) {
    if (setup_) setup_->removeMachine(deviceId, thenLook());
}

}  // namespace vesk
