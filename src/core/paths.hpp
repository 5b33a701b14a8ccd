#pragma once
// Path helpers shared by the modules.
#include <filesystem>
#include <optional>
#include <string>

namespace fennick::paths {

namespace fs = std::filesystem;

// $HOME when set and not empty, else the user's password-database entry.
std::optional<fs::path> home_dir();

// The path with its extension replaced: the text after the last "." of the
// final component (unless that dot starts the component) becomes `ext`
// (given without the dot); a path without extension gets "." + ext.
std::string with_extension(const std::string& path, const std::string& ext);

}  // namespace fennick::paths
