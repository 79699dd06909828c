#pragma once
// One normal form per folder path (absolute, standardised, links resolved), and the text forms
// paths are compared in (canonically composed Unicode).

#include <string>
#include <string_view>

namespace vesk {

namespace PathNormalizer {

// The normal form: absolute and standardised, links resolved. A missing tail is appended to the
// nearest existing ancestor; a missing name that is spelled differently on disk (composed versus
// decomposed accents) takes the spelling on disk, otherwise its composed spelling. Never fails.
std::string normalize(std::string_view path);

// Absolute and standardised ("." removed, ".." applied, no trailing "/"), links untouched.
std::string standardize(std::string_view path);

// The canonically composed (NFC) form of a UTF-8 text; ASCII comes back unchanged.
std::string composed(std::string_view text);

// Whether `path` equals `folder` or lies below it, comparing composed forms.
bool contains(std::string_view folder, std::string_view path);

// The part of `path` below `folder` (without the "/"), or "" when it is not strictly below.
std::string relative(std::string_view path, std::string_view folder);

// Ascending order of composed forms (Unicode scalar order of UTF-8 bytes).
bool ascending(std::string_view left, std::string_view right);

// The last path component.
std::string lastComponent(std::string_view path);

}  // namespace PathNormalizer

}  // namespace vesk
