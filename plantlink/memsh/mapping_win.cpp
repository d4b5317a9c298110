// The Windows twin of mapping.cpp: the store in a named section backed by
// the paging file, in the namespace its name gives ("Local\" for the
// operator's session). A section gets the default security of the process
// that makes it: its own account, SYSTEM and the administrators; no other
// account may open it. The store's maker keeps the section's handle, a user
// keeps only its view: the name goes when the last maker lets go (the plant
// removes its store, or ends), as a removed POSIX name does, while each view
// stays whole. A section never shrinks. It has no inode: the stamp in its
// header, made with it, tells it from another section made under the name.
// A name cannot be taken back from its makers: a section of the name that
// is no store, or a store being removed, fails the make until they let go.
#define _CRT_RAND_S  // rand_s, from the system's random numbers
#include "plantlink/memsh/mapping.h"

#include "plantlink/memsh/codes.h"

#include <cstdlib>

#include <windows.h>

namespace memsh {
namespace {

std::wstring Wide(const std::string& text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

bool Missing() { return GetLastError() == ERROR_FILE_NOT_FOUND; }

int32_t MapSection(HANDLE section, Mapping& out) {
    void* view = MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, 0);
    if (!view) return kOpenFailed;
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(view, &info, sizeof info) == 0 || info.RegionSize < sizeof(Store)) {
        UnmapViewOfFile(view);
        return kOpenNotStore;
    }
    out.store = static_cast<Store*>(view);
    out.bytes = info.RegionSize;
    return kOk;
}

// The mapped header: kOk, kOpenNotStore, or kOpenMissing for a store that
// is being removed.
int32_t CheckMapped(Mapping& m) {
    const int32_t result = !IsStore(m.store, m.bytes)                              ? kOpenNotStore
                           : m.store->retired.load(std::memory_order_acquire) != 0 ? kOpenMissing
                                                                                   : kOk;
    if (result == kOk) m.inode = m.store->reserved;
    else Unmap(m);
    return result;
}

uint32_t NewStamp() {
    unsigned stamp = 0;
    if (rand_s(&stamp) != 0) stamp = GetTickCount() ^ (GetCurrentProcessId() << 16);
    return stamp == 0 ? 1 : stamp;
}

// Makes a new, empty store in a section that is all zero bytes.
void MakeStore(Mapping& m) {
    m.store->version = kLayoutVersion;
    m.store->reserved = NewStamp();
    m.inode = m.store->reserved;
    m.store->end.store(kEndMark, std::memory_order_relaxed);
    m.store->magic.store(kMagic, std::memory_order_release);
}

}  // namespace

std::string StoreName() {
    const char* env = std::getenv("MEMSH_STORE");
    return (env && *env) ? env : "Local\\kordavo-plant";
}

int32_t MapStore(const std::string& name, Mapping& out) {
    const HANDLE section = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, Wide(name).c_str());
    if (!section) return Missing() ? kOpenMissing : kOpenFailed;
    const int32_t result = MapSection(section, out);
    CloseHandle(section);
    return result == kOk ? CheckMapped(out) : result;
}

int32_t CreateStore(const std::string& name, Mapping& out) {
    const HANDLE section =
        CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Store), Wide(name).c_str());
    // Refused: a section of that name that another account made.
    if (!section) return GetLastError() == ERROR_ACCESS_DENIED ? kOpenUnsafe : kOpenFailed;
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    int32_t result = MapSection(section, out);
    if (result == kOk && !existed) MakeStore(out);
    // A store being removed keeps the name while its maker holds it.
    else if (result == kOk && (result = CheckMapped(out)) == kOpenMissing) result = kOpenFailed;
    if (result != kOk) {
        CloseHandle(section);
        return result;
    }
    out.section = section;
    return kOk;
}

bool StillNamed(const std::string& name, const Mapping& mapping) {
    const HANDLE section = OpenFileMappingW(FILE_MAP_READ, FALSE, Wide(name).c_str());
    if (!section) return !Missing();
    bool same = true;
    if (const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, sizeof(Store))) {
        same = static_cast<const Store*>(view)->reserved == mapping.inode;
        UnmapViewOfFile(view);
    }
    CloseHandle(section);
    return same;
}

bool RetireStore(const std::string& name) {
    const HANDLE section = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, Wide(name).c_str());
    if (!section) return false;
    Mapping m;
    if (MapSection(section, m) == kOk) {
        if (IsStore(m.store, m.bytes)) m.store->retired.store(1, std::memory_order_release);
        Unmap(m);
    }
    CloseHandle(section);
    return true;
}

bool OwnerOf(const std::string& name, Owner& out) {
    const HANDLE section = OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, Wide(name).c_str());
    if (!section && GetLastError() != ERROR_ACCESS_DENIED) return false;
    // Windows has no uid: what tells is whether this account may open it.
    out = Owner{};
    out.mine = out.mayOpen = section != nullptr;
    if (section) CloseHandle(section);
    return true;
}

void Unmap(Mapping& mapping) {
    if (mapping.store) UnmapViewOfFile(mapping.store);
    if (mapping.section) CloseHandle(mapping.section);
    mapping = Mapping{};
}

}  // namespace memsh
