/*
 * Maps each report kind to a new form of its class, which the caller then owns.
 */
#include "reports/forms/ReportForms.h"

namespace pelmar41 {

std::unique_ptr<ReportForm> MakeReportForm(ReportKind kind) {
    switch (kind) {
    case ReportKind::Exceptional:
        return std::make_unique<ExceptionalEventsForm>();
    case ReportKind::Compliance:
        return std::make_unique<ComplianceAssessmentForm>();
    case ReportKind::Monthly:
        return std::make_unique<MonthlySummaryForm>();
    case ReportKind::Cumulative:
        return std::make_unique<CumulativeMonthlySummaryForm>();
    }
    // Reached only for a value outside the four enumerators, which gives the caller nullptr rather
    // than a form.
    return nullptr;
}

} // namespace pelmar41
