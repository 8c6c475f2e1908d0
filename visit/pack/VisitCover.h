// The cover sheet of a service visit's pack: a form of our own, built through the report frame
// from its template like the four reports, so that it prints as they do.
#pragma once

#include "reports/engine/ReportFrame.h"
#include "visit/pack/VisitEvidence.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// The cover's template and sheet; not a report of the Reports menu or of `pelmar41 report`.
inline constexpr ReportInfo kVisitCoverReport = {"Visit Cover.xls", "Service Visit", false, 10,
                                                 false};

// One document of the pack after the cover, with the pack's page it starts on.
struct CoverDocument {
    std::string title;
    std::int32_t firstPage = 0; // 0: a pack without visit.pdf, its documents not paged
};
// What the cover's page column says of a document that has no page.
inline constexpr std::string_view kNotPaged = "not paged (no PDF)";

struct CoverFacts {
    std::string serialNo;
    std::string visitTime;      // "YYYY-MM-DD hh:mm"
    std::string login;          // who made the pack on this computer ("recorded by")
    ClientDetails client;       // driver, licence, vehicle and the agent's name, when known
    std::string keyFingerprint; // of the agent's public key that signs the manifest; "" unsigned
    std::string period;         // "2025-01 to 2025-03"
    std::int32_t recordsReceived = 0;
    std::string previousUpload;               // "2026-12-13 15:30"; "" at the first upload
    std::int32_t newRecords = -1;             // -1: the interlock's first upload
    std::vector<std::string> comparison;      // the summary line, the counts, one line per item
    std::vector<CoverDifference> differences; // every differing record, up to a bound
    std::int64_t differencesNotListed = 0;    // beyond the bound
    std::vector<std::string> findings;        // counts by kind, then the first few with their lines
    std::vector<std::string> laterRecords;    // records dated after the visit
    std::vector<CoverDocument> documents;
};

// The cells of the month-by-month table of non-compliant events: a heading row, one row per
// month of the period, then the totals; every row the same number of cells.
std::vector<std::vector<std::string>> MonthTableRows(const MonthlyCounts& months);

class VisitCoverForm final : public ReportForm {
public:
    explicit VisitCoverForm(CoverFacts facts) : m_facts(std::move(facts)) {}
    void BuildBody(ReportSheet& sheet, const ReportInput& input) override;
    void SetBlockFonts(ReportSheet& sheet) override;
    void GridBlocks(ReportSheet& sheet) override;

private:
    int Line(ReportSheet& sheet, std::string_view text);
    int Heading(ReportSheet& sheet, std::string_view text);
    void Field(ReportSheet& sheet, std::string_view name, std::string_view value);
    // A field whose value is a line to write on by hand when it is not known.
    void FillInField(ReportSheet& sheet, std::string_view name, std::string_view value);
    void DifferencesTable(ReportSheet& sheet);

    CoverFacts m_facts;
    int m_row = 1;
    std::vector<int> m_headings;
    int m_tableFirst = 0;
    int m_tableLast = 0;
    int m_documentsFirst = 0;
    int m_documentsLast = 0;
    int m_differencesFirst = 0;
    int m_differencesLast = 0;
};

} // namespace pelmar41
