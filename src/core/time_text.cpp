/*
 * Renders clock instants as text in two steps: strftime writes the part down to whole seconds,
 * then snprintf appends the sub-second remainder, which time_t cannot carry.
 */
#include "core/time_text.hpp"

#include <ctime>
#include <cstdio>

namespace fennick::time_text {

using namespace std::chrono;

std::string local_millis(system_clock::time_point t) {
    auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    if (ms < 0) ms += 1000;
    std::time_t secs = system_clock::to_time_t(t);
    std::tm tm{};
    // The _r form fills the caller's own tm, so concurrent calls do not overwrite each other's
    // result.
    localtime_r(&secs, &tm);
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
    return buf;
}

std::string utc_rfc3339(system_clock::time_point t) {
    auto ns = duration_cast<nanoseconds>(t.time_since_epoch()).count() % 1000000000;
    if (ns < 0) ns += 1000000000;
    std::time_t secs = system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[80];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    // n excludes strftime's terminating zero, so the fraction starts on top of it. Padding keeps
    // nine digits: 5000 ns is written as .000005000.
    std::snprintf(buf + n, sizeof buf - n, ".%09lld+00:00", static_cast<long long>(ns));
    return buf;
}

std::int64_t unix_millis() {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace fennick::time_text
