/*
 * Makes the plant's store and links the instrument to it; both walk kResolutionOrder, so one table
 * settles which variables are defined and which resolved.
 */
#include "tests/support/plant.h"

#include "plantlink/libsh.h"
#include "plantlink/plantvars.h"

namespace testsupport {

std::unique_ptr<memsh::PlantStore> MakePlantStore() {
    memsh::PlantStore::Remove();
    auto store = memsh::PlantStore::Create();
    if (!store) return nullptr;
    for (const plantlink::PlantVariable& v : plantlink::kResolutionOrder) {
        // An identifier of zero or less counts as failure.
        if (store->Define(v.name, v.size) <= 0) return nullptr;
    }
    return store;
}

bool LinkPlant() {
    if (MemShOpen("test") != 1) return false;
    for (const plantlink::PlantVariable& v : plantlink::kResolutionOrder) *v.ident = MemShGetIdentVarName(v.name);
    return true;
}

}  // namespace testsupport
