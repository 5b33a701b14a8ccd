/*
 * Finds the per-user data folder, the studio's own folder inside it and the folder of packaged
 * resources, giving nothing when the environment offers no answer. app_data_dir extends
 * user_data_dir. set_resource_dir and resource_dir share one slot behind a mutex, and a folder set
 * there wins over the running program's own folder.
 */
#include "platform/folders/folders.hpp"

#include <mutex>
#include <optional>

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
        // A relative value is ignored, and the home folder decides instead.
        if (p.is_absolute()) return p;
    }
    if (auto home = paths::home_dir()) return *home / ".local" / "share";
    return std::nullopt;
#endif
}

std::optional<std::filesystem::path> app_data_dir() {
    if (auto base = user_data_dir()) return *base / kAppIdentifier;
    return std::nullopt;
}

namespace {
std::mutex& resource_lock() {
    // Allocated once and not freed, so the lock stays usable while the process shuts down.
    static auto* m = new std::mutex();
    return *m;
}
std::optional<std::filesystem::path>& resource_slot() {
    static auto* s = new std::optional<std::filesystem::path>();
    return *s;
}
}  // namespace

void set_resource_dir(std::filesystem::path dir) {
    std::lock_guard g(resource_lock());
    resource_slot() = std::move(dir);
}

std::optional<std::filesystem::path> resource_dir() {
    {
        std::lock_guard g(resource_lock());
        if (resource_slot()) return resource_slot();
    }
    std::error_code ec;
#ifdef __APPLE__
    return std::nullopt;  // the bundle's folder is set by the shell
#else
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe.parent_path();
#endif
}

}  // namespace fennick::platform::folders
