#pragma once
// Opening a file the user named for reading. A FIFO would block the opener
// and a device (/dev/zero) never ends, so only regular files are kept.
#include <sys/stat.h>

#include <string>

namespace fennick::files {

// errno-style code for "exists but is neither a regular file nor a folder".
inline constexpr int kNotRegularFile = -1;

// Opens without blocking (close-on-exec), then keeps the descriptor only for
// a regular file, with blocking reads restored. 0 with `fd` and `st` set, or
// the errno (EISDIR for a folder, kNotRegularFile for anything else).
int open_regular(const char* path, int& fd, struct stat& st);

// The system's text for an open_regular (or later read) failure.
std::string open_error_text(int e);

}  // namespace fennick::files
