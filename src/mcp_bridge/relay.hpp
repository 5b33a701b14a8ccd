#pragma once
// The outbound relay: a web socket from the studio to a relay service,
// announced as the desktop side of a pairing, over which a remote agent's
// tool calls run through the same router as the loopback HTTP API. Reopened
// 3 seconds after every failure or loss until the user disconnects.
#include <chrono>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.hpp"
#include "mcp_bridge/routes.hpp"

namespace fennick::mcp_bridge {

struct RelayStatus {
    bool connected = false;
    bool connecting = false;
    std::string relay_url;
    std::string pair_code;
    std::optional<std::string> last_error;
};

OrderedJson to_json(const RelayStatus& status);

inline constexpr std::chrono::seconds kRelayReconnectDelay{3};

// The inline commands' work. None fails: connection trouble shows in
// last_error while the relay keeps retrying.
RelayStatus connect_chatgpt_relay(const AppHandle& app, std::string_view relay_url, std::string_view pair_code);
RelayStatus disconnect_chatgpt_relay();
RelayStatus get_relay_status();

// relay_url + "?" (or "&" when it has a query) + "role=desktop&pair=" + the
// percent-encoded code.
std::string relay_address(std::string_view relay_url, std::string_view pair_code);

// The address without user information in its authority (the upgrade's
// Host is the text after the last "@"); other addresses unchanged.
std::string without_user_info(std::string_view address);

// The line written once connected, with any user:password of the address and
// the pairing code masked: both grant the relay link to whoever reads them.
std::string connected_log_line(std::string_view relay_url, std::string_view pair_code);

// One incoming text message: the reply to send, or nothing for a message
// that is not a tool call (not JSON, id or tool missing, empty or not text).
std::optional<std::string> serve_relay_message(const AppHandle& app, std::string_view text);

// A value behind a lock that remembers a holder left by an exception (the
// value may then be half-updated): later holders see poisoned().
template <class T>
class Poisonable {
public:
    class Guard {
    public:
        explicit Guard(Poisonable& p) : p_(p), lock_(p.mutex_), exceptions_(std::uncaught_exceptions()) {}
        ~Guard() {
            if (std::uncaught_exceptions() > exceptions_) p_.poisoned_ = true;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        bool poisoned() const { return p_.poisoned_; }
        T& operator*() { return p_.value_; }
        T* operator->() { return &p_.value_; }

    private:
        Poisonable& p_;
        std::lock_guard<std::mutex> lock_;
        int exceptions_;
    };

    Guard lock() { return Guard(*this); }

private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_{};
};

}  // namespace fennick::mcp_bridge
