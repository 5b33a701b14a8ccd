/*
 * Opens a path for reading, keeps the descriptor only if fstat reports a regular file, and words
 * the failure codes.
 */
#include "core/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/text.hpp"

namespace fennick::files {

int open_regular(const char* path, int& fd, struct stat& st) {
    fd = -1;
    // O_NONBLOCK makes opening a FIFO without a writer return at once, so the type test can reject
    // it.
    int f = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (f < 0) return errno;
    if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
        int e = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
        ::close(f);
        return e;
    }
    if (int fl = ::fcntl(f, F_GETFL); fl >= 0) ::fcntl(f, F_SETFL, fl & ~O_NONBLOCK);
    fd = f;
    return 0;
}

std::string open_error_text(int e) {
    return e == kNotRegularFile ? std::string("not a regular file") : text::os_error(e);
}

}  // namespace fennick::files
