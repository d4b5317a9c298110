// A time zone for the scope of a test: TZ set, and put back after it.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace batchtests {

// Central European time, with its summer time, as a POSIX rule: it needs no
// time zone database.
inline constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) setenv("TZ", previous_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace batchtests
