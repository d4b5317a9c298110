// The commands of kordavo-batches, one file each.
#pragma once

#include "tools/batches/options.h"

namespace batches {

// A TCommand joins a command's name and options to the function that runs it, as kList does.
// main.cpp finds commands through kCommands, so a new one needs its line there as well as its
// declaration here.
int RunList(const Args& args, std::ostream& out, std::ostream& err);
extern const TCommand kList;
int RunPlot(const Args& args, std::ostream& out, std::ostream& err);
extern const TCommand kPlot;
int RunReport(const Args& args, std::ostream& out, std::ostream& err);
extern const TCommand kReport;
int RunView(const Args& args, std::ostream& out, std::ostream& err);
extern const TCommand kView;

int RunShow(const Args& args, std::ostream& out, std::ostream& err);
extern const TCommand kShow;

int RunStats(const Args& args, std::ostream& out, std::ostream& err);
extern const TCommand kStats;

}  // namespace batches
