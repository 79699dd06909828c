#pragma once
// Where the user's Syncthing listens and the key its REST API asks for, read from its config.xml.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesk {

struct SyncthingAccess {
    std::string baseAddress;  // "http://127.0.0.1:8384", no trailing slash
    std::string apiKey;       // a secret: never logged or shown
    std::string certificate;  // for https, the PEM of the GUI's certificate in Syncthing's folder; the one accepted
    bool operator==(const SyncthingAccess&) const = default;
};

// Syncthing's config files in the order it looks for them: "$XDG_STATE_HOME/syncthing" (newer
// releases) then "$XDG_CONFIG_HOME/syncthing".
std::vector<std::filesystem::path> syncthingConfigCandidates();

// The GUI address and API key of a config.xml's text; nothing without both, or when the GUI
// listens on a Unix socket. An address on every interface is reached on loopback.
std::optional<SyncthingAccess> syncthingAccessFromConfig(const std::string& configText);

// The first candidate that reads, with the GUI's certificate ("https-cert.pem" beside it) when the
// GUI uses TLS; nothing when Syncthing was never set up for this user.
std::optional<SyncthingAccess> findSyncthing();

}  // namespace vesk
