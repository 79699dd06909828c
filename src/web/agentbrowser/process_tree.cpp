/*
 * Walks up the parent links in /proc, one lookup per generation, to tell whether one process
 * descends from another.
 */
#include "web/agentbrowser/process_tree.h"

#include <fstream>
#include <sstream>
#include <string>

namespace vesk::web::process_tree {

namespace {
constexpr int kMostGenerations = 63;
}

std::optional<pid_t> parentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "pid (command) state ppid ...": the command may hold spaces and parentheses.
    auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    if (!(rest >> state >> parent)) return std::nullopt;
    return static_cast<pid_t>(parent);
}

bool isDescendant(pid_t process, pid_t root, const std::function<std::optional<pid_t>(pid_t)>& parent) {
    // Roots 0 and 1 are refused even for the same pid, since nearly every process descends from
    // init.
    if (root <= 1) return false;
    if (process == root) return true;
    if (process <= 1) return false;
    pid_t current = process;
    int compared = 0;
    while (current > 1) {
        auto next = parent(current);
        if (!next) return false;
        // The 63rd ancestor is still compared with the root, the 64th is not, so a circle of
        // parent links also ends.
        if (*next == current || compared == kMostGenerations) return false;
        ++compared;
        if (*next == root) return true;
        current = *next;
    }
    return false;
}

}  // namespace vesk::web::process_tree
