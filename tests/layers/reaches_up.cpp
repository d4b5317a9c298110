// Includes the main module's header: it compiles only in a target that links
// the main module.
#include "kordavo_u/kordavo_u.h"

int32_t Threshold() { return kordavo_u::SKONZ[1]; }
