#include "platform/folders/folders.hpp"

#include "core/paths.hpp"
#include "core/settings.hpp"

namespace fennick::platform::folders {

std::optional<std::filesystem::path> user_data_dir() {
#ifdef __APPLE__
    if (auto home = paths::home_dir()) return *home / "Library" / "Application Support";
    return std::nullopt;
#else
    if (auto xdg = settings::xdg_data_home()) {
        std::filesystem::path p(*xdg);
        if (p.is_absolute()) return p;
    }
    if (auto home = paths::home_dir()) return *home / ".local" / "share";
    return std::nullopt;
#endif
}

}  // namespace fennick::platform::folders
