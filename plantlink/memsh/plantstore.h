// The plant's side of the variable store: make it, define variables, put and
// get their bytes, remove it. The simulator and the tests use this; the
// instrument uses only libsh.h.
#pragma once

#include "plantlink/memsh/mapping.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace memsh {

class PlantStore {
public:
    // Makes the store (or keeps a valid one of the name that this user owns
    // and others may not write; any other object of the name is taken back)
    // and maps it; nullptr on failure with the reason in *RESULT (codes.h).
    static std::unique_ptr<PlantStore> Create(int32_t* result = nullptr);
    // Maps an existing store.
    static std::unique_ptr<PlantStore> Open(int32_t* result = nullptr);
    // Marks the store retired and removes its name: the instrument lets it go
    // at its next call and looks for a store of the name again.
    static bool Remove();

    ~PlantStore();
    PlantStore(const PlantStore&) = delete;
    PlantStore& operator=(const PlantStore&) = delete;

    // Defines NAME with SIZE bytes (1 to 64) and returns its identifier; a
    // name already defined with that size keeps its identifier. 0 or less on
    // a bad name or size, a full table, or a name defined with another size.
    int32_t Define(std::string_view name, uint32_t size);

    int32_t Ident(std::string_view name) const;
    uint32_t Size(int32_t ident) const;  // 0 for an unknown identifier

    // Raw bytes, N ≤ the variable's size; the rest of the variable is zeroed.
    int32_t Put(int32_t ident, const void* bytes, size_t n);
    // The variable's bytes into OUT, which must hold Size(ident) bytes.
    int32_t Get(int32_t ident, void* out) const;

    // The store as it lies in memory, for tests and benchmarks only: a test
    // leaves a variable as a writer that died mid-write leaves it, or spoils
    // the header (what the five calls must survive and this API never does);
    // bench_plantlink copies a variable's bytes plainly beside the calls.
    Store& Raw() { return *mapping_.store; }

private:
    explicit PlantStore(Mapping mapping) : mapping_(mapping) {}
    static std::unique_ptr<PlantStore> Mapped(int32_t (*map)(const std::string&, Mapping&), int32_t* result);
    Mapping mapping_;
};

}  // namespace memsh
