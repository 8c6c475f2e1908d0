// The objects behind the automation handles (private to the engine).
#pragma once

#include "reports/engine/Automation.h"
#include "reports/engine/WorkbookModel.h"

#include <memory>
#include <string>
#include <vector>

namespace pelmar41::xl::detail {

struct ApplicationObject {
    std::string workFolder;
    bool visible = false;
    std::vector<std::shared_ptr<WorkbookModel>> workbooks; // open workbooks, in order of creation
};

struct WorkbookObject {
    std::shared_ptr<WorkbookModel> workbook;
};

struct WorksheetObject {
    std::shared_ptr<WorkbookModel> workbook;
    std::shared_ptr<WorksheetModel> sheet;
};

struct RangeObject {
    std::shared_ptr<WorkbookModel> workbook; // keeps the sheet alive
    WorksheetModel* sheet = nullptr;
    CellBlock block;
};

} // namespace pelmar41::xl::detail
