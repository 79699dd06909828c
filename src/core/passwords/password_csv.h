#pragma once
// Reads the password files other browsers export as comma-separated values, and writes Vesk's own.
// Pure: no files, no store.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/passwords/credential_store.h"

namespace vesk::PasswordCSV {

struct Entry {
    LoginOrigin origin;
    std::string username;  // trimmed of spaces and tabs
    std::string password;  // as in the cell, never empty
    bool operator==(const Entry&) const = default;
};

struct Result {
    std::vector<Entry> entries;  // one per origin and user name; a later row wins
    int skipped = 0;             // non-blank rows that were no usable login
};

class ParseError : public std::runtime_error {
public:
    ParseError();  // the one case: not a password export
};

// Throws ParseError when the text has no rows or the header lacks an address or password column.
Result parse(std::string_view text);

// The rows of the text, fields unquoted. Works on code points; a leading byte-order mark is dropped.
std::vector<std::vector<std::string>> records(std::string_view text);

// The site of an address cell, or nothing.
std::optional<LoginOrigin> origin(std::string_view cell);

// A "url,username,password" file, every field quoted, CRLF line ends: `parse` reads it back whole.
std::string write(const std::vector<Entry>& entries);

}  // namespace vesk::PasswordCSV
