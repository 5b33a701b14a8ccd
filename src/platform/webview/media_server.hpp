#pragma once
// The loopback media server. Media elements in this web view cannot load
// from a custom scheme, so asset URLs given to <video>/<audio> are served
// from 127.0.0.1 instead. Guarded: every path starts with a per-launch
// secret, and only the page's own origins get CORS answers (other origins
// are refused), because any local process or web page could otherwise read
// the user's files through it.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace fennick::webview {

class MediaServer {
public:
    virtual ~MediaServer() = default;
    // "http://127.0.0.1:<port>/<secret>/": append the percent-encoded path.
    virtual const std::string& base_url() const = 0;
    virtual int port() const = 0;
};

// Any local process can open connections, so they are bounded: beyond
// `max_connections` (or when no thread can be started) a connection gets a
// 503 and is closed, and one that sends no full request head within
// `idle_timeout` (or stalls a send that long) is dropped.
struct MediaServerLimits {
    std::size_t max_connections = 64;
    std::chrono::milliseconds idle_timeout{10'000};
    // Held before answering each file request (a slow disk, for tests).
    std::chrono::milliseconds answer_delay{0};
};

// Binds a free port on 127.0.0.1 and serves until the process ends.
Result<std::shared_ptr<MediaServer>> start_media_server(std::vector<std::string> allowed_origins,
                                                        MediaServerLimits limits = {});

}  // namespace fennick::webview
