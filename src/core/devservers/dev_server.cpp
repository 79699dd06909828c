#include "core/devservers/dev_server.h"

#include <algorithm>
#include <cmath>

#include <glib.h>

#include "core/devservers/dev_server_command.h"
#include "core/files/private_files.h"

namespace vesk {
namespace {

std::string toolOf(const std::string& command, const std::string& fallback) {
    return DevServerCommand::tool(DevServerCommand::split(command), fallback);
}

Date wholeSeconds(Date date) { return dateFromUnixSeconds(std::floor(unixSeconds(date))); }

}  // namespace

std::string DevServer::toolName() const { return tool ? *tool : toolOf(command, command); }

Json toJson(const DevServer& server) {
    Json value{{"pid", server.pid}, {"port", server.port}, {"command", server.command}, {"cwd", server.cwd},
               {"addresses", server.addresses}};
    if (server.projectID) value["projectID"] = *server.projectID;
    if (server.startedAt) value["startedAt"] = iso8601(*server.startedAt);
    if (server.tool) value["tool"] = *server.tool;
    return value;
}

DevServer devServerFromJson(const Json& value) {
    DevServer server;
    server.pid = value.at("pid").get<std::int32_t>();
    server.port = value.at("port").get<int>();
    server.command = value.at("command").get<std::string>();
    server.cwd = value.at("cwd").get<std::string>();
    server.addresses = value.at("addresses").get<std::vector<std::string>>();
    if (auto id = json::optionalString(value, "projectID")) server.projectID = *id;
    if (auto started = json::optionalString(value, "startedAt")) server.startedAt = parseISO8601(*started);
    if (auto tool = json::optionalString(value, "tool")) server.tool = *tool;
    return server;
}

bool DevServerLog::record(const std::vector<DevServer>& servers, Date at) {
    bool changed = false;
    for (const auto& server : servers) {
        if (!server.projectID) continue;
        std::string tool = server.toolName();
        auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
            return entry.projectID == *server.projectID && entry.port == server.port;
        });
        if (found != entries.end()) {
            if (found->command != tool) {
                found->command = tool;
                changed = true;
            }
            found->lastSeen = at;
        } else {
            entries.push_back({*server.projectID, server.port, tool, at});
            changed = true;
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.lastSeen > b.lastSeen; });
    if (entries.size() > kLimit) {
        entries.resize(kLimit);
        changed = true;
    }
    return changed;
}

std::optional<DevServerLog::Entry> DevServerLog::last(int port) const {
    std::optional<Entry> best;
    for (const auto& entry : entries) {
        if (entry.port == port && (!best || entry.lastSeen > best->lastSeen)) best = entry;
    }
    return best;
}

bool DevServerLog::trimCommands() {
    bool changed = false;
    for (auto& entry : entries) {
        std::string tool = toolOf(entry.command, "");
        if (!tool.empty() && tool != entry.command) {
            entry.command = tool;
            changed = true;
        }
    }
    return changed;
}

std::string DevServerLog::encoded() const {
    Json list = Json::array();
    for (const auto& entry : entries) {
        list.push_back({{"command", entry.command},
                        {"lastSeen", iso8601(wholeSeconds(entry.lastSeen))},
                        {"port", entry.port},
                        {"projectID", entry.projectID}});
    }
    return json::dump(Json{{"entries", list}}, 2) + "\n";
}

void DevServerLog::save(const std::filesystem::path& file) const { private_files::write(encoded(), file); }

std::optional<DevServerLog::Loaded> DevServerLog::decode(std::string_view text) {
    auto document = json::parse(text);
    const Json* list = document ? json::member(*document, "entries") : nullptr;
    if (!list || !list->is_array()) return std::nullopt;
    Loaded loaded;
    for (const auto& item : *list) {
        auto projectID = json::optionalString(item, "projectID");
        auto command = json::optionalString(item, "command");
        auto seen = json::optionalString(item, "lastSeen");
        auto port = json::optionalInteger(item, "port");
        auto lastSeen = seen ? parseISO8601(*seen) : std::nullopt;
        if (!projectID || !command || !lastSeen || !port || *port < 0 || *port > 65535) {
            ++loaded.skipped;
            continue;
        }
        loaded.entries.push_back({*projectID, static_cast<int>(*port), *command, *lastSeen});
    }
    return loaded;
}

DevServerLog DevServerLog::load(const std::filesystem::path& file) {
    DevServerLog log;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return log;
    auto text = private_files::read(file);
    if (!text) return log;
    auto loaded = decode(*text);
    if (!loaded) {
        auto aside = private_files::setAside(file);
        g_warning("Vesk dev servers: %s is no log of servers; %s", file.c_str(),
                  aside ? ("kept as " + aside->filename().string()).c_str() : "left in place");
        return log;
    }
    if (loaded->skipped > 0) {
        g_warning("Vesk dev servers: %zu entries of %s could not be read and were left out", loaded->skipped, file.c_str());
    }
    log.entries = std::move(loaded->entries);
    return log;
}

}  // namespace vesk
