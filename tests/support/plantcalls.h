// What the instrument asks of the plant library, seen from the test program.
//
// A program that links this (the target testsupport_plantcalls) defines the
// library's MemShReadVar and MemShWriteVar itself; the program's own
// definitions take the place of libsh.so's for every call its code makes, and
// hand each call on to libsh.so's. So the instrument's code calls the plant
// library directly and carries no hook for tests.
#pragma once

#include <cstdint>
#include <functional>

namespace testsupport {

// While it stands, sees every read and write of a plant variable before the
// library does: the identifier and the buffer the read will fill, or the
// text to write. The call then goes to the library as it came. One at a time.
class PlantCallSpy {
public:
    PlantCallSpy();
    ~PlantCallSpy();
    PlantCallSpy(const PlantCallSpy&) = delete;
    PlantCallSpy& operator=(const PlantCallSpy&) = delete;

    std::function<void(int32_t ident, const void* buffer)> onRead;
    std::function<void(int32_t ident, const char* text)> onWrite;
};

}  // namespace testsupport
