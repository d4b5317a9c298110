// The picture commands (plot, report, view) draw with Qt; the rest of the
// program never loads it, so that a listing starts in a few milliseconds.
// They run in a program of their own, kordavo-batches-pictures, which
// kordavo-batches becomes (exec) once it has checked the command line: it
// stands beside kordavo-batches in the build and in the instrument's
// private library folder when installed.
#pragma once

#include "tools/batches/options.h"

namespace batches {

// Becomes the pictures program with the same command line ARGV; answers
// only by throwing TFault when that program cannot be run.
[[noreturn]] void RunPictures(char** argv);

}  // namespace batches
