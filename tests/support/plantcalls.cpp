/*
 * Puts this program's own versions of two plant library calls in front of the library's. Each
 * tells the standing spy, if there is one, and then passes the call on unchanged.
 */
#include "tests/support/plantcalls.h"

#include "plantlink/libsh.h"

#include <stdexcept>
#include <string>

#include <dlfcn.h>

namespace testsupport {
namespace {

PlantCallSpy* spy = nullptr;

// The library's own definition of NAME: the next one after this program's.
template <class Function>
Function* Library(const char* name) {
    // RTLD_NEXT skips this program's definition; an ordinary lookup would find the wrapper itself
    // and recurse without end.
    auto* found = reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
    if (!found) throw std::logic_error(std::string("no plant library defines ") + name);
    return found;
}

}  // namespace

PlantCallSpy::PlantCallSpy() {
    if (spy) throw std::logic_error("a PlantCallSpy stands already");
    spy = this;
}

PlantCallSpy::~PlantCallSpy() { spy = nullptr; }

}  // namespace testsupport

using testsupport::spy;

extern "C" int32_t MEMSH_CALL MemShReadVar(int32_t ident, void* buffer) {
    // Looked up once, on the first call, and kept.
    static auto* const library = testsupport::Library<int32_t(int32_t, void*)>("MemShReadVar");
    if (spy && spy->onRead) spy->onRead(ident, buffer);
    return library(ident, buffer);
}

extern "C" int32_t MEMSH_CALL MemShWriteVar(int32_t ident, const char* text) {
    static auto* const library = testsupport::Library<int32_t(int32_t, const char*)>("MemShWriteVar");
    if (spy && spy->onWrite) spy->onWrite(ident, text);
    return library(ident, text);
}
