#pragma once
// The frame ingest server of one streaming render session: plain HTTP/1.1 on
// a loopback listener, every frame body appended to FFmpeg's standard input.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace fennick::ffmpeg_export {

// Shared between the session record and its ingest thread.
struct IngestShared {
    std::atomic<bool> running{true};
    std::string token;             // every frame request carries it
    std::uint64_t frame_bytes = 0;  // width × height × 4
    std::atomic<std::uint64_t> frames_delivered{0};  // whole frames handed to FFmpeg
    std::atomic<std::uint64_t> partial_bytes{0};     // of the frame whose parts are still coming

    // The first reason the output can no longer be trusted, if any.
    void fail(std::string reason);
    std::optional<std::string> failure() const;

private:
    mutable std::mutex m_;
    std::optional<std::string> failure_;
};

// Header name of the session token (lower-case).
inline constexpr const char* kTokenHeader = "x-fennick-token";
// A request carrying this header (lower-case) holds part of a frame: its value
// is the part's byte offset in the frame, and the parts come in order. The web
// view copies a request body over and over while it sends it, so a few smaller
// bodies cost it far less than one whole frame.
inline constexpr const char* kFramePartHeader = "x-fennick-frame-part";

// Serves every connection side by side on one thread (an idle keep-alive
// connection, or one that has not shown its token yet, never holds up one that
// has a request); frame bodies reach FFmpeg whole, one after the other, in the
// order their requests came in. Ends when the running flag is cleared (a body
// already streaming may finish); then closes the listener and FFmpeg's input
// (both owned here).
void run_ingest(int listen_fd, int ffmpeg_stdin, std::shared_ptr<IngestShared> shared);

}  // namespace fennick::ffmpeg_export
