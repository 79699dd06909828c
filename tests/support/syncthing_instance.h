#pragma once
// A private Syncthing for tests: its own home and config, the GUI and the sync port on loopback,
// discovery, relays, NAT traversal, usage and crash reports off. Ended (and waited for) with the object.

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace vesk::testing {

class SyncthingInstance {
public:
    // `https`: the GUI answers over TLS with the certificate Syncthing makes in its folder.
    explicit SyncthingInstance(const std::filesystem::path& home, bool https = false);
    ~SyncthingInstance();
    SyncthingInstance(const SyncthingInstance&) = delete;
    SyncthingInstance& operator=(const SyncthingInstance&) = delete;

    // False when the program could not be started (the reason in `problem()`).
    bool started() const { return process_ > 0; }
    const std::string& problem() const { return problem_; }
    const std::string& guiAddress() const { return guiAddress_; }  // "http://127.0.0.1:<port>" or "https://…"
    // Syncthing's folder: config.xml, the GUI's "https-cert.pem", the device's "cert.pem".
    std::filesystem::path configFolder() const { return home_ / "config"; }
    const std::string& apiKey() const { return apiKey_; }
    // Where other instances reach this one: "tcp://127.0.0.1:<port>".
    const std::string& syncAddress() const { return syncAddress_; }

    // Ends the program as a crash would (SIGKILL) or asks it to end; waits for it either way.
    void kill();
    void stop();
    // Starts it again on the same home and ports.
    void restart();

private:
    void start();
    std::filesystem::path home_;
    std::string guiAddress_, apiKey_, syncAddress_, problem_;
    pid_t process_ = -1;
};

}  // namespace vesk::testing
