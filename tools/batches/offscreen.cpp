#include "tools/batches/offscreen.h"

namespace batches {

namespace {

// The command line Qt is given: the program's name and the platform.
int argc = 3;
char name[] = "kordavo-batches";
char platformOption[] = "-platform";
char platform[] = "offscreen";
char* argv[] = {name, platformOption, platform, nullptr};

}  // namespace

TOffscreen::TOffscreen() {
    if (!QApplication::instance()) application_ = std::make_unique<QApplication>(argc, argv);
}

TOffscreen::~TOffscreen() = default;

}  // namespace batches
