/*
 * Answers from POSIX calls and Linux's /proc, through one object without state that SystemOs makes
 * on first use.
 */
#include "osservices.h"

#include <cerrno>
#include <ctime>

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

namespace toolkit {
namespace {

class RealOs final : public OsServices {
public:
    uint32_t TickCount() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
        // The cast drops the high bits: after 4294967295 ms, some 49.7 days, the count is 0 again,
        // so differences belong in uint32_t.
        return static_cast<uint32_t>(ms);
    }

    TimeOfDay LocalTime() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm parts{};
        localtime_r(&ts.tv_sec, &parts);
        return TimeOfDay{parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(ts.tv_nsec / 1000000)};
    }

    void Sleep(uint32_t milliseconds) override {
        timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
        // A signal cuts nanosleep short and leaves the remainder in left, so the loop sleeps only
        // what is still owed.
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
    }

    std::filesystem::path ExecutablePath() override {
        std::error_code ec;
        std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
        // A link that cannot be read gives an empty path instead of an exception.
        return ec ? std::filesystem::path() : p;
    }

    char DecimalSeparator() override {
        // The environment's locale, whatever the process's C locale is set to.
        locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
        if (!user) return '.';
        const char* radix = nl_langinfo_l(RADIXCHAR, user);
        // A separator longer than one byte does not fit a char and falls back to '.'; the byte is
        // copied before freelocale because radix may point into the locale.
        const char separator = (radix && radix[0] && !radix[1]) ? radix[0] : '.';
        freelocale(user);
        return separator;
    }
};

}  // namespace

OsServices& SystemOs() {
    static RealOs real;
    return real;
}

}  // namespace toolkit
