// The reports, one row each: the menu, the view's commands, `pelmar41 report` (its names,
// synopsis and checks) and the tests all read this table. A new report is a row here, its form
// and its template.
#pragma once

#include "reports/engine/ReportFrame.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelmar41 {

enum class ReportKind { Exceptional, Compliance, Monthly, Cumulative };

struct ReportEntry {
    ReportKind kind;
    std::string_view name;     // `pelmar41 report NAME`
    std::string_view menuText; // the item in the Reports menu
    int commandId;             // the view's command
    ReportInfo frame;          // template, sheet name, month question, base font
    std::unique_ptr<ReportForm> (*makeForm)();
};

// In the order of the menu and of the command line's list.
std::span<const ReportEntry> Reports();

const ReportEntry& ReportFor(ReportKind kind);
// nullptr for an id or a name that is no report's.
const ReportEntry* ReportForCommand(int commandId);
const ReportEntry* ReportNamed(std::string_view name);

// The command-line names joined: "exceptional|compliance|monthly|cumulative".
std::string ReportNames(std::string_view separator);

} // namespace pelmar41
