#pragma once
// The system's secure credential store (the macOS keychain; on Linux the
// Secret Service through libsecret), for secrets the user gives the studio.
// Items are named by a service and an account; nothing else is reachable.
#include <optional>
#include <string>

#include "core/result.hpp"

namespace fennick::platform::credentials {

// The stored secret, or nothing when no such item exists.
Result<std::optional<std::string>> read_secret(const std::string& service, const std::string& account);
// Creates or replaces the item; `label` names it in the store's own manager.
Status store_secret(const std::string& service, const std::string& account, const std::string& label,
                    const std::string& secret);
// Removes the item; removing an absent item succeeds.
Status erase_secret(const std::string& service, const std::string& account);

}  // namespace fennick::platform::credentials
