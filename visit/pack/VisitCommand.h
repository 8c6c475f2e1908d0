// `pelmar41 visit [--port DEVICE]... [--unit U] [--temp C|F] [--out DIR] [--since YYYY-MM-DD]
// [--no-pdf]`: a service visit without a window. Finds the interlock, uploads, saves the log and
// the archive, records the upload in the history and compares it with the last one, then makes
// the visit's pack and prints its folder. Progress goes to standard error.
#pragma once

#include "visit/pack/WorkflowSteps.h"

#include <string>

namespace pelmar41 {

const std::string& VisitSynopsis();

// "visit: 3/12 making the cover sheet": a step as the command line says it.
std::string VisitStepLine(const VisitStep& step);

// argv[0] is "visit"; needs a QApplication (the charts). Exit 0 only when the pack is whole,
// 1 when the upload or the pack failed or was stopped, 2 on a usage error.
int RunVisitCommand(int argc, char** argv, const std::string& programVersion);

} // namespace pelmar41
