/*
 * Holds the single table of the four reports and answers lookups on it by kind, by command id or
 * by command-line name. Each lookup is a linear search that returns a pointer into the static
 * table, so the pointer stays valid for the whole program. Each row pairs the names and frame
 * settings with a factory function, so callers can build a form without naming its class.
 */
#include "reports/forms/ReportRegistry.h"

#include "reports/forms/ReportForms.h"

#include <algorithm>
#include <array>

namespace pelmar41 {
namespace {

// A row stores a plain function pointer, and each instantiation of this template gives one that
// builds a default-constructed form of that class.
template <typename Form> std::unique_ptr<ReportForm> Make() {
    return std::make_unique<Form>();
}

// The row order is the order that Reports() and ReportNames() give out. Each ReportKind enumerator
// appears in exactly one row.
const std::array<ReportEntry, 4> kRegistry = {{
    {ReportKind::Exceptional,
     "exceptional",
     "Exceptional Interlock Events",
     32775,
     {"Exceptional Interlock Events.xls", "Exceptional Interlock Events", false, 9, true},
     &Make<ExceptionalEventsForm>},
    {ReportKind::Compliance,
     "compliance",
     "Compliance Assessment",
     32780,
     {"Compliance Assessment Reports.xls", "Compliance Assessment", true, 12, false},
     &Make<ComplianceAssessmentForm>},
    {ReportKind::Monthly,
     "monthly",
     "Monthly Summary",
     32777,
     {"Montyly Summary Report.xls", "Montyly Summary", true, 9, false},
     &Make<MonthlySummaryForm>},
    {ReportKind::Cumulative,
     "cumulative",
     "Cumulative Monthly Summary",
     32778,
     {"Cumulative Montyly Summary Report.xls", "Cumulative Montyly Summary", false, 9, false},
     &Make<CumulativeMonthlySummaryForm>},
}};

// The search stops at the first row that matches the predicate, and nullptr means no row matched.
template <typename Predicate> const ReportEntry* FindReport(Predicate predicate) {
    const auto found = std::find_if(kRegistry.begin(), kRegistry.end(), predicate);
    return found == kRegistry.end() ? nullptr : &*found;
}

} // namespace

std::span<const ReportEntry> Reports() {
    return kRegistry;
}

const ReportEntry& ReportFor(ReportKind kind) {
    // The result is dereferenced without a check. This holds because each of the four ReportKind
    // values has a row in the table.
    return *FindReport([kind](const ReportEntry& entry) { return entry.kind == kind; });
}

const ReportEntry* ReportForCommand(int commandId) {
    return FindReport(
        [commandId](const ReportEntry& entry) { return entry.commandId == commandId; });
}

const ReportEntry* ReportNamed(std::string_view name) {
    return FindReport([name](const ReportEntry& entry) { return entry.name == name; });
}

std::string ReportNames(std::string_view separator) {
    std::string names;
    for (const ReportEntry& entry : kRegistry) {
        // The separator goes before each name except the first, so "|" gives
        // "exceptional|compliance|monthly|cumulative".
        names.append(names.empty() ? "" : separator).append(entry.name);
    }
    return names;
}

} // namespace pelmar41
