// kordavo-batches-pictures: the picture commands of kordavo-batches (plot,
// report, view), which runs this program in its place once it has checked
// the command line (programs.h). Takes kordavo-batches's command line.
#include "tools/batches/picturerun.h"
#include "tools/batches/programs.h"

namespace {

const batches::TCommand* const kPictures[] = {&batches::kPlotRun, &batches::kReportRun, &batches::kViewRun,
                                              &batches::kControlRun};

}  // namespace

int main(int argc, char** argv) {
    return batches::RunBecome(argc, argv, kPictures, batches::kPicturesProgram, "the picture commands");
}
