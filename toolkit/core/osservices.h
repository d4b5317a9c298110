// The operating-system services the instrument relies on, behind one small
// interface so that tests can drive time, sleeping and the executable's path.
#pragma once

#include <cstdint>
#include <filesystem>

namespace toolkit {

struct TimeOfDay {
    int Hour = 0;         // 0..23
    int Minute = 0;       // 0..59
    int Second = 0;       // 0..59
    int Millisecond = 0;  // 0..999
};

class OsServices {
public:
    virtual ~OsServices() = default;
    // Milliseconds since an arbitrary start, wrapping modulo 2^32.
    virtual uint32_t TickCount() = 0;
    virtual TimeOfDay LocalTime() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual std::filesystem::path ExecutablePath() = 0;
    // The decimal separator of the user's regional settings.
    virtual char DecimalSeparator() = 0;
};

// The system's own services (osservices_posix.cpp, osservices_win.cpp).
OsServices& SystemOs();

// The services in use: the system's unless a test has put others in place.
OsServices& Os();

// Puts SERVICES in place for the lifetime of this object (tests).
class ScopedOs {
public:
    explicit ScopedOs(OsServices& services);
    ~ScopedOs();
    ScopedOs(const ScopedOs&) = delete;
    ScopedOs& operator=(const ScopedOs&) = delete;

private:
    OsServices* previous_;
};

}  // namespace toolkit
