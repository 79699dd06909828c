/*
 * Joins the kernel's TCP tables to processes by socket inode: the listening rows give the inodes,
 * the links in the processes' fd folders say who holds them, and both merge into one entry per pid
 * and port. scanNow takes that list, adds command, folder and start time from a cache keyed by
 * pid, and sorts the result. A cache entry holds as long as the process's start ticks stay the
 * same. A failed read of a file gives empty text or nullopt, so a process that exits during a scan
 * costs its details or its entry, not the scan. mutex_ guards the cache and both counters.
 */
#include "core/devservers/dev_server_monitor.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <sstream>
#include <unordered_map>

#include <glib.h>

#include "core/devservers/dev_server_command.h"
#include "core/files/private_files.h"
#include "core/text/split.h"

namespace vesk {
namespace {

// Bad UTF-8 replaced by U+FFFD.
std::string validText(std::string_view bytes) {
    // The length is passed along because the bytes are a slice that need not end in NUL. GLib
    // returns a new string, which is copied and then freed here.
    gchar* valid = g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size()));
    std::string text(valid);
    g_free(valid);
    return text;
}

// Takes the whole text or nothing: "1F90" gives 8080, while "1F9G" gives nullopt because parsing
// stops before the end. Empty text is an error too.
std::optional<std::uint64_t> hexNumber(std::string_view text) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Like hexNumber, refuses trailing characters, which lets owners use it to tell pid folders from
// other names. A signed Number still accepts a minus sign, so callers check the range.
template <class Number>
std::optional<Number> decimal(std::string_view text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The kernel prints each 32-bit word of the address as a native number.
std::optional<std::string> addressOf(std::string_view hex) {
    // Eight digits are an IPv4 address, 32 an IPv6 address of four words.
    if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
    unsigned char bytes[16] = {};
    for (std::size_t word = 0; word < hex.size() / 8; ++word) {
        auto value = hexNumber(hex.substr(word * 8, 8));
        if (!value) return std::nullopt;
        auto native = static_cast<std::uint32_t>(*value);
        // Copying the number's own bytes undoes the kernel's printing on either byte order. On a
        // little-endian machine "0100007F" becomes the bytes 7F 00 00 01, which is 127.0.0.1.
        std::memcpy(bytes + word * 4, &native, 4);
    }
    // Two digits make a byte, so half the text length covers the 4 or 16 bytes in use. The
    // wildcard addresses of both families become the same "*", and list then keeps one of them per
    // process and port.
    bool any = std::any_of(bytes, bytes + hex.size() / 2, [](unsigned char b) { return b != 0; });
    if (!any) return std::string("*");
    char text[INET6_ADDRSTRLEN] = {};
    if (!inet_ntop(hex.size() == 8 ? AF_INET : AF_INET6, bytes, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

// The pieces are views into `line`, so the text behind it must outlive them. Runs of blanks count
// as one separator; a newline is not a separator and stays in its piece.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        if (end > at) out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// An unreadable file looks like an empty one, which the parsers turn into no rows or nullopt.
std::string procText(const std::filesystem::path& file) { return private_files::read(file).value_or(""); }

std::filesystem::path processFolder(const std::filesystem::path& root, std::int32_t pid) { return root / std::to_string(pid); }

// The socket inodes each readable process holds, for the wanted inodes only; pids ascending.
std::unordered_map<std::uint64_t, std::vector<std::int32_t>> owners(const std::filesystem::path& root,
                                                                    const std::set<std::uint64_t>& wanted) {
    std::vector<std::int32_t> pids;
    if (DIR* dir = opendir(root.c_str())) {
        while (dirent* entry = readdir(dir)) {
            // Entries such as "self" or "net" are not numbers and drop out here.
            if (auto pid = decimal<std::int32_t>(entry->d_name); pid && *pid > 0) pids.push_back(*pid);
        }
        closedir(dir);
    }
    std::sort(pids.begin(), pids.end());
    std::unordered_map<std::uint64_t, std::vector<std::int32_t>> found;
    constexpr std::string_view kSocket = "socket:[";
    for (std::int32_t pid : pids) {
        int folder = open((processFolder(root, pid) / "fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // The process has ended or its descriptors may not be read by this user; its sockets then
        // go without this owner.
        if (folder < 0) continue;
        DIR* dir = fdopendir(folder);
        if (!dir) {
            // fdopendir takes over the descriptor only when it succeeds, so it is closed by hand
            // here and by closedir below.
            close(folder);
            continue;
        }
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            char target[64];
            ssize_t length = readlinkat(folder, entry->d_name, target, sizeof target - 1);
            // readlinkat adds no NUL, so the length bounds each access. "socket:[12345]" has 14
            // characters; without the 8 of the prefix and the closing bracket, 5 digits remain for
            // the inode.
            if (length <= static_cast<ssize_t>(kSocket.size()) || target[length - 1] != ']') continue;
            std::string_view link(target, static_cast<std::size_t>(length));
            if (link.substr(0, kSocket.size()) != kSocket) continue;
            auto inode = decimal<std::uint64_t>(link.substr(kSocket.size(), link.size() - kSocket.size() - 1));
            if (!inode || !wanted.contains(*inode)) continue;
            auto& holders = found[*inode];
            // A process can hold one socket through several descriptors. Pids are visited one
            // after another, so comparing with the last holder is enough to keep each pid once.
            if (holders.empty() || holders.back() != pid) holders.push_back(pid);
        }
        closedir(dir);
    }
    return found;
}

}  // namespace

namespace ProcNet {

std::vector<Listener> parse(std::string_view table) {
    std::vector<Listener> rows;
    bool header = true;
    for (std::string_view line : text::split(table, "\n")) {
        // The first line holds the column titles.
        if (std::exchange(header, false)) continue;
        auto parts = fields(line);
        if (parts.size() < 10 || parts[3] != "0A") continue;
        auto colon = parts[1].rfind(':');
        if (colon == std::string_view::npos) continue;
        auto address = addressOf(parts[1].substr(0, colon));
        auto port = hexNumber(parts[1].substr(colon + 1));
        auto inode = decimal<std::uint64_t>(parts[9]);
        if (!address || !port || *port < 1 || *port > 65535 || !inode || *inode == 0) continue;
        rows.push_back({*address, static_cast<int>(*port), *inode});
    }
    return rows;
}

std::vector<ListeningSocket> list(const std::filesystem::path& root) {
    std::vector<Listener> listeners = parse(procText(root / "net" / "tcp"));
    auto six = parse(procText(root / "net" / "tcp6"));
    listeners.insert(listeners.end(), six.begin(), six.end());
    // Without listeners there is no need to walk the descriptors of every process.
    if (listeners.empty()) return {};
    std::set<std::uint64_t> wanted;
    for (const auto& listener : listeners) wanted.insert(listener.inode);
    auto holders = owners(root, wanted);

    std::vector<ListeningSocket> sockets;
    // Indexes rather than pointers, because push_back may move the elements of `sockets`.
    std::map<std::pair<std::int32_t, int>, std::size_t> positions;
    std::map<std::int32_t, std::string> names;
    for (const auto& listener : listeners) {
        auto found = holders.find(listener.inode);
        if (found == holders.end()) continue;
        // A socket inherited across a fork has several holders, and each gets its own entry.
        for (std::int32_t pid : found->second) {
            auto key = std::pair(pid, listener.port);
            if (auto known = positions.find(key); known != positions.end()) {
                auto& addresses = sockets[known->second].addresses;
                if (std::find(addresses.begin(), addresses.end(), listener.address) == addresses.end()) {
                    addresses.push_back(listener.address);
                }
                continue;
            }
            auto name = names.find(pid);
            // A process with several ports has its name read once per call.
            if (name == names.end()) {
                std::string comm = procText(processFolder(root, pid) / "comm");
                while (!comm.empty() && (comm.back() == '\n' || comm.back() == '\0')) comm.pop_back();
                name = names.emplace(pid, comm).first;
            }
            positions[key] = sockets.size();
            sockets.push_back({pid, name->second, listener.port, {listener.address}});
        }
    }
    return sockets;
}

}  // namespace ProcNet

namespace ProcessFacts {

std::optional<std::uint64_t> startTicks(const std::filesystem::path& root, std::int32_t pid) {
    std::string stat = procText(processFolder(root, pid) / "stat");
    // The name stands in parentheses and may itself contain spaces and ")", so counting starts
    // after the last one.
    auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    auto parts = fields(std::string_view(stat).substr(close + 1));
    // After the name come fields 3 onwards; the start time is field 22.
    if (parts.size() < 20) return std::nullopt;
    // Index 0 is field 3, so field 22 is index 19.
    std::string_view ticks = parts[19];
    while (!ticks.empty() && ticks.back() == '\n') ticks.remove_suffix(1);
    return decimal<std::uint64_t>(ticks);
}

std::optional<Date> startDate(const std::filesystem::path& root, std::uint64_t ticks) {
    std::istringstream lines(procText(root / "stat"));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("btime ", 0) != 0) continue;
        auto boot = decimal<std::int64_t>(std::string_view(line).substr(6));
        long perSecond = sysconf(_SC_CLK_TCK);
        if (!boot || perSecond <= 0) return std::nullopt;
        // With a boot time of 1000 and 100 ticks per second, 250 ticks give 1002.5 seconds.
        return dateFromUnixSeconds(static_cast<double>(*boot) + static_cast<double>(ticks) / static_cast<double>(perSecond));
    }
    return std::nullopt;
}

std::optional<std::string> workingDirectory(const std::filesystem::path& root, std::int32_t pid) {
    std::error_code error;
    auto target = std::filesystem::read_symlink(processFolder(root, pid) / "cwd", error);
    if (error || target.empty()) return std::nullopt;
    return target.string();
}

std::optional<std::vector<std::string>> arguments(const std::filesystem::path& root, std::int32_t pid) {
    auto bytes = private_files::read(processFolder(root, pid) / "cmdline");
    if (!bytes) return std::nullopt;
    return parseCommandLine(*bytes);
}

std::optional<std::vector<std::string>> parseCommandLine(std::string_view bytes) {
    std::vector<std::string> strings;
    std::size_t start = 0;
    while (start < bytes.size()) {
        auto end = bytes.find('\0', start);
        if (end == std::string_view::npos) break;  // cut off before its NUL
        strings.push_back(validText(bytes.substr(start, end - start)));
        start = end + 1;
    }
    // A process without arguments gives nullopt, not an empty vector. Empty arguments between
    // others are kept, so positions stay true.
    if (strings.empty()) return std::nullopt;
    return strings;
}

}  // namespace ProcessFacts

DevServerMonitor::Readers DevServerMonitor::procReaders(const std::filesystem::path& root) {
    return {
        .lister = [root] { return ProcNet::list(root); },
        .inspector =
            [root](std::int32_t pid) {
                Process process{ProcessFacts::workingDirectory(root, pid), ProcessFacts::arguments(root, pid), std::nullopt};
                // The date needs both the process's ticks and the boot time; if either is missing,
                // startedAt stays empty.
                if (auto ticks = ProcessFacts::startTicks(root, pid)) process.startedAt = ProcessFacts::startDate(root, *ticks);
                return process;
            },
        .startTime = [root](std::int32_t pid) { return ProcessFacts::startTicks(root, pid); },
    };
}

DevServerMonitor::DevServerMonitor(Readers readers) : readers_(std::move(readers)) {}

std::vector<DevServer> DevServerMonitor::scanNow() {
    {
        // Counted under a short lock of its own, so that the lister below runs without holding up
        // pollCount and inspections.
        std::lock_guard lock(mutex_);
        ++pollCount_;
    }
    auto sockets = readers_.lister ? readers_.lister() : std::vector<ListeningSocket>{};
    // Held to the end, also while startTime and inspector run. Those readers must not call back
    // into this monitor, since the mutex is not recursive.
    std::lock_guard lock(mutex_);
    std::set<std::int32_t> seen;
    std::vector<DevServer> servers;
    for (const auto& socket : sockets) {
        seen.insert(socket.pid);
        auto start = readers_.startTime ? readers_.startTime(socket.pid) : std::nullopt;
        auto known = known_.find(socket.pid);
        // Two missing start times compare equal, so cached facts are kept when no start time can
        // be read.
        if (known == known_.end() || known->second.start != start) {
            ++inspections_;
            Process process = readers_.inspector ? readers_.inspector(socket.pid) : Process{};
            auto arguments = process.arguments.value_or(std::vector<std::string>{});
            std::string name = validText(socket.name);  // shown when the command line is not
            known = known_.insert_or_assign(socket.pid, Known{start, process.startedAt, process.cwd.value_or(""),
                                                              DevServerCommand::display(arguments, name),
                                                              DevServerCommand::tool(arguments, name)})
                        .first;
        }
        const Known& facts = known->second;
        servers.push_back({socket.pid, socket.port, facts.command, facts.cwd, std::nullopt, facts.startedAt,
                           socket.addresses, facts.tool});
    }
    // Forgets pids that no longer listen, which keeps the cache small. A process that stops
    // listening and later starts again is inspected anew, even with the same start time.
    std::erase_if(known_, [&](const auto& entry) { return !seen.contains(entry.first); });
    std::stable_sort(servers.begin(), servers.end(), [](const DevServer& a, const DevServer& b) {
        return a.port != b.port ? a.port < b.port : a.pid < b.pid;
    });
    return servers;
}

void DevServerMonitor::scan(std::function<void(std::vector<DevServer>)> done) {
    queue_.async([this] { return scanNow(); }, std::move(done));
}

int DevServerMonitor::pollCount() const {
    std::lock_guard lock(mutex_);
    return pollCount_;
}

int DevServerMonitor::inspections() const {
    std::lock_guard lock(mutex_);
    return inspections_;
}

}  // namespace vesk
