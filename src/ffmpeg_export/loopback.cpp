#include "ffmpeg_export/loopback.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/text.hpp"

namespace fennick::ffmpeg_export {

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace

Result<int> bind_loopback_listener() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Err(text::last_os_error());
    int one = 1;
    sockaddr_in a = loopback(0);
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 128) != 0) {
        // Read before close, which may overwrite errno.
        std::string e = text::last_os_error();
        ::close(fd);
        return Err(e);
    }
    return fd;
}

Result<std::uint16_t> listener_port(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // The listener was bound to port 0, so the real port is known only by asking the socket; it
    // comes back in network byte order.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return Err(text::last_os_error());
    return static_cast<std::uint16_t>(ntohs(a.sin_port));
}

void poke_loopback(std::uint16_t port) {
    // Never blocks: a full backlog must not hold up the caller.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Being a mere wake-up, this has no error to report to the caller.
    if (fd < 0) return;
    sockaddr_in a = loopback(port);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::close(fd);
}

}  // namespace fennick::ffmpeg_export
