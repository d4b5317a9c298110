#include "plantlink/memsh/mapping.h"

#include "plantlink/memsh/codes.h"
#include "plantlink/memsh/guard.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace memsh {
namespace {

constexpr mode_t kMode = 0660;  // group may share it, others may not

bool OthersMayWrite(const struct stat& st) { return (st.st_mode & S_IWOTH) != 0; }

int32_t MapFd(int fd, const struct stat& st, Mapping& out) {
    const size_t bytes = static_cast<size_t>(st.st_size);
    if (bytes < sizeof(Store)) return kOpenNotStore;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return kOpenFailed;
    out.store = static_cast<Store*>(p);
    out.bytes = bytes;
    out.device = st.st_dev;
    out.inode = st.st_ino;
    return kOk;
}

struct HeaderCheck {
    const Mapping* mapping;
    int32_t result;
};

void CheckHeader(void* arg) {
    auto& check = *static_cast<HeaderCheck*>(arg);
    const Mapping& m = *check.mapping;
    check.result = !IsStore(m.store, m.bytes)                              ? kOpenNotStore
                   : m.store->retired.load(std::memory_order_acquire) != 0 ? kOpenMissing
                                                                           : kOk;
}

// The mapped header: kOk, kOpenNotStore, or kOpenMissing for a store that
// is being removed. A mapping that shrinks while it is read is no store.
int32_t CheckMapped(Mapping& m) {
    HeaderCheck check{&m, kOpenNotStore};
    if (!Guarded(m.store, m.bytes, CheckHeader, &check)) check.result = kOpenNotStore;
    if (check.result != kOk) Unmap(m);
    return check.result;
}

// Makes a new, empty store in the object of FD, which holds no bytes yet.
int32_t MakeStore(int fd, Mapping& out) {
    fchmod(fd, kMode);  // whatever the umask
    struct stat st {};
    if (ftruncate(fd, static_cast<off_t>(sizeof(Store))) != 0 || fstat(fd, &st) != 0) return kOpenFailed;
    if (int32_t result = MapFd(fd, st, out); result != kOk) return result;
    // A new object is all zero bytes: the counters are already 0.
    out.store->version = kLayoutVersion;
    out.store->end.store(kEndMark, std::memory_order_relaxed);
    out.store->magic.store(kMagic, std::memory_order_release);
    return kOk;
}

void MarkRetired(void* arg) {
    auto& m = *static_cast<Mapping*>(arg);
    if (IsStore(m.store, m.bytes)) m.store->retired.store(1, std::memory_order_release);
}

}  // namespace

std::string StoreName() {
    const char* env = std::getenv("MEMSH_STORE");
    std::string name = (env && *env) ? env : "/kordavo-plant";
    if (name.front() != '/') name.insert(name.begin(), '/');
    return name;
}

int32_t MapStore(const std::string& name, Mapping& out) {
    int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return errno == ENOENT ? kOpenMissing : kOpenFailed;
    struct stat st {};
    int32_t result = fstat(fd, &st) != 0 ? kOpenFailed : OthersMayWrite(st) ? kOpenUnsafe : MapFd(fd, st, out);
    close(fd);
    return result == kOk ? CheckMapped(out) : result;
}

int32_t CreateStore(const std::string& name, Mapping& out) {
    // Each round either makes the store, keeps ours, or takes the name back
    // from an object we cannot trust; a name that keeps coming back fails.
    for (int round = 0; round < 3; ++round) {
        int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kMode);
        if (fd >= 0) {
            int32_t result = MakeStore(fd, out);
            close(fd);
            return result;
        }
        if (errno != EEXIST) return kOpenFailed;

        fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
        struct stat st {};
        const bool ours = fd >= 0 && fstat(fd, &st) == 0 && st.st_uid == geteuid() && !OthersMayWrite(st);
        int32_t result = kOpenMissing;
        if (ours) result = st.st_size == 0 ? MakeStore(fd, out) : MapFd(fd, st, out);
        if (fd >= 0) close(fd);
        if (ours && result == kOk) result = CheckMapped(out);
        if (result != kOpenMissing) return result;

        // Another user's object, one that others may have written, or a
        // store being removed: nothing in it can be trusted. Take the name back.
        if (!RetireStore(name) && errno != ENOENT) return kOpenUnsafe;
    }
    return kOpenFailed;
}

bool StillNamed(const std::string& name, const Mapping& mapping) {
    int fd = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return errno != ENOENT;
    struct stat st {};
    const bool same = fstat(fd, &st) != 0 || (st.st_dev == mapping.device && st.st_ino == mapping.inode);
    close(fd);
    return same;
}

bool RetireStore(const std::string& name) {
    int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd >= 0) {
        struct stat st {};
        Mapping m;
        if (fstat(fd, &st) == 0 && MapFd(fd, st, m) == kOk) {
            Guarded(m.store, m.bytes, MarkRetired, &m);
            Unmap(m);
        }
        close(fd);
    }
    return shm_unlink(name.c_str()) == 0;
}

bool OwnerOf(const std::string& name, Owner& out) {
    // Where glibc keeps the POSIX shared-memory objects: stat needs no
    // access to the object itself, shm_open would.
    struct stat st {};
    if (stat(("/dev/shm" + name).c_str(), &st) != 0) return false;
    out = Owner{};
    out.uid = st.st_uid;
    out.mine = st.st_uid == geteuid();
    const int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    out.mayOpen = fd >= 0;
    if (fd >= 0) close(fd);
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> text(16384);
    if (getpwuid_r(st.st_uid, &entry, text.data(), text.size(), &found) == 0 && found) out.user = found->pw_name;
    return true;
}

void Unmap(Mapping& mapping) {
    if (mapping.store) munmap(mapping.store, mapping.bytes);
    mapping = Mapping{};
}

}  // namespace memsh
