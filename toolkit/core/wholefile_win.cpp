// The Windows twin of wholefile.cpp. Windows has no mode bits: every file
// and folder the instrument makes gets the ACL it inherits from the folder it
// is made in (the working folder, under the operator's control), and a
// replaced file takes that of its folder too. The read-only attribute stands
// for "no write bit for anyone". A reparse point (a symbolic link, a
// junction) is never written through by AppendWhole or CreateWhole.
#include "wholefile.h"

#include "paths.h"

#include <atomic>
#include <string>

#include <windows.h>
// The system's ReplaceFile (a macro for ReplaceFileA) is not the one meant here.
#undef ReplaceFile

namespace toolkit {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kNameTries = 100;

// Closes the handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (open()) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool open() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }
    // Closes now; false when the system reported an error.
    bool Close() {
        const bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

HANDLE OpenForWriting(const fs::path& file, DWORD disposition) {
    return CreateFileW(file.c_str(), GENERIC_WRITE, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// True when the open file is a plain file, not a link or other reparse point.
bool IsPlainFile(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(h, &info) != 0 &&
           (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

bool WriteAll(HANDLE h, std::string_view text) {
    while (!text.empty()) {
        const DWORD chunk = text.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(text.size());
        DWORD written = 0;
        if (!WriteFile(h, text.data(), chunk, &written, nullptr) || written == 0) return false;
        text.remove_prefix(written);
    }
    return true;
}

// Writes TEXT at the end of the open file; a failed write cuts it back.
bool WriteOrTakeBack(HANDLE h, std::string_view text) {
    LARGE_INTEGER before{};
    const LARGE_INTEGER zero{};
    if (!GetFileSizeEx(h, &before) || !SetFilePointerEx(h, zero, nullptr, FILE_END)) return false;
    if (WriteAll(h, text)) return true;
    SetFilePointerEx(h, before, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    return false;
}

bool WriteAndClose(Handle& file, std::string_view text) {
    if (!file.open()) return false;
    const bool written = IsPlainFile(file.get()) && WriteOrTakeBack(file.get(), text);
    return file.Close() && written;
}

bool Missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// A name beside TARGET that nothing has: TARGET's name, the process and a
// count.
fs::path UniqueName(const fs::path& target) {
    static std::atomic<unsigned> made{0};
    return target.wstring() + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(made++) + L"~";
}

}  // namespace

ReadOutcome ReadWhole(const fs::path& file, std::string& bytes) {
    Handle h(
        CreateFileW(file.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.open()) return Missing(GetLastError()) ? ReadOutcome::Missing : ReadOutcome::Failed;
    // A pipe or a device (NUL, CON) where the file belongs is no file.
    if (GetFileType(h.get()) != FILE_TYPE_DISK || !IsPlainFile(h.get())) return ReadOutcome::Failed;
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h.get(), buffer, sizeof buffer, &n, nullptr)) return ReadOutcome::Failed;
        if (n == 0) return ReadOutcome::Read;
        bytes.append(buffer, n);
    }
}

bool AppendWhole(const fs::path& file, std::string_view text) {
    Handle h(OpenForWriting(file, OPEN_ALWAYS));
    return WriteAndClose(h, text);
}

bool CreateWhole(const fs::path& file, std::string_view text) {
    if (!DeleteFileW(file.c_str()) && !Missing(GetLastError())) return false;
    Handle h(OpenForWriting(file, CREATE_NEW));
    return WriteAndClose(h, text);
}

bool ReplaceFile(const fs::path& file, std::string_view text) {
    const fs::path target = WriteTarget(file);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && !Missing(GetLastError())) return false;
    constexpr DWORD kNotReplaced = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotReplaced) != 0) return false;

    fs::path temp;
    HANDLE made = INVALID_HANDLE_VALUE;
    for (int i = 0; i < kNameTries && made == INVALID_HANDLE_VALUE; ++i) {
        temp = UniqueName(target);
        made = OpenForWriting(temp, CREATE_NEW);
        if (made == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    Handle h(made);
    if (!h.open()) return false;
    bool ok = WriteAll(h.get(), text) && FlushFileBuffers(h.get());
    ok = h.Close() && ok;
    // The rename is on the disk before the call returns.
    ok = ok && MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temp.c_str());
    return ok;
}

bool MakeFolder(const fs::path& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);  // inherits the parent's ACL
    std::error_code ec;
    return fs::is_directory(folder, ec);
}

}  // namespace toolkit
