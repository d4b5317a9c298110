/*
 * Answers StartPublishing with no publisher, so main runs without one; the archive's settings and
 * the memory outbox stay as the caller passed them.
 */
#include "app/publishing.h"

#include "kordavo_u/kordavo_u.h"

namespace app {

std::unique_ptr<TPublishing> StartPublishing(const toolkit::TIniFile& ini, std::optional<archive::TArchiveSettings>&,
                                             std::unique_ptr<archive::TMemoryOutbox>&) {
    // Only a configuration that asks for publishing gets the log line.
    if (ini.SectionExists("Publish"))
        kordavo_u::LOGWRITE(
            "# [Publish]: publishing is not part of this build (Windows); the instrument runs without it");
    return nullptr;
}

}  // namespace app
