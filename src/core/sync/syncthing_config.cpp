#include "core/sync/syncthing_config.h"

#include <glib.h>

#include "core/files/private_files.h"
#include "core/text/unicode.h"
#include "core/xml/xml_document.h"

namespace vesk {

namespace {

std::filesystem::path under(const char* variable, const char* fallbackInHome) {
    const char* set = g_getenv(variable);
    if (set && *set && g_path_is_absolute(set)) return std::filesystem::path(set) / "syncthing";
    return std::filesystem::path(g_get_home_dir()) / fallbackInHome / "syncthing";
}

std::string text(const xmlNode* node) { return std::string(unicode::trimmedASCII(xml::content(node))); }

// "0.0.0.0:8384" and "[::]:8384" listen everywhere, loopback included.
std::string reachable(std::string address) {
    for (std::string_view scheme : {"http://", "https://"})
        if (address.starts_with(scheme)) address.erase(0, scheme.size());
    if (address.starts_with("0.0.0.0:")) return "127.0.0.1" + address.substr(7);
    if (address.starts_with("[::]:")) return "[::1]" + address.substr(4);
    if (address.starts_with(':')) return "127.0.0.1" + address;
    return address;
}

}  // namespace

std::vector<std::filesystem::path> syncthingConfigCandidates() {
    return {under("XDG_STATE_HOME", ".local/state") / "config.xml", under("XDG_CONFIG_HOME", ".config") / "config.xml"};
}

std::optional<SyncthingAccess> syncthingAccessFromConfig(const std::string& configText) {
    xml::Document document = xml::read(configText);
    const xmlNode* root = document.root();
    const xmlNode* gui = root && std::string_view(reinterpret_cast<const char*>(root->name)) == "configuration"
                             ? xml::child(root, "gui")
                             : nullptr;
    std::optional<SyncthingAccess> access;
    std::string address = text(xml::child(gui, "address"));
    std::string key = text(xml::child(gui, "apikey"));
    if (gui && !address.empty() && !key.empty() && !address.starts_with('/') && !address.starts_with("unix")) {
        bool tls = xml::attribute(gui, "tls") == "true" || address.starts_with("https://");
        access = SyncthingAccess{(tls ? "https://" : "http://") + reachable(address), key};
    }
    return access;
}

std::optional<SyncthingAccess> findSyncthing() {
    for (const std::filesystem::path& candidate : syncthingConfigCandidates()) {
        std::optional<std::string> text = private_files::read(candidate);
        if (!text) continue;
        std::optional<SyncthingAccess> access = syncthingAccessFromConfig(*text);
        if (!access) continue;
        if (access->baseAddress.starts_with("https://"))
            access->certificate = private_files::read(candidate.parent_path() / "https-cert.pem").value_or("");
        return access;
    }
    return std::nullopt;
}

}  // namespace vesk
