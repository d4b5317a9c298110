#include "plantlink/memsh/mapping.h"

#include "plantlink/memsh/codes.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace memsh {
namespace {

int32_t MapFd(int fd, Mapping& out) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return kOpenFailed;
    const size_t bytes = static_cast<size_t>(st.st_size);
    if (bytes < sizeof(Store)) return kOpenNotStore;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return kOpenFailed;
    out.store = static_cast<Store*>(p);
    out.bytes = bytes;
    return kOk;
}

}  // namespace

int32_t MapStore(const std::string& name, Mapping& out) {
    int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return errno == ENOENT ? kOpenMissing : kOpenFailed;
    int32_t result = MapFd(fd, out);
    close(fd);
    if (result == kOk && !IsStore(out.store, out.bytes)) {
        Unmap(out);
        result = kOpenNotStore;
    }
    return result;
}

int32_t CreateStore(const std::string& name, Mapping& out) {
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
    if (fd < 0) return kOpenFailed;
    fchmod(fd, 0660);  // whatever the umask: group may share it, others may not
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size == 0 &&
        ftruncate(fd, static_cast<off_t>(sizeof(Store))) != 0) {
        close(fd);
        return kOpenFailed;
    }
    int32_t result = MapFd(fd, out);
    close(fd);
    if (result != kOk) return result;
    Store& s = *out.store;
    if (s.magic.load(std::memory_order_acquire) == 0) {
        // A new object is all zero bytes: the counters are already 0.
        s.version = kLayoutVersion;
        s.magic.store(kMagic, std::memory_order_release);
    }
    if (!IsStore(out.store, out.bytes)) {
        Unmap(out);
        return kOpenNotStore;
    }
    return kOk;
}

void Unmap(Mapping& mapping) {
    if (mapping.store) munmap(mapping.store, mapping.bytes);
    mapping = Mapping{};
}

}  // namespace memsh
