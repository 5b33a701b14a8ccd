/*
 * Finds the home directory and swaps file extensions by plain string search.
 */
#include "core/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace fennick::paths {

std::optional<fs::path> home_dir() {
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h);
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system names no limit, hence the fallback size.
    std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd pw{};
    passwd* out = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &out) == 0 && out && out->pw_dir &&
        *out->pw_dir)
        return fs::path(out->pw_dir);
    return std::nullopt;
}

std::string with_extension(const std::string& path, const std::string& ext) {
    auto slash = path.find_last_of('/');
    std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.find_last_of('.');
    std::string stem = path;
    // In "a.b/c" the dot lies before the name and in ".rc" it starts it, so both stay whole;
    // "x.tar.gz" loses only ".gz".
    if (dot != std::string::npos && dot > name_start) stem = path.substr(0, dot);
    if (ext.empty()) return stem;
    return stem + "." + ext;
}

}  // namespace fennick::paths
