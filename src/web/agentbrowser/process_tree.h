#pragma once
// Ancestry of processes, read from /proc.

#include <functional>
#include <optional>

#include <sys/types.h>

namespace vesk::web::process_tree {

// The parent of a process from /proc/<pid>/stat; nothing when it cannot be read.
std::optional<pid_t> parentOf(pid_t pid);

// True when `process` is `root` or descends from it within 63 generations.
bool isDescendant(pid_t process, pid_t root,
                  const std::function<std::optional<pid_t>(pid_t)>& parent = parentOf);

}  // namespace vesk::web::process_tree
