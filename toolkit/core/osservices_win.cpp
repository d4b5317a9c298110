#include "osservices.h"

#include <string>

#include <windows.h>

namespace toolkit {
namespace {

class RealOs final : public OsServices {
public:
    // The tick counter the system keeps itself, which wraps after 49.7 days.
    uint32_t TickCount() override { return GetTickCount(); }

    TimeOfDay LocalTime() override {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        return TimeOfDay{now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
    }

    void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }

    std::filesystem::path ExecutablePath() override {
        // A path longer than the buffer is cut short and reported as full.
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (n == 0) return {};
            if (n < buffer.size()) return std::filesystem::path(buffer.substr(0, n));
            buffer.resize(buffer.size() * 2);
        }
    }

    char DecimalSeparator() override {
        // The user's regional settings, whatever the process's C locale is.
        wchar_t text[8] = {};
        if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) != 2) return '.';
        return text[0] < 0x80 ? static_cast<char>(text[0]) : '.';
    }
};

}  // namespace

OsServices& SystemOs() {
    static RealOs real;
    return real;
}

}  // namespace toolkit
