// The plant's side of a test: the store with the ten variables of mixer 1,
// and the instrument's link to it.
#pragma once

#include "plantlink/memsh/plantstore.h"

#include <memory>

namespace testsupport {

// The plant's store made afresh (an earlier one of the name removed) with the
// ten variables of mixer 1, in the order start-up resolves them; nullptr
// when it could not be made or a variable not defined.
std::unique_ptr<memsh::PlantStore> MakePlantStore();

// Opens the instrument's link to the store and resolves the ten
// identifiers, as start-up does; false when the link did not open.
bool LinkPlant();

}  // namespace testsupport
