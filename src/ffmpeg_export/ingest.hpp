#pragma once
// The frame ingest server of one streaming render session: plain HTTP/1.1 on
// a loopback listener, every frame body appended to FFmpeg's standard input.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fennick::ffmpeg_export {

// A frame (or part) handed over inside the process instead of through a
// socket: the Linux window's page posts it over the shell's own command road,
// which skips the web view's network process. It passes the checks of a frame
// request; `done` is called on the ingest thread once its bytes are in
// FFmpeg's pipe (no reason), or with the reason it was refused or dropped.
struct HandedFrame {
    std::vector<std::uint8_t> bytes;
    std::string token;
    std::optional<std::uint64_t> part_at;
    bool part_bad = false;  // a part header that is not a number
    std::function<void(std::optional<std::string>)> done;
};

// Shared between the session record and its ingest thread.
struct IngestShared {
    IngestShared();
    ~IngestShared();
    IngestShared(const IngestShared&) = delete;
    IngestShared& operator=(const IngestShared&) = delete;

    std::atomic<bool> running{true};
    std::string token;             // every frame request carries it
    std::uint64_t frame_bytes = 0;  // one frame in the session's pixel form
    std::atomic<std::uint64_t> frames_delivered{0};  // whole frames handed to FFmpeg
    std::atomic<std::uint64_t> partial_bytes{0};     // of the frame whose parts are still coming

    // The first reason the output can no longer be trusted, if any.
    void fail(std::string reason);
    std::optional<std::string> failure() const;

    // Queues a handed frame and wakes the ingest; answers it at once (with the
    // reason) when the ingest no longer takes frames.
    void hand_over(HandedFrame frame);
    // The ingest's side: what was handed over since, and the descriptor that
    // becomes readable when there is more.
    std::deque<HandedFrame> take_handed();
    int wake_fd() const { return wake_fd_; }
    // The ingest has ended: later frames are answered at once; answers the
    // ones still queued.
    void close_hand_over(const std::string& reason);

private:
    mutable std::mutex m_;
    std::optional<std::string> failure_;
    std::deque<HandedFrame> handed_;
    std::optional<std::string> handed_closed_;
    int wake_fd_ = -1;
};

// Header name of the session token (lower-case).
inline constexpr const char* kTokenHeader = "x-fennick-token";
// A request carrying this header (lower-case) holds part of a frame: its value
// is the part's byte offset in the frame, and the parts come in order. The web
// view copies a request body over and over while it sends it, so a few smaller
// bodies cost it far less than one whole frame.
inline constexpr const char* kFramePartHeader = "x-fennick-frame-part";
// The session a handed-over frame belongs to (lower-case).
inline constexpr const char* kSessionHeader = "x-fennick-session";

// A part header's byte offset; `bad` when the value is not a plain decimal number.
struct PartOffset {
    std::uint64_t at = 0;
    bool bad = false;
};
PartOffset read_part_offset(std::string_view value);

// Serves every connection side by side on one thread (an idle keep-alive
// connection, or one that has not shown its token yet, never holds up one that
// has a request); frame bodies reach FFmpeg whole, one after the other, in the
// order their requests came in. Ends when the running flag is cleared (a body
// already streaming may finish); then closes the listener and FFmpeg's input
// (both owned here).
void run_ingest(int listen_fd, int ffmpeg_stdin, std::shared_ptr<IngestShared> shared);

}  // namespace fennick::ffmpeg_export
