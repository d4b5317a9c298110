// Start-up where POSIX files are concerned: symbolic links.
#include "startupfixture.h"

namespace {

// A link that leads to itself cannot be read, not even by root.
TEST_F(Startup, ConfigurationThatIsALinkToItselfIsLoggedAsUnreadable) {
    ExpectConfigurationUnreadable([](const fs::path& p) { fs::create_symlink(p.filename(), p); });
}

}  // namespace
