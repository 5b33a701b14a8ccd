#pragma once
// The system's per-user folders.
#include <filesystem>
#include <optional>

namespace fennick::platform::folders {

// The per-user application-data folder: "Library/Application Support" under
// the home folder on macOS; on Linux $XDG_DATA_HOME when it is absolute, else
// ".local/share" under the home folder. Absent when neither is known.
std::optional<std::filesystem::path> user_data_dir();

// The studio's application identifier, which names its data folder.
inline constexpr const char* kAppIdentifier = "com.orlune.fennick";

// The application-data folder: user_data_dir() joined with the identifier.
std::optional<std::filesystem::path> app_data_dir();

// The packaged resource folder (its "resources/" holds voices and models):
// on macOS the bundle's Resources; elsewhere the folder of the running
// program, unless the shell set another one at start-up.
std::optional<std::filesystem::path> resource_dir();
void set_resource_dir(std::filesystem::path dir);

}  // namespace fennick::platform::folders
