// kordavo-batches-pictures: the picture commands of kordavo-batches (plot,
// report, view), which runs this program in its place once it has checked
// the command line (pictures.h). Takes kordavo-batches's command line.
#include "tools/batches/picturerun.h"

#include <iostream>
#include <span>
#include <string>
#include <vector>

namespace {

using namespace batches;

const TCommand* const kPictures[] = {&kPlotRun, &kReportRun, &kViewRun};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    if (words.size() == 1 && (words[0] == "--help" || words[0] == "-h")) {
        std::cout << "Usage: kordavo-batches-pictures plot|report|view [OPTIONS]\n"
                     "Runs the picture commands of kordavo-batches, which starts it in its place;\n"
                     "see kordavo-batches --help and kordavo-batches(1).\n";
        return kDone;
    }
    return Guarded(std::cerr, [&] {
        for (const TCommand* command : kPictures) {
            if (words.empty() || command->name != words[0]) continue;
            const Args args = ParseArgs(*command, std::span(words).subspan(1), NowUtcMs());
            return command->run(args, std::cout, std::cerr);
        }
        throw TUsageError("no picture command given (kordavo-batches --help)");
    });
}
