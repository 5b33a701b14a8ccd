#pragma once
// Helpers shared by the store's source files.
#include <cstddef>
#include <string>
#include <system_error>

#include "core/files.hpp"
#include "core/text.hpp"

namespace fennick::project_manager::detail {

// One informational line on standard output, whole even when other threads
// print at the same moment.
void log_line(const std::string& line);

inline std::string cause(const std::error_code& ec) { return text::os_error(ec.value()); }

// The whole file into `out`; 0 or the errno of the failure.
// A FIFO, device or socket is refused (kNotRegularFile) after opening, so
// nothing blocks on a FIFO and /dev/zero cannot grow without end.
int read_whole_file(const char* path, std::string& out);
inline constexpr int kNotRegularFile = files::kNotRegularFile;
// The system's text for a read_whole_file failure.
std::string read_error_text(int e);
// Writes all of `size` bytes to `fd`; 0 or the errno.
int write_all(int fd, const void* data, std::size_t size);

}  // namespace fennick::project_manager::detail
