/*
 * Keeps one process-wide pointer; nested ScopedOs objects must end in reverse order to restore it.
 */
#include "osservices.h"

namespace toolkit {
namespace {

OsServices* current = &SystemOs();

}  // namespace

OsServices& Os() { return *current; }

ScopedOs::ScopedOs(OsServices& services) : previous_(current) { current = &services; }
ScopedOs::~ScopedOs() { current = previous_; }

}  // namespace toolkit
