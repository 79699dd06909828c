#include "core/sync/syncthing_config.h"

#include <glib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "core/files/private_files.h"

namespace vesk {

namespace {

std::filesystem::path under(const char* variable, const char* fallbackInHome) {
    const char* set = g_getenv(variable);
    if (set && *set && g_path_is_absolute(set)) return std::filesystem::path(set) / "syncthing";
    return std::filesystem::path(g_get_home_dir()) / fallbackInHome / "syncthing";
}

const xmlNode* child(const xmlNode* parent, std::string_view name) {
    for (const xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(node->name)) return node;
    return nullptr;
}

std::string text(const xmlNode* node) {
    if (!node) return {};
    xmlChar* content = xmlNodeGetContent(node);
    std::string value = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    std::string_view trimmed = value;
    while (!trimmed.empty() && g_ascii_isspace(trimmed.front())) trimmed.remove_prefix(1);
    while (!trimmed.empty() && g_ascii_isspace(trimmed.back())) trimmed.remove_suffix(1);
    return std::string(trimmed);
}

bool attributeIsTrue(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    bool isTrue = value && std::string_view(reinterpret_cast<const char*>(value)) == "true";
    xmlFree(value);
    return isTrue;
}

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
    xmlDoc* document = xmlReadMemory(configText.data(), static_cast<int>(configText.size()), "config.xml", nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document) return std::nullopt;
    const xmlNode* root = xmlDocGetRootElement(document);
    const xmlNode* gui = root && std::string_view(reinterpret_cast<const char*>(root->name)) == "configuration"
                             ? child(root, "gui")
                             : nullptr;
    std::optional<SyncthingAccess> access;
    std::string address = text(child(gui, "address"));
    std::string key = text(child(gui, "apikey"));
    if (gui && !address.empty() && !key.empty() && !address.starts_with('/') && !address.starts_with("unix")) {
        bool tls = attributeIsTrue(gui, "tls") || address.starts_with("https://");
        access = SyncthingAccess{(tls ? "https://" : "http://") + reachable(address), key};
    }
    xmlFreeDoc(document);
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
