// A ReportUi for the tests: records the messages, answers the month question from a script, and
// keeps the finished workbook (and can export it) instead of showing it.
#pragma once

#include "reports/engine/ReportFrame.h"
#include "reports/engine/XlsxExport.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pelmar41::test {

class RecordingReportUi : public ReportUi {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    std::optional<std::string> ChooseMonth(const std::vector<std::string>& months) override {
        offeredMonths.push_back(months);
        if (cancelMonth) {
            return std::nullopt;
        }
        if (month) {
            return month;
        }
        return months.empty() ? std::nullopt : std::optional<std::string>(months.back());
    }

    void ShowWorkbook(const WorkbookModel& workbook, const ReportInfo& report) override {
        shown = std::make_shared<WorkbookModel>(workbook);
        shownReport = &report;
        if (!exportPath.empty()) {
            exportResult = ExportWorkbookToXlsx(workbook, exportPath);
        }
    }

    std::string WorkFolder() const override {
        return workFolder.empty() ? ReportUi::WorkFolder() : workFolder;
    }

    // Script
    bool cancelMonth = false;
    std::optional<std::string> month; // default: the last month offered
    std::string workFolder;           // default: the system's temporary folder
    std::string exportPath;           // when set, the shown workbook is exported there

    // Record
    std::vector<std::string> messages;
    std::vector<std::vector<std::string>> offeredMonths;
    std::shared_ptr<const WorkbookModel> shown;
    const ReportInfo* shownReport = nullptr;
    ExportResult exportResult;
};

} // namespace pelmar41::test
