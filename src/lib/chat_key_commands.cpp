/*
 * Answers three page commands that read, store and erase one secret in the platform's credential
 * store. The handlers make their credentials call with the same application identifier and
 * account, so they act on one shared item, and then turn the result into an answer: the store's
 * error text on failure, the key or null on success.
 */
#include "lib/chat_key_commands.hpp"

#include "platform/credentials/credentials.hpp"
#include "platform/folders/folders.hpp"

namespace fennick::lib {

namespace {

constexpr const char* kAccount = "chat-model-api-key";
constexpr const char* kLabel = "Fennick AI Studio: chat-model API key";

// The key itself never enters an answer's error text or a log line.
void get_chat_model_key(CommandRequest& req) {
    auto r = platform::credentials::read_secret(platform::folders::kAppIdentifier, kAccount);
    if (!r) return req.answer.fail("Failed to read the chat-model key: " + r.error());
    // A read that succeeds without a value answers null, so the page can tell an absent key from a
    // failed read.
    if (!r.value()) return req.answer.ok_null();
    req.answer.ok(Json(*r.value()));
}

void save_chat_model_key(CommandRequest& req) {
    Args args(req);
    FENNICK_ARG(key, std::string, args, req, "apiKey");
    // Checked before the store is touched, so a refused key leaves the stored item as it was.
    if (key.empty() || key.find('\0') != std::string::npos) return req.answer.fail("Failed to save the chat-model key: empty or invalid key");
    if (auto s = platform::credentials::store_secret(platform::folders::kAppIdentifier, kAccount, kLabel, key); !s)
        return req.answer.fail("Failed to save the chat-model key: " + s.error());
    req.answer.ok_null();
}

void delete_chat_model_key(CommandRequest& req) {
    if (auto s = platform::credentials::erase_secret(platform::folders::kAppIdentifier, kAccount); !s)
        return req.answer.fail("Failed to delete the chat-model key: " + s.error());
    req.answer.ok_null();
}

constexpr CommandBinding kBindings[] = {
    {"get_chat_model_key", &get_chat_model_key},
    {"save_chat_model_key", &save_chat_model_key},
    {"delete_chat_model_key", &delete_chat_model_key},
};

}  // namespace

std::span<const CommandBinding> chat_key_commands() { return kBindings; }

}  // namespace fennick::lib
