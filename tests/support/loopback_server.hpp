#pragma once
// A small HTTP server on 127.0.0.1 for tests. Each connection gets its own
// thread; the handler receives the socket, the first chunk of the request
// (its head) and a flag that turns true when the server is being stopped.
// The destructor stops accepting, wakes blocked handlers and joins them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fennick::testing {

class LoopbackServer {
public:
    using Handler = std::function<void(int fd, const std::string& head, const std::atomic<bool>& stopping)>;

    explicit LoopbackServer(Handler handler) : handler_(std::move(handler)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        ::listen(fd_, 16);
        accept_thread_ = std::thread([this] { accept_loop(); });
    }

    ~LoopbackServer() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        accept_thread_.join();
        ::close(fd_);
        std::vector<std::thread> threads;
        {
            std::lock_guard g(mutex_);
            for (int c : open_) ::shutdown(c, SHUT_RDWR);
            threads.swap(threads_);
        }
        for (auto& t : threads) t.join();
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // The path of a request head ("GET /x HTTP/1.1" → "/x").
    static std::string path_of(const std::string& head) {
        auto sp1 = head.find(' ');
        if (sp1 == std::string::npos) return "";
        auto sp2 = head.find(' ', sp1 + 1);
        return head.substr(sp1 + 1, sp2 == std::string::npos ? std::string::npos : sp2 - sp1 - 1);
    }

    static void send_all(int fd, const std::string& data) {
        ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    }

private:
    void accept_loop() {
        while (!stopping_) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            std::lock_guard g(mutex_);
            open_.push_back(c);
            threads_.emplace_back([this, c] {
                char buf[8192];
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                handler_(c, std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), stopping_);
                std::lock_guard g2(mutex_);
                std::erase(open_, c);
                ::close(c);
            });
        }
    }

    Handler handler_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread accept_thread_;
    std::mutex mutex_;
    std::vector<int> open_;
    std::vector<std::thread> threads_;
};

}  // namespace fennick::testing
