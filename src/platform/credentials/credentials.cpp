/*
 * Keeps secrets in the platform's own store, each found by its service and account: the Keychain
 * on Apple systems, the Secret Service through libsecret elsewhere. The preprocessor picks one of
 * two branches, which offer the same three functions. In both, a missing item is not an error:
 * reading gives an empty optional and erasing succeeds. Failures carry a step name followed by the
 * platform's own message.
 */
#include "platform/credentials/credentials.hpp"

#include <memory>

#if defined(__APPLE__)
#include <CoreFoundation/CoreFoundation.h>
#include <Security/Security.h>
#else
#include <libsecret/secret.h>
#endif

namespace fennick::platform::credentials {

#if defined(__APPLE__)

namespace {

// Lets a unique_ptr own an object from a Create or Copy call, which the caller has to release.
struct CfRelease {
    void operator()(CFTypeRef r) const {
        if (r) CFRelease(r);
    }
};
using CfString = std::unique_ptr<const void, CfRelease>;

// The returned reference is only borrowed from `hold` and is valid as long as `hold` keeps the
// string.
CFStringRef cf(const std::string& s, CfString& hold) {
    hold.reset(CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(s.data()), static_cast<CFIndex>(s.size()),
                                       kCFStringEncodingUTF8, false));
    return static_cast<CFStringRef>(hold.get());
}

// Falls back to the bare number when the system has no message or the text does not fit the
// buffer: -50 would read "OSStatus -50".
std::string status_text(OSStatus st) {
    CfString msg(SecCopyErrorMessageString(st, nullptr));
    if (!msg) return "OSStatus " + std::to_string(st);
    char buf[512];
    if (!CFStringGetCString(static_cast<CFStringRef>(msg.get()), buf, sizeof buf, kCFStringEncodingUTF8))
        return "OSStatus " + std::to_string(st);
    return buf;
}

// Builds the part that reading, storing and erasing share, so all three address the same item. The
// caller owns the returned dictionary and must release it; `s` and `a` hold the two strings for
// the caller.
CFMutableDictionaryRef item_query(const std::string& service, const std::string& account, CfString& s, CfString& a) {
    CFMutableDictionaryRef q =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFDictionarySetValue(q, kSecClass, kSecClassGenericPassword);
    CFDictionarySetValue(q, kSecAttrService, cf(service, s));
    CFDictionarySetValue(q, kSecAttrAccount, cf(account, a));
    return q;
}

}  // namespace

Result<std::optional<std::string>> read_secret(const std::string& service, const std::string& account) {
    CfString s, a;
    CfString q(item_query(service, account, s, a));
    // The holder stores a const pointer, but the dictionary was created mutable, so casting the
    // const away to add keys is allowed.
    auto* dict = const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(q.get()));
    // Asks for the secret's bytes rather than its attributes, which is why the result can be read
    // as CFData below.
    CFDictionarySetValue(dict, kSecReturnData, kCFBooleanTrue);
    CFDictionarySetValue(dict, kSecMatchLimit, kSecMatchLimitOne);
    CFTypeRef out = nullptr;
    OSStatus st = SecItemCopyMatching(dict, &out);
    // Tested before the general failure check, so an absent item gives an empty optional and not
    // an error.
    if (st == errSecItemNotFound) return std::optional<std::string>();
    if (st != errSecSuccess) return Err("Keychain read failed: " + status_text(st));
    CfString data(out);
    auto* bytes = static_cast<CFDataRef>(data.get());
    // Built from pointer and length, so zero bytes inside a secret survive; the copy is made
    // before `data` releases the original.
    return std::optional<std::string>(std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)),
                                                  static_cast<std::size_t>(CFDataGetLength(bytes))));
}

Status store_secret(const std::string& service, const std::string& account, const std::string& label,
                    const std::string& secret) {
    // SecItemAdd refuses an item whose service and account already exist, so the old one goes
    // first. This relies on erase_secret succeeding when there is nothing to erase.
    if (auto e = erase_secret(service, account); !e) return e;
    CfString s, a, l;
    CfString q(item_query(service, account, s, a));
    auto* dict = const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(q.get()));
    CfString data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(secret.data()), static_cast<CFIndex>(secret.size())));
    CFDictionarySetValue(dict, kSecValueData, data.get());
    CFDictionarySetValue(dict, kSecAttrLabel, cf(label, l));
    // The item can be read only while the device is unlocked.
    CFDictionarySetValue(dict, kSecAttrAccessible, kSecAttrAccessibleWhenUnlocked);
    OSStatus st = SecItemAdd(dict, nullptr);
    if (st != errSecSuccess) return Err("Keychain write failed: " + status_text(st));
    return {};
}

Status erase_secret(const std::string& service, const std::string& account) {
    CfString s, a;
    CfString q(item_query(service, account, s, a));
    OSStatus st = SecItemDelete(static_cast<CFDictionaryRef>(q.get()));
    if (st != errSecSuccess && st != errSecItemNotFound) return Err("Keychain delete failed: " + status_text(st));
    return {};
}

#else

namespace {

// One schema for every item of the studio: the service and the account.
const SecretSchema* schema() {
    // The attribute names must match those passed in the calls below, and the null name ends the
    // list. With SECRET_SCHEMA_NONE the schema name takes part in matching too, so changing it
    // would hide items already stored.
    static const SecretSchema s = {"com.orlune.fennick.Secret",
                                   SECRET_SCHEMA_NONE,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

// Takes ownership of the error and frees it after copying the message. `e` may be null, when a
// store fails without giving a cause.
std::string take_error(GError* e, const char* step) {
    std::string text = std::string(step) + ": " + (e && e->message ? e->message : "unknown error");
    if (e) g_error_free(e);
    return text;
}

}  // namespace

Result<std::optional<std::string>> read_secret(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                                               account.c_str(), nullptr);
    // Checked before the value, because a null value comes back both on failure and when nothing
    // matches.
    if (error) return Err(take_error(error, "Secret Service read failed"));
    if (!value) return std::optional<std::string>();
    std::string out(value);
    // The lookup's buffer must go back through libsecret's own free function, which also wipes it.
    secret_password_free(value);
    return std::optional<std::string>(std::move(out));
}

Status store_secret(const std::string& service, const std::string& account, const std::string& label,
                    const std::string& secret) {
    GError* error = nullptr;
    // Replaces an item with the same attributes by itself, so no erase is needed first as in the
    // Keychain branch.
    gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                             nullptr, &error, "service", service.c_str(), "account", account.c_str(),
                                             nullptr);
    if (error || !ok) return Err(take_error(error, "Secret Service write failed"));
    return {};
}

Status erase_secret(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    (void)secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(),
                                     nullptr);
    // Only the error decides: the call's own result is also false when no item matched, which
    // counts as success here.
    if (error) return Err(take_error(error, "Secret Service delete failed"));
    return {};
}

#endif

}  // namespace fennick::platform::credentials
