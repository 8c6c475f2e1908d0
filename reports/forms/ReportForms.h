// The bodies of the four reports, each as its paper form gives it, for the report frame.
#pragma once

#include "reports/engine/ReportFrame.h"

namespace pelmar41 {

// Title block, serial-number field, headings and one row per exceptional event.
class ExceptionalEventsForm final : public ReportForm {
public:
    void BuildBody(ReportSheet& sheet, const ReportInput& input) override;
    void SetBlockFonts(ReportSheet& sheet) override;
    void GridBlocks(ReportSheet& sheet) override;
};

// The one-page form of one month with its six counts of non-compliant actions.
class ComplianceAssessmentForm final : public ReportForm {
public:
    void BuildBody(ReportSheet& sheet, const ReportInput& input) override;
    void SetBlockFonts(ReportSheet& sheet) override;
    void GridBlocks(ReportSheet& sheet) override;
};

// One row per day of the chosen month, an empty row, then the totals.
class MonthlySummaryForm final : public ReportForm {
public:
    void BuildBody(ReportSheet& sheet, const ReportInput& input) override;
    void SetBlockFonts(ReportSheet& sheet) override;
    void GridBlocks(ReportSheet& sheet) override;

private:
    int m_dayCount = 0;
};

// One row per month of the upload, the totals directly below.
class CumulativeMonthlySummaryForm final : public ReportForm {
public:
    void BuildBody(ReportSheet& sheet, const ReportInput& input) override;
    void SetBlockFonts(ReportSheet& sheet) override;
    void GridBlocks(ReportSheet& sheet) override;

private:
    int m_monthCount = 0;
};

} // namespace pelmar41
