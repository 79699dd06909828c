#pragma once
// A process's argument vector turned into what the browser shows and tells agents: a short tool
// name ("vite", "python3 -m http.server", "node server.js") and a display command with secrets
// masked. Pure functions, callable from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace vesk::DevServerCommand {

using Arguments = std::vector<std::string>;

// Program names that run a script named by a later argument.
bool isInterpreter(std::string_view word);

// The words that name the program: base names for paths, a package runner's script for its
// interpreter.
Arguments words(const Arguments& arguments);

// Not empty, without "=", "@" and "://", and not shaped like a token (20 or more letters,
// digits, "_" and "-").
bool isPlain(std::string_view word);

// At most 60 characters unless it is the fallback. A second word joins only as a script path or a
// short lower-case word; after "-m" only a module name.
std::string tool(const Arguments& arguments, const std::string& fallback);

// The same length as `arguments`, with secret values, the argument after a secret option and the
// user information of addresses replaced by "…".
Arguments redact(const Arguments& arguments);

// The redacted words joined by spaces, at most 120 characters unless it is the fallback; words of
// 16 or more letters and digits are masked too.
std::string display(const Arguments& arguments, const std::string& fallback);

// A command line split at spaces, without empty pieces.
Arguments split(std::string_view command);

}  // namespace vesk::DevServerCommand
