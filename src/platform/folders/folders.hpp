#pragma once
// The system's per-user folders.
#include <filesystem>
#include <optional>

namespace fennick::platform::folders {

// The per-user application-data folder: "Library/Application Support" under
// the home folder on macOS; on Linux $XDG_DATA_HOME when it is absolute, else
// ".local/share" under the home folder. Absent when neither is known.
std::optional<std::filesystem::path> user_data_dir();

}  // namespace fennick::platform::folders
